// The tab stop dialog and the Save Fonts, Colors, and Tabs dialog: their layout in dialog units,
// the tab stops a window gets through its command, the input the tab stop dialog refuses, and the
// profiles that saving writes. Widgets, driven through their keys and buttons.

#include "DialogAnswers.h"
#include "FakeViewHost.h"
#include "StyleTestSupport.h"
#include "TestFonts.h"

#include "base/CommandIds.h"
#include "chat/CKivView.h"
#include "settings/CSettingsKey.h"
#include "style/CSaveStyleDialog.h"
#include "style/CTabStopDialog.h"
#include "style/CViewStyle.h"
#include "style/FontMapping.h"
#include "style/StyleChoices.h"
#include "widgets/CMessageBox.h"
#include "widgets/DialogUnits.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace StyleTestSupport;

namespace {

// Checks a control's place, size and text in dialog units, and that its text fits.
void checkControl(const QWidget& dialog, const QString& control, const QRect& units,
                  const QString& text) {
    // The dialog units come from the dialog's own font, so the expected pixel rectangle follows
    // whatever font the dialog ends up with. Only the layout in units is fixed.
    const DialogUnits du(dialog.font());
    // The lookup is by object name, so each control must carry exactly the object name that the
    // data row gives.
    const QWidget* widget = dialog.findChild<QWidget*>(control);
    QVERIFY2(widget, qPrintable(control));
    // The rectangle is x, y, width and height in dialog units, converted the same way the dialog
    // itself is measured.
    QCOMPARE(widget->geometry(), du.rect(units.x(), units.y(), units.width(), units.height()));
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        // The label's text is measured in the label's own font, so a longer wording that would be
        // clipped fails here.
        QVERIFY(label->fontMetrics().horizontalAdvance(text) <= label->width());
    } else if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        // Shown on as many lines as it needs, broken between words.
        QCOMPARE(box->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), text);
        // The accessible name holds the text without the line breaks the check box may show, so it
        // reads as one sentence.
        QCOMPARE(box->accessibleName(), text);
        // The size hint is checked against both width and height. A wrapped text that needs
        // another line fails the height check even when every line fits across.
        QVERIFY2(box->sizeHint().width() <= box->width(), "the check box's text is cut off");
        QVERIFY2(box->sizeHint().height() <= box->height(), "the check box's text is cut off");
    } else if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
        QCOMPARE(push->text(), text);
    } else {
        // Any control that is not a label, check box or push button must be a line edit. It has no
        // visible text to compare, so it must have an accessible name instead.
        QVERIFY(qobject_cast<const QLineEdit*>(widget));
        QVERIFY(!widget->accessibleName().isEmpty());
    }
}

// A style unlike every default, as a window shows it after the user changed it.
StyleProfile changedStyle() {
    LogicalFont font;
    font.height = -17;
    font.weight = 700;
    font.italic = 1;
    font.pitchAndFamily = 0x12;
    font.faceName = "DejaVu Serif";
    StyleProfile style;
    style.font = font;
    style.textColor = {200, 0, 0};
    style.backgroundColor = {0, 0, 120};
    // Tab stops are kept in dialog units. At 4 units per character, as the tab stop rows below
    // show, 20 is 5 characters.
    style.tabStops = 20;
    return style;
}

// True when nothing at all is stored below "Software\ORV\Kiv\Window".
bool noProfileStored(CSettingsStore& settings) {
    // The result is true exactly when the Window key cannot be opened, so any profile written
    // below it makes this false.
    CSettingsKey key(settings);
    return !key.Open(SettingsRoot::CurrentUser, QStringLiteral("Software\\ORV\\Kiv\\Window"),
                     false);
}

} // namespace

// Qt Test runs each private slot as a test, feeding it the rows of its _data slot. It calls
// initTestCase once and cleanup after each test function.
class StyleDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void tabStopLayout_data();
    void tabStopLayout();
    void tabStopsThroughTheView_data();
    void tabStopsThroughTheView();
    void tabStopInputRefused_data();
    void tabStopInputRefused();
    void windowClosedWhileItsDialogIsOpen_data();
    void windowClosedWhileItsDialogIsOpen();

    void saveLayout_data();
    void saveLayout();
    void savePrechecksTheWindowsProfile_data();
    void savePrechecksTheWindowsProfile();
    void saveWritesTheCheckedProfiles_data();
    void saveWritesTheCheckedProfiles();
    void unchangedFontIsSavedAsTheSystemFont();
};

void StyleDialogsTest::initTestCase() {
    // Test mode points standard locations at test folders, so no test reads or writes the user's
    // real files.
    QStandardPaths::setTestModeEnabled(true);
    // Every layout and font comparison here depends on this font family being installed, so the
    // run stops early without it.
    QVERIFY2(TestFonts::hasDejaVu(), "the style tests need the DejaVu fonts (fonts-dejavu-core)");
}

void StyleDialogsTest::cleanup() {
    // Tests install answerers that capture their local lists by reference. Clearing the answerer
    // after each test keeps a later message box from writing into a list that no longer exists.
    CMessageBox::SetAnswerer({});
}

// ---- Set tab stops ----

void StyleDialogsTest::tabStopLayout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QString>("text");
    // The rectangles are in dialog units, as checkControl converts them.
    QTest::newRow("prompt") << "promptLabel" << QRect(7, 7, 113, 10) << "New tab stop value:";
    // The edit has no text to compare; checkControl checks its accessible name instead.
    QTest::newRow("value") << "valueEdit" << QRect(39, 20, 49, 14) << "";
    QTest::newRow("OK") << "okButton" << QRect(7, 40, 50, 14) << "OK";
    QTest::newRow("Cancel") << "cancelButton" << QRect(70, 40, 50, 14) << "Cancel";
}

// Each row builds a fresh dialog and checks the dialog-wide properties again before checking the
// one control the row names.
void StyleDialogsTest::tabStopLayout() {
    QFETCH(QString, control);
    QFETCH(QRect, units);
    QFETCH(QString, text);
    CTabStopDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set tab stops"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(dialog.okButton()->isDefault());
    QVERIFY(!dialog.cancelButton()->isDefault());
    // The whole dialog is 127 by 61 dialog units, in its own font.
    QCOMPARE(dialog.size(), DialogUnits(dialog.font()).size(127, 61));
    QVERIFY(dialog.promptLabel()->alignment().testFlag(Qt::AlignHCenter));
    // A new dialog holds 0 and shows it as "0", before any value is set.
    QCOMPARE(dialog.value(), 0);
    QCOMPARE(dialog.valueEdit()->text(), QStringLiteral("0"));
    checkControl(dialog, control, units, text);
    // The screenshot is taken on one row only. It uses a nonzero value so that the picture shows a
    // filled field.
    if (control == QLatin1String("okButton")) {
        dialog.setValue(8);
        dialog.show();
        saveShot(&dialog, QStringLiteral("set-tab-stops"));
    }
}

void StyleDialogsTest::tabStopsThroughTheView_data() {
    QTest::addColumn<qint32>("stored");
    QTest::addColumn<QString>("shown");
    // An empty optional leaves the field as the dialog filled it; otherwise the text replaces it.
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<qint32>("expected");
    const std::optional<QString> untouched;
    // 30 units / 4 = 7.5, shown as 7. OK writes back 7 × 4 = 28, so pressing OK without typing
    // still changes a spacing that is not a multiple of 4.
    QTest::newRow("30 units show 7, OK sets 28") << 30 << "7" << untouched << true << 28;
    // 32 = 8 × 4, so an untouched OK gives back the same 32.
    QTest::newRow("the default shows 8 and stays") << 32 << "8" << untouched << true << 32;
    QTest::newRow("12 characters")
        << 32 << "8" << std::optional(QStringLiteral("12")) << true << 48;
    // Spaces around the number are accepted: " 3 " is read as 3, giving 3 × 4 = 12.
    QTest::newRow("spaces around the number")
        << 32 << "8" << std::optional(QStringLiteral(" 3 ")) << true << 12;
    QTest::newRow("the narrowest") << 32 << "8" << std::optional(QStringLiteral("1")) << true << 4;
    // 1024 characters, the top of the range the refusal message names, must give exactly
    // kMaxTabStops.
    QTest::newRow("the widest") << 32 << "8" << std::optional(QStringLiteral("1024")) << true
                                << CViewStyle::kMaxTabStops;
    // -30 / 4 = -7.5 is shown as -8, rounded toward negative infinity, while 30 gives 7. Typing 5
    // then stores 5 × 4 = 20.
    QTest::newRow("a stored negative spacing shows rounded down")
        << -30 << "-8" << std::optional(QStringLiteral("5")) << true << 20;
    // Cancel keeps the stored 30 even though 12 was typed.
    QTest::newRow("Cancel keeps the spacing")
        << 30 << "7" << std::optional(QStringLiteral("12")) << false << 30;
}

// The window's command: the dialog shows the window's spacing in characters, and OK gives the
// window the spacing in dialog units, shown at once.
void StyleDialogsTest::tabStopsThroughTheView() {
    QFETCH(qint32, stored);
    QFETCH(QString, shown);
    QFETCH(std::optional<QString>, typed);
    QFETCH(bool, confirm);
    QFETCH(qint32, expected);

    QStringList boxes;
    // Every message box raised during the command is recorded. Each row expects none, because
    // every row's input is valid.
    CMessageBox::SetAnswerer([&boxes](const CMessageBox::Request& request) {
        boxes << request.text;
        return QMessageBox::Ok;
    });
    FakeViewHost host;
    CViewSetup setup;
    setup.style.tabStops = stored;
    CKivView view(host, setup);
    QString shownInDialog;
    // The handler is found by the dialog's object name and counts its runs in answered. The checks
    // after OnCommand rely on the command returning only after the dialog was answered.
    AnswerDialogWhenShown answer(QStringLiteral("tabStopDialog"), [&](QWidget* widget) {
        auto* dialog = qobject_cast<CTabStopDialog*>(widget);
        QVERIFY(dialog);
        shownInDialog = dialog->valueEdit()->text();
        if (typed) {
            // Selecting all and deleting empties the field, so the typed text replaces the shown
            // value instead of being appended to it.
            dialog->valueEdit()->selectAll();
            QTest::keyClick(dialog->valueEdit(), Qt::Key_Delete);
            QTest::keyClicks(dialog->valueEdit(), *typed);
        }
        // Return in the edit presses OK, the default button that tabStopLayout checks.
        if (confirm)
            QTest::keyClick(dialog->valueEdit(), Qt::Key_Return);
        else
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Whichever way it was closed, the dialog must already be hidden when the handler returns.
        QVERIFY(!dialog->isVisible());
    });
    view.OnCommand(Command::SetTabStops);
    QCOMPARE(answer.answered, 1);
    QCOMPARE(shownInDialog, shown);
    QCOMPARE(boxes, QStringList());
    QCOMPARE(view.style().tabStops(), expected);
    // The view's distance is in pixels. Matching CViewStyle's computation for the expected spacing
    // and the view's font shows the new spacing is already used for display, not only stored.
    QCOMPARE(qRound(view.tabStopDistance()), CViewStyle::tabStopDistance(expected, view.font()));
}

void StyleDialogsTest::tabStopInputRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // The two messages separate text that is not one integer from an integer outside 1 to 1024.
    const QString notAnInteger = QStringLiteral("Please enter an integer.");
    const QString outOfRange = QStringLiteral("Please enter an integer between 1 and 1024.");
    QTest::newRow("letters") << "abc" << notAnInteger;
    // An empty field counts as not an integer, not as zero.
    QTest::newRow("nothing") << "" << notAnInteger;
    QTest::newRow("a fraction") << "7.5" << notAnInteger;
    // Two numbers are refused, though spaces around a single number are accepted.
    QTest::newRow("two numbers") << "3 4" << notAnInteger;
    // The digits exceed a 32-bit int, so the input is reported as not an integer rather than out
    // of range.
    QTest::newRow("more than an integer holds") << "99999999999" << notAnInteger;
    QTest::newRow("zero") << "0" << outOfRange;
    QTest::newRow("negative") << "-3" << outOfRange;
    QTest::newRow("wider than a window shows") << "1025" << outOfRange;
    // 1073741824 is 2^30; four units per character would give 2^32, beyond qint32. It must still
    // get the range message instead of being taken after wrapping.
    QTest::newRow("would overflow in dialog units") << "1073741824" << outOfRange;
}

// Refused input: the message, then the field has the focus with its text selected, the dialog
// stays open with the value it had, and a good number typed over it is taken.
void StyleDialogsTest::tabStopInputRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // Whole requests are kept so the caption, buttons and icon can be checked too.
    QList<CMessageBox::Request> boxes;
    CMessageBox::SetAnswerer([&boxes](const CMessageBox::Request& request) {
        boxes << request;
        return QMessageBox::Ok;
    });
    CTabStopDialog dialog;
    // This is the value that refused input must leave in place.
    dialog.setValue(8);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // open() shows the dialog without blocking, so the test can type into it afterwards.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QLineEdit* edit = dialog.valueEdit();
    // Focus reaches the edit through the event loop, so the check retries until it does.
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    // OK is clicked with the mouse here; the later accepted input goes in through Return.
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);

    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, message);
    QCOMPARE(boxes[0].caption, QStringLiteral("Kiv"));
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(boxes[0].icon, QMessageBox::Warning);
    // No finished signal means the refusal did not close the dialog, even briefly.
    QCOMPARE(finished.size(), 0);
    QVERIFY(dialog.isVisible());
    // The refused text leaves the dialog's value at 8.
    QCOMPARE(dialog.value(), 8);
    QVERIFY(edit->hasFocus());
    // The whole refused text is selected, so the next keystroke replaces it. Typing "5" yields 5,
    // not the old text followed by 5. An empty input leaves an empty selection.
    QCOMPARE(edit->selectedText(), typed);

    QTest::keyClicks(edit, QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The second attempt is accepted and raises no further message box.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), int(QDialog::Accepted));
    QCOMPARE(dialog.value(), 5);
    QCOMPARE(boxes.size(), 1);
}

void StyleDialogsTest::windowClosedWhileItsDialogIsOpen_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Set Font") << int(Command::SetFont) << "fontDialog";
    QTest::newRow("Set Background Color")
        << int(Command::SetBackgroundColor) << "backgroundColorDialog";
    QTest::newRow("Set Tab Stops") << int(Command::SetTabStops) << "tabStopDialog";
}

// A window that goes away while its style dialog is open takes the dialog with it: the choice
// reports that nothing changed and touches neither the dialog nor the style again.
void StyleDialogsTest::windowClosedWhileItsDialogIsOpen() {
    QFETCH(int, command);
    QFETCH(QString, dialog);
    // The window has no parent and is deleted by the handler, while its dialog is shown, to stand
    // in for a window closing.
    auto* window = new QWidget;
    // The style starts from the Document defaults with the window's font; the unchanged profile is
    // what the end of the test compares against.
    CViewStyle style(StyleProfile::defaults(StyleProfilePart::Document), window->font());
    const StyleProfile before = style.profile();
    AnswerDialogWhenShown closeTheWindow(dialog, [window](QWidget* shown) {
        // The dialog must be the window's child, so that deleting the window also destroys the
        // open dialog.
        QCOMPARE(shown->parentWidget(), window);
        delete window;
    });
    const StyleChoice choose = StyleChoiceFor(command);
    // StyleChoiceFor gives an empty choice for a command without a style dialog, so each row's
    // command must map to one.
    QVERIFY(choose);
    // False is how the choice reports that nothing changed.
    QVERIFY(!choose(window, style));
    QCOMPARE(closeTheWindow.answered, 1);
    QCOMPARE(style.profile(), before);
}

// ---- Save Fonts, Colors, and Tabs ----

void StyleDialogsTest::saveLayout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QString>("text");
    // Each check box is 203 by 20 units, room for its text on more than one line.
    QTest::newRow("local") << "localBox" << QRect(7, 2, 203, 20)
                           << "Save font, color, and tab settings for local broadcast window";
    QTest::newRow("remote") << "remoteBox" << QRect(7, 22, 203, 20)
                            << "Save font, color, and tab settings for remote chat windows";
    QTest::newRow("document") << "documentBox" << QRect(7, 42, 203, 20)
                              << "Save font, color, and tab settings for document windows";
    QTest::newRow("Save") << "saveButton" << QRect(50, 64, 50, 14) << "Save";
    QTest::newRow("Cancel") << "cancelButton" << QRect(117, 64, 50, 14) << "Cancel";
}

void StyleDialogsTest::saveLayout() {
    QFETCH(QString, control);
    QFETCH(QRect, units);
    QFETCH(QString, text);
    TemporaryStore store;
    CSaveStyleDialog dialog(store.settings, StyleProfilePart::Remote, changedStyle());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Save Fonts, Colors, and Tabs"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(dialog.saveButton()->isDefault());
    QVERIFY(!dialog.cancelButton()->isDefault());
    // The whole dialog is 217 by 82 dialog units.
    QCOMPARE(dialog.size(), DialogUnits(dialog.font()).size(217, 82));
    checkControl(dialog, control, units, text);
    if (control == QLatin1String("saveButton")) {
        dialog.show();
        saveShot(&dialog, QStringLiteral("save-fonts-colors-tabs"));
    }
}

void StyleDialogsTest::savePrechecksTheWindowsProfile_data() {
    QTest::addColumn<WindowKind>("kind");
    QTest::addColumn<StyleProfilePart>("part");
    QTest::newRow("Local Broadcast Window") << WindowKind::Local << StyleProfilePart::Local;
    QTest::newRow("Remote Chat Window") << WindowKind::Remote << StyleProfilePart::Remote;
    QTest::newRow("Document window") << WindowKind::Document << StyleProfilePart::Document;
    // Finger and Whois windows have no profile of their own; they read and write the Remote one.
    QTest::newRow("Finger window") << WindowKind::Finger << StyleProfilePart::Remote;
    QTest::newRow("Whois window") << WindowKind::Whois << StyleProfilePart::Remote;
}

// The window's own profile is checked, the other two are not, and Save at once writes that one.
void StyleDialogsTest::savePrechecksTheWindowsProfile() {
    QFETCH(WindowKind, kind);
    QFETCH(StyleProfilePart, part);
    TemporaryStore store;
    // The part comes from StyleProfilePartOf and not from the row, so the window-kind mapping is
    // tested along with the prechecking.
    CSaveStyleDialog dialog(store.settings, StyleProfilePartOf(kind), changedStyle());
    dialog.open();
    for (StyleProfilePart each :
         {StyleProfilePart::Local, StyleProfilePart::Remote, StyleProfilePart::Document}) {
        QCOMPARE(dialog.checkBox(each)->isChecked(), each == part);
    }
    // Return on the dialog presses Save, the default button.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    for (StyleProfilePart each :
         {StyleProfilePart::Local, StyleProfilePart::Remote, StyleProfilePart::Document}) {
        // A part that was not written loads as its defaults.
        QCOMPARE(LoadStyleProfile(store.settings, each),
                 each == part ? changedStyle() : StyleProfile::defaults(each));
    }
}

void StyleDialogsTest::saveWritesTheCheckedProfiles_data() {
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("save");
    // With all boxes cleared, Save writes nothing at all, not even an empty Window key.
    QTest::newRow("none checked writes nothing") << false << false << false << true;
    QTest::newRow("all three the same") << true << true << true << true;
    // The Document box is cleared here even though the dialog is opened for a Document window.
    QTest::newRow("remote and local, not the window's own") << true << true << false << true;
    QTest::newRow("Cancel writes nothing") << true << true << true << false;
}

// From a Document window: the user clicks the boxes into the row's states; Save writes exactly the
// checked profiles with the window's style, and leaves the others as they were.
void StyleDialogsTest::saveWritesTheCheckedProfiles() {
    QFETCH(bool, local);
    QFETCH(bool, remote);
    QFETCH(bool, document);
    QFETCH(bool, save);
    // A QMap runs through its keys in order, so the boxes are clicked Local, Remote, Document
    // every time.
    const QMap<StyleProfilePart, bool> checked{{StyleProfilePart::Local, local},
                                               {StyleProfilePart::Remote, remote},
                                               {StyleProfilePart::Document, document}};
    TemporaryStore store;
    // The store starts empty, so anything found afterwards was written by this dialog.
    QVERIFY(noProfileStored(store.settings));
    CSaveStyleDialog dialog(store.settings, StyleProfilePart::Document, changedStyle());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    for (auto [part, on] : checked.asKeyValueRange()) {
        QCheckBox* box = dialog.checkBox(part);
        // The Document box starts checked and the others do not, so a box is clicked only when its
        // state differs from the row's.
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->isChecked(), on);
    }
    QTest::mouseClick(save ? dialog.saveButton() : dialog.cancelButton(), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!dialog.isVisible());

    // Both Cancel and Save with nothing checked must leave the Window key absent.
    if (!save || (!local && !remote && !document)) {
        QVERIFY(noProfileStored(store.settings));
        return;
    }
    for (auto [part, on] : checked.asKeyValueRange()) {
        // Unchecked parts stay unwritten and so load as their defaults.
        QCOMPARE(LoadStyleProfile(store.settings, part),
                 on ? changedStyle() : StyleProfile::defaults(part));
    }
}

// A window that kept the system font saves that font's record, with the pixel height the window
// really shows (not "no font" and not height 0), so that later windows get it explicitly.
void StyleDialogsTest::unchangedFontIsSavedAsTheSystemFont() {
    TemporaryStore store;
    FakeViewHost host;
    CKivView window(host, CViewSetup{});
    // QFontInfo gives the font actually resolved, so its pixel size is what the window shows even
    // when the font was asked for in points.
    const QFontInfo shown(window.font());
    // The window's style was never changed, so its profile carries no font of its own.
    CSaveStyleDialog dialog(store.settings, StyleProfilePartOf(window.kind()),
                            window.style().profile());
    dialog.open();
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);

    const StyleProfile saved = LoadStyleProfile(store.settings, StyleProfilePart::Document);
    QVERIFY(saved.font);
    // The saved height is the negated pixel size: a 13-pixel font is stored as -13.
    QCOMPARE(saved.font->height, -shown.pixelSize());
    // The saved height must be below -1, since -1 is the stored form of "no font" and would bring
    // nothing back.
    QVERIFY(saved.font->height < -1);
    // The face name is stored as single-byte text and must match the family the window uses.
    QCOMPARE(QString::fromLatin1(saved.font->faceName), window.font().family());

    CViewSetup later;
    later.style = saved;
    // A window built from the saved profile must resolve to the same family, pixel size and weight
    // as the window that saved it.
    CKivView laterWindow(host, later);
    const QFontInfo laterShown(laterWindow.font());
    QCOMPARE(laterShown.family(), shown.family());
    QCOMPARE(laterShown.pixelSize(), shown.pixelSize());
    QCOMPARE(laterShown.weight(), shown.weight());
}

// QTEST_MAIN creates the application the widgets need before the tests run.
QTEST_MAIN(StyleDialogsTest)
#include "tst_styledialogs.moc"
