// The style commands in a whole copy of Kiv, as a user reaches them through the menus: Set Font
// and Set Background Color change the active window only, and Save Fonts, Colors, and Tabs gives
// the active window's style to windows opened later while the open ones keep theirs.

#include "DialogAnswers.h"
#include "KivCopy.h"
#include "ShownStyle.h"
#include "StyleTestSupport.h"
#include "TestFonts.h"

#include "base/CommandIds.h"
#include "chat/CKivView.h"
#include "frame/CMainFrame.h"
#include "style/CFontAndColorDialog.h"
#include "style/CSaveStyleDialog.h"
#include "style/CTabStopDialog.h"
#include "widgets/CMessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The address the whole copy of Kiv is started with.
const char* const kAddress = "127.0.0.221";

// A copy of Kiv with the Local Broadcast Window and two Document windows, the second active.
struct Windows {
    // Null in a default Windows, which start returns on any failure; every test checks it first.
    std::unique_ptr<KivCopy> kiv;
    CKivView* local = nullptr;
    CKivView* first = nullptr;
    CKivView* second = nullptr;
};

// Fails when the view is not inside an MDI subwindow; otherwise it makes that subwindow active and
// waits until the application reports the view as active, returning false if the wait times out.
bool activate(CKivApp& app, CKivView* view) {
    auto* child = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    if (!child)
        return false;
    app.mainFrame()->mdiArea()->setActiveSubWindow(child);
    return QTest::qWaitFor([&app, view] { return app.activeView() == view; });
}

// `documents` is the Document windows' profile, stored before Kiv starts.
Windows start(const std::optional<StyleProfile>& documents = std::nullopt) {
    Windows windows;
    // A 1 ms splash keeps start-up short.
    KivDurations durations;
    durations.splash = 1ms;
    windows.kiv = std::make_unique<KivCopy>(kAddress, durations);
    // The profile goes into the copy's store before InitInstance, so every Document window made
    // afterwards reads it.
    if (documents && !SaveStyleProfile(windows.kiv->store, StyleProfilePart::Document, *documents))
        return {};
    CKivApp& app = *windows.kiv->app;
    if (!app.InitInstance({}))
        return {};
    windows.local = app.localView();
    // Each FileNew makes one Document window, which is read back through lastCreatedView.
    app.OnCommand(Command::FileNew);
    windows.first = app.lastCreatedView();
    app.OnCommand(Command::FileNew);
    windows.second = app.lastCreatedView();
    // A missing view, both FileNew calls giving the same view, or a failed activation makes the
    // whole start fail.
    if (!windows.local || !windows.first || !windows.second || windows.first == windows.second ||
        !activate(app, windows.second))
        return {};
    return windows;
}

// Carries out a command through its menu item, which must be enabled.
void runCommand(CKivApp& app, int command) {
    // Command states are refreshed first, so the enabled check reflects the window that is active
    // now.
    CMainFrame* frame = app.mainFrame();
    frame->updateCommandStates();
    QAction* action = frame->action(command);
    // A failing QVERIFY marks the test as failed and returns from runCommand at once; the calling
    // test then goes on.
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
}

// The four ways a row closes the font dialog: the OK or Cancel button, or Return or Escape typed
// into the chooser.
enum class Answer { ClickOk, Enter, ClickCancel, Escape };

} // namespace

Q_DECLARE_METATYPE(Answer)

class StyleCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void setFontThroughTheMenu_data();
    void setFontThroughTheMenu();
    void fontUnchangedByOk_data();
    void fontUnchangedByOk();
    void setBackgroundColorThroughTheMenu_data();
    void setBackgroundColorThroughTheMenu();
    void savedStyleReachesLaterWindowsOnly();

private:
    // Texts of the message boxes shown during a test function; cleanup requires the list to be
    // empty.
    QStringList boxes;
};

void StyleCommandsTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(TestFonts::hasDejaVu(), "the style tests need the DejaVu fonts (fonts-dejavu-core)");
    // None of these commands shows a message box; one that does is a failure of the test.
    CMessageBox::SetAnswerer([this](const CMessageBox::Request& request) {
        boxes << request.text;
        return QMessageBox::Ok;
    });
}

void StyleCommandsTest::cleanup() {
    QCOMPARE(boxes, QStringList());
    // Cleared after the comparison, so a box shown in one function does not also fail the next.
    boxes.clear();
}

void StyleCommandsTest::setFontThroughTheMenu_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("changed");
    // Return and Escape typed into the chooser are expected to act like OK and Cancel.
    QTest::newRow("OK") << Answer::ClickOk << true;
    QTest::newRow("Enter in the font chooser is OK") << Answer::Enter << true;
    QTest::newRow("Cancel") << Answer::ClickCancel << false;
    QTest::newRow("Esc in the font chooser is Cancel") << Answer::Escape << false;
}

// The font dialog opens with the active window's font and text colour; a font, its effects and a
// colour chosen there go to that window alone.
void StyleCommandsTest::setFontThroughTheMenu() {
    QFETCH(Answer, answer);
    QFETCH(bool, changed);
    Windows windows = start();
    QVERIFY(windows.kiv);
    CKivApp& app = *windows.kiv->app;
    // start left the second window active; activating the first shows that the command works on
    // the active window, not on the last one made.
    QVERIFY(activate(app, windows.first));
    const ShownStyle localBefore = ShownStyle::of(*windows.local);
    const ShownStyle firstBefore = ShownStyle::of(*windows.first);
    const ShownStyle secondBefore = ShownStyle::of(*windows.second);
    // The stored profile is kept as well, so a cancelled dialog is checked against more than what
    // the window shows.
    const StyleProfile styleBefore = windows.first->style().profile();

    const QColor red(200, 0, 0);
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setStyleName(QStringLiteral("Bold"));
    chosen.setPointSize(15);
    chosen.setUnderline(true);
    QFont chosenInDialog;
    // Runs inside the dialog shown under the object name fontDialog; the test later expects
    // answered to be 1.
    AnswerDialogWhenShown answerer(QStringLiteral("fontDialog"), [&](QWidget* widget) {
        auto* dialog = qobject_cast<CFontAndColorDialog*>(widget);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Font"));
        // The dialog must open on the window's family, pixel size and text colour.
        QCOMPARE(QFontInfo(dialog->selectedFont()).family(), firstBefore.family);
        QCOMPARE(QFontInfo(dialog->selectedFont()).pixelSize(), firstBefore.pixelSize);
        QCOMPARE(dialog->selectedColor(), firstBefore.text);
        QVERIFY(dialog->fontChooser()->isVisible());

        dialog->fontChooser()->setCurrentFont(chosen);
        // The colour button must open Qt's non-native colour dialog on the current text colour,
        // and the new colour must reach both the dialog's selection and the chooser's sample line.
        QTest::mouseClick(dialog->colorButton(), Qt::LeftButton);
        QColorDialog* colors = dialog->colorDialog();
        QVERIFY(colors && colors->isVisible());
        QVERIFY(colors->testOption(QColorDialog::DontUseNativeDialog));
        QCOMPARE(colors->currentColor(), firstBefore.text);
        colors->setCurrentColor(red);
        colors->accept();
        QCOMPARE(dialog->selectedColor(), red);
        // qt_fontDialog_sampleEdit is the sample line inside Qt's font dialog.
        const auto* sample = dialog->fontChooser()->findChild<QLineEdit*>(
            QStringLiteral("qt_fontDialog_sampleEdit"));
        QVERIFY(sample);
        QCOMPARE(sample->palette().color(QPalette::Text), red);
        chosenInDialog = dialog->selectedFont();
        QCOMPARE(chosenInDialog.family(), chosen.family());
        QVERIFY(chosenInDialog.underline());
        // The screenshot is taken once, in the OK row only.
        if (answer == Answer::ClickOk)
            saveShot(dialog, QStringLiteral("font"));

        switch (answer) {
        case Answer::ClickOk:
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            break;
        case Answer::Enter:
            QTest::keyClick(dialog->fontChooser(), Qt::Key_Return);
            break;
        case Answer::ClickCancel:
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            break;
        case Answer::Escape:
            QTest::keyClick(dialog->fontChooser(), Qt::Key_Escape);
            break;
        }
        // Every answer must close the dialog.
        QVERIFY(!dialog->isVisible());
    });
    runCommand(app, Command::SetFont);
    QCOMPARE(answerer.answered, 1);

    if (changed) {
        const ShownStyle first = ShownStyle::of(*windows.first);
        QCOMPARE(first.family, chosen.family());
        // Compared with the dialog's own font through QFontInfo, because the pixel size that 15
        // points come to depends on the screen.
        QCOMPARE(first.pixelSize, QFontInfo(chosenInDialog).pixelSize());
        QVERIFY(first.underline);
        // The Bold style name must become bold weight in the window, without italic.
        QCOMPARE(first.weight, int(QFont::Bold));
        QVERIFY(!first.italic);
        QCOMPARE(first.text, red);
        QCOMPARE(first.background, firstBefore.background);
        QCOMPARE(windows.first->style().textColor(), red);
    } else {
        // After Cancel both the shown style and the stored profile stay as they were.
        QCOMPARE(ShownStyle::of(*windows.first), firstBefore);
        QCOMPARE(windows.first->style().profile(), styleBefore);
    }
    // In every row the other Document window and the Local window are left untouched.
    QCOMPARE(ShownStyle::of(*windows.second), secondBefore);
    QCOMPARE(ShownStyle::of(*windows.local), localBefore);
}

void StyleCommandsTest::fontUnchangedByOk_data() {
    // An empty optional stores no font, so the windows use the system font.
    QTest::addColumn<std::optional<LogicalFont>>("stored");
    QTest::newRow("the system font") << std::optional<LogicalFont>();
    LogicalFont serif;
    serif.height = -17;
    serif.weight = 700;
    serif.italic = 1;
    serif.faceName = "DejaVu Serif";
    QTest::newRow("bold italic serif") << std::optional(serif);
    LogicalFont mono;
    mono.height = -13;
    mono.weight = 400;
    mono.faceName = "DejaVu Sans Mono";
    QTest::newRow("regular monospace") << std::optional(mono);
}

// OK in the font dialog without choosing anything leaves the window's font as it was: the chooser
// starts on the face and style the window shows, not on the first style of the family.
void StyleCommandsTest::fontUnchangedByOk() {
    QFETCH(std::optional<LogicalFont>, stored);
    StyleProfile documents = StyleProfile::defaults(StyleProfilePart::Document);
    documents.font = stored;
    // start leaves the second window active, so the dialog opens on a window built from the stored
    // profile.
    Windows windows = start(documents);
    QVERIFY(windows.kiv);
    const ShownStyle before = ShownStyle::of(*windows.second);
    AnswerDialogWhenShown answerer(QStringLiteral("fontDialog"), [&](QWidget* widget) {
        auto* dialog = qobject_cast<CFontAndColorDialog*>(widget);
        QVERIFY(dialog);
        // OK is clicked without touching the chooser.
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    runCommand(*windows.kiv->app, Command::SetFont);
    QCOMPARE(answerer.answered, 1);
    QCOMPARE(ShownStyle::of(*windows.second), before);
}

void StyleCommandsTest::setBackgroundColorThroughTheMenu_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

// Qt's colour dialog opens with the active window's background; the colour chosen goes to that
// window alone.
void StyleCommandsTest::setBackgroundColorThroughTheMenu() {
    QFETCH(bool, confirm);
    Windows windows = start();
    QVERIFY(windows.kiv);
    CKivApp& app = *windows.kiv->app;
    // The Local Broadcast Window is made active, so the command is tried on a window that is not a
    // Document window.
    QVERIFY(activate(app, windows.local));
    const ShownStyle localBefore = ShownStyle::of(*windows.local);
    const ShownStyle firstBefore = ShownStyle::of(*windows.first);
    const ShownStyle secondBefore = ShownStyle::of(*windows.second);

    const QColor green(10, 120, 30);
    AnswerDialogWhenShown answerer(QStringLiteral("backgroundColorDialog"), [&](QWidget* widget) {
        auto* dialog = qobject_cast<QColorDialog*>(widget);
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QVERIFY(dialog->testOption(QColorDialog::DontUseNativeDialog));
        // The dialog must open modal, non-native and on the active window's background.
        QCOMPARE(dialog->currentColor(), localBefore.background);
        // The colour is changed in both rows; only accept() may let it reach the window.
        dialog->setCurrentColor(green);
        if (confirm)
            dialog->accept();
        else
            dialog->reject();
    });
    runCommand(app, Command::SetBackgroundColor);
    QCOMPARE(answerer.answered, 1);

    ShownStyle localExpected = localBefore;
    if (confirm)
        localExpected.background = green;
    QCOMPARE(ShownStyle::of(*windows.local), localExpected);
    QCOMPARE(ShownStyle::of(*windows.first), firstBefore);
    QCOMPARE(ShownStyle::of(*windows.second), secondBefore);
}

// The user styles one Document window through the menus and saves it for document windows: the
// profile holds its style, a Document window opened afterwards shows it, and the windows that
// were already open (another Document window, the Local Broadcast Window) keep theirs.
void StyleCommandsTest::savedStyleReachesLaterWindowsOnly() {
    Windows windows = start();
    QVERIFY(windows.kiv);
    CKivApp& app = *windows.kiv->app;
    // start left the second window active, so every command below styles this window.
    CKivView* styled = windows.second;
    const ShownStyle localBefore = ShownStyle::of(*windows.local);
    const ShownStyle firstBefore = ShownStyle::of(*windows.first);
    // The Local profile is read from the store now, to show later that saving for documents leaves
    // it alone.
    const StyleProfile localProfileBefore =
        LoadStyleProfile(windows.kiv->store, StyleProfilePart::Local);

    const QColor green(10, 120, 30);
    AnswerDialogWhenShown background(QStringLiteral("backgroundColorDialog"), [&](QWidget* widget) {
        auto* dialog = qobject_cast<QColorDialog*>(widget);
        QVERIFY(dialog);
        dialog->setCurrentColor(green);
        dialog->accept();
    });
    runCommand(app, Command::SetBackgroundColor);
    AnswerDialogWhenShown tabStops(QStringLiteral("tabStopDialog"), [&](QWidget* widget) {
        auto* dialog = qobject_cast<CTabStopDialog*>(widget);
        QVERIFY(dialog);
        dialog->valueEdit()->selectAll();
        // selectAll makes the typed 3 replace the old value.
        QTest::keyClicks(dialog->valueEdit(), QStringLiteral("3"));
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    runCommand(app, Command::SetTabStops);
    AnswerDialogWhenShown font(QStringLiteral("fontDialog"), [&](QWidget* widget) {
        auto* dialog = qobject_cast<CFontAndColorDialog*>(widget);
        QVERIFY(dialog);
        QFont mono(QStringLiteral("DejaVu Sans Mono"), 13);
        mono.setStyleName(QStringLiteral("Book"));
        dialog->fontChooser()->setCurrentFont(mono);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    runCommand(app, Command::SetFont);
    // Each of the three callbacks must have run exactly once.
    QCOMPARE(background.answered + tabStops.answered + font.answered, 3);
    const ShownStyle styledShown = ShownStyle::of(*styled);
    QCOMPARE(styledShown.background, green);
    QCOMPARE(styledShown.family, QStringLiteral("DejaVu Sans Mono"));
    QVERIFY(!styledShown.italic);
    // The 3 typed in the dialog reads back from the style as 12.
    QCOMPARE(styled->style().tabStops(), 12);

    AnswerDialogWhenShown save(QStringLiteral("saveStyleDialog"), [&](QWidget* widget) {
        auto* dialog = qobject_cast<CSaveStyleDialog*>(widget);
        QVERIFY(dialog);
        // With a Document window active, the save dialog must open with only the Document part
        // ticked.
        QVERIFY(!dialog->checkBox(StyleProfilePart::Local)->isChecked());
        QVERIFY(!dialog->checkBox(StyleProfilePart::Remote)->isChecked());
        QVERIFY(dialog->checkBox(StyleProfilePart::Document)->isChecked());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    });
    runCommand(app, Command::SaveFontColorTabSettings);
    QCOMPARE(save.answered, 1);

    // The saved Document profile equals the styled window's profile, and the Local part keeps what
    // it held before.
    QCOMPARE(LoadStyleProfile(windows.kiv->store, StyleProfilePart::Document),
             styled->style().profile());
    QCOMPARE(LoadStyleProfile(windows.kiv->store, StyleProfilePart::Local), localProfileBefore);
    // Windows that were already open keep their shown style after the save.
    QCOMPARE(ShownStyle::of(*windows.first), firstBefore);
    QCOMPARE(ShownStyle::of(*windows.local), localBefore);

    // A Document window made after the save reads the new profile and shows the same style.
    app.OnCommand(Command::FileNew);
    CKivView* later = app.lastCreatedView();
    QVERIFY(later && later != styled);
    QCOMPARE(later->style().profile(), styled->style().profile());
    QCOMPARE(ShownStyle::of(*later), styledShown);
    // Text with tabs, so the screenshot shows the tab stops.
    later->setPlainText(QStringLiteral("a\ttab\tstop\nevery\t3\tcharacters"));
    saveShot(app.mainFrame(), QStringLiteral("saved-style"));
}

QTEST_MAIN(StyleCommandsTest)
#include "tst_stylecommands.moc"
