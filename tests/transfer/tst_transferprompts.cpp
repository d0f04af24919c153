/*
 * Drives the three transfer dialogs as a user would, with clicks, keys and time-outs: the incoming
 * file prompt, the file-exists prompt with its save-as browser, and the download path dialog.
 * Layout tests compare each control's geometry with rectangles in dialog units, converted through
 * DialogUnits from the dialog's own font. Answer tests check that each way of closing a prompt
 * reaches its callback exactly once with the right value, and that prompts are not modal, so
 * several can be open and answered in any order. The download path tests go through a real
 * CSettingsStore file and reopen it to see what was stored.
 */
#include "Shots.h"

#include "res/KivIcons.h"
#include "settings/CSettingsStore.h"
#include "transfer/CDownloadPathDialog.h"
#include "transfer/CFileExistsDialog.h"
#include "transfer/CIncomingFileDialog.h"
#include "transfer/CTransferStatusDialog.h"
#include "transfer/DownloadFolder.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// How a test answers a prompt. CloseBox and TimeOut send no input in the answer switches: for
// TimeOut the prompt is left alone until its timer fires, and the file-exists switch closes the
// window itself for CloseBox.
enum class Answer { Enter, ClickOk, ClickCancel, Escape, CloseBox, TimeOut };

// Searches all descendants and returns the first label whose text matches exactly, or nullptr when
// none does.
QLabel* labelWithText(const QWidget& dialog, const QString& text) {
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Types `path` into a file dialog's name field and confirms it with Enter, as a user does.
// `answerQuestion`, when given, answers the question that the dialog asks while it handles Enter.
void chooseInFileDialog(QFileDialog* fileDialog, const QString& path,
                        std::function<void()> answerQuestion = {}) {
    // The name field is found by its object name in the non-native Qt file dialog, which every
    // browser checked here uses. A failing QVERIFY only returns from this helper; the failure is
    // still recorded for the test.
    auto* nameField = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameField);
    // The dialog follows what is typed only while its field has the focus.
    fileDialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fileDialog));
    nameField->setFocus();
    QTRY_VERIFY(nameField->hasFocus());
    nameField->selectAll();
    QTest::keyClicks(nameField, path);
    // Enter on an existing file makes the dialog show a modal question, so keyClick does not
    // return until that question is closed. A zero-delay timer queued before the key press runs
    // inside that modal loop and can answer it.
    if (answerQuestion)
        QTimer::singleShot(0, fileDialog, answerQuestion);
    QTest::keyClick(nameField, Qt::Key_Return);
}

// The path a file-exists prompt shows: whole in its tool tip, and on screen as far as it fits,
// with the file's name always in view.
QString shownPath(const CFileExistsDialog& dialog) {
    // Returns an empty string unless the label's text fits its width and ends with the file name
    // of the tool tip. For a tool tip of /tmp/report.txt, the text must end with report.txt.
    // Comparing the result with a path therefore checks all three rules at once.
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("pathLabel"));
    if (!label || label->fontMetrics().horizontalAdvance(label->text()) > label->width() ||
        !label->text().endsWith(QFileInfo(label->toolTip()).fileName()))
        return QString();
    return label->toolTip();
}

// The picture of a prompt: the one label that shows a pixmap.
QLabel* iconOf(const QWidget& dialog) {
    // Returns the first label holding a non-null pixmap, or nullptr.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            return label;
    }
    return nullptr;
}

// Creates or truncates the file with a little content so that it exists. The file is closed when
// it goes out of scope.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old");
}

} // namespace

// Lets Answer be a data column.
Q_DECLARE_METATYPE(Answer)

class TransferPromptsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void incomingFileLooksLikeThePrompt();
    void incomingFileAnswers_data();
    void incomingFileAnswers();
    void incomingFilePromptsAnsweredInAnyOrder();

    void fileExistsLayout_data();
    void fileExistsLayout();
    void fileExistsAnswers_data();
    void fileExistsAnswers();
    void fileExistsBrowseReplacesThePath();
    void fileExistsBrowseCancelledChangesNothing();
    void fileExistsBrowseAsksBeforeOverwriting();
    void fileExistsPromptsAnsweredInAnyOrder();

    void downloadPathLayout_data();
    void downloadPathLayout();
    void downloadPathRoundTrips_data();
    void downloadPathRoundTrips();
    void downloadPathBrowse_data();
    void downloadPathBrowse();

private:
    // Shared by every test in this class. Each test uses its own file names, so files left by one
    // do not change another.
    QTemporaryDir folder;
};

void TransferPromptsTest::initTestCase() {
    // Points QStandardPaths at test locations so that no real user folder or setting is read or
    // written.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(folder.isValid());
}

// ---- The incoming file prompt ----

void TransferPromptsTest::incomingFileLooksLikeThePrompt() {
    CIncomingFileDialog dialog;
    // The caller name is given as bytes. The byte \xe9 comes back as é, as the comparison below
    // shows.
    dialog.setCallerName("Ann \xe9");
    // By default the prompt waits 120000 ms, two minutes, before it gives up.
    QCOMPARE(dialog.timeoutTimer()->interval(), 120000);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Kiv - Incoming File"));
    QCOMPARE(dialog.label(), QStringLiteral("Incoming file from:"));
    QCOMPARE(dialog.callerName(), QStringLiteral("Ann \u00e9"));
    QVERIFY(!dialog.parentWidget());
    // With no close box and no system menu, only Accept, Refuse, Enter, Esc or the time-out can
    // end the prompt.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(dialog.acceptButton()->text(), QStringLiteral("Accept"));
    QCOMPARE(dialog.refuseButton()->text(), QStringLiteral("Refuse"));
    QVERIFY(dialog.acceptButton()->isDefault());

    // The call prompt's window with other texts and another icon: every control in the same
    // place and size.
    CIncomingCallDialog callPrompt(nullptr, 1s);
    callPrompt.setLabel(CIncomingCallDialog::kCallLabel);
    callPrompt.setCallerName("Ann \xe9");
    QCOMPARE(dialog.size(), callPrompt.size());
    QCOMPARE(dialog.acceptButton()->geometry(), callPrompt.acceptButton()->geometry());
    QCOMPARE(dialog.refuseButton()->geometry(), callPrompt.refuseButton()->geometry());
    QLabel* label = labelWithText(dialog, dialog.label());
    QLabel* name = labelWithText(dialog, dialog.callerName());
    QVERIFY(label && name);
    QCOMPARE(label->geometry(), labelWithText(callPrompt, callPrompt.label())->geometry());
    QCOMPARE(name->geometry(), labelWithText(callPrompt, callPrompt.callerName())->geometry());
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());

    QLabel* icon = iconOf(dialog);
    QVERIFY(icon);
    QCOMPARE(icon->geometry(), iconOf(callPrompt)->geometry());
    // The icon must equal the incoming-file icon rendered at the same device-independent size and
    // pixel ratio, and must differ from the call prompt's icon.
    const QSize iconSize = icon->pixmap().deviceIndependentSize().toSize();
    QCOMPARE(icon->pixmap().toImage(),
             KivIcons::incomingFile().pixmap(iconSize, dialog.devicePixelRatioF()).toImage());
    QVERIFY(icon->pixmap().toImage() != iconOf(callPrompt)->pixmap().toImage());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // In the middle of the screen (give or take the window frame).
    const QRect screen = dialog.screen()->availableGeometry();
    QVERIFY(qAbs(dialog.geometry().center().x() - screen.center().x()) <= 4);
    QVERIFY(qAbs(dialog.geometry().center().y() - screen.center().y()) <= 4);
    saveShot(&dialog, QStringLiteral("incoming-file"));
}

void TransferPromptsTest::incomingFileAnswers_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Enter accepts") << Answer::Enter << true;
    QTest::newRow("Accept") << Answer::ClickOk << true;
    QTest::newRow("Refuse") << Answer::ClickCancel << false;
    QTest::newRow("Esc refuses") << Answer::Escape << false;
    QTest::newRow("time-out refuses") << Answer::TimeOut << false;
}

void TransferPromptsTest::incomingFileAnswers() {
    QFETCH(Answer, answer);
    QFETCH(bool, accepted);
    QList<bool> answers;
    QElapsedTimer open;
    open.start();
    // Only the time-out row uses a short timer. The others get 60 s, so the prompt cannot expire
    // while the test answers it.
    const auto timeout = answer == Answer::TimeOut ? 200ms : 60s;
    // The QPointer becomes null when the prompt deletes itself, which the last check below waits
    // for.
    QPointer<CIncomingFileDialog> dialog =
        CIncomingFileDialog::askIncomingFile("Bob", timeout, [&](bool a) { answers << a; });
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->callerName(), QStringLiteral("Bob"));
    QCOMPARE(dialog->label(), QStringLiteral("Incoming file from:"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Kiv - Incoming File"));
    switch (answer) {
    case Answer::Enter:
        QTest::keyClick(dialog, Qt::Key_Return);
        break;
    case Answer::ClickOk:
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        break;
    case Answer::ClickCancel:
        QTest::mouseClick(dialog->refuseButton(), Qt::LeftButton);
        break;
    case Answer::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case Answer::CloseBox:
    case Answer::TimeOut:
        break;
    }
    // Exactly one answer is expected. The 5 s allowance covers the time-out row.
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{accepted}, 5000);
    if (answer == Answer::TimeOut)
        QVERIFY(open.elapsed() >= 200 - 10); // not before its time
    QTRY_VERIFY(!dialog);
}

// Offers asked about at once are answered in any order, each to its own caller; one left alone
// times out as a refusal meanwhile.
void TransferPromptsTest::incomingFilePromptsAnsweredInAnyOrder() {
    QStringList answers;
    const auto record = [&answers](const char* who) {
        return [&answers, who](bool a) {
            answers << QString::fromLatin1(who) +
                           (a ? QStringLiteral(" yes") : QStringLiteral(" no"));
        };
    };
    // Cy's prompt gets a 150 ms time-out and is never touched. Its refusal must arrive between the
    // other two answers.
    CIncomingFileDialog* first = CIncomingFileDialog::askIncomingFile("Ann", 60s, record("Ann"));
    CIncomingFileDialog* second = CIncomingFileDialog::askIncomingFile("Bob", 60s, record("Bob"));
    CIncomingFileDialog::askIncomingFile("Cy", 150ms, record("Cy"));
    QVERIFY(!QApplication::activeModalWidget());
    QTest::mouseClick(second->acceptButton(), Qt::LeftButton);
    // The answer is checked right after the click, without waiting, because the callback runs
    // while the click is handled.
    QCOMPARE(answers, QStringList{QStringLiteral("Bob yes")});
    QTRY_COMPARE(answers, (QStringList{QStringLiteral("Bob yes"), QStringLiteral("Cy no")}));
    QVERIFY(first->isVisible());
    QTest::mouseClick(first->refuseButton(), Qt::LeftButton);
    QCOMPARE(answers, (QStringList{QStringLiteral("Bob yes"), QStringLiteral("Cy no"),
                                   QStringLiteral("Ann no")}));
}

// ---- The file-exists prompt ----

void TransferPromptsTest::fileExistsLayout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QString>("text");
    // Each row names a control, its rectangle in dialog units, and its text. The whole prompt is
    // 187 by 82 units.
    QTest::newRow("first line") << "existsLabel" << QRect(10, 10, 165, 8)
                                << "The following file already exists:";
    QTest::newRow("path") << "pathLabel" << QRect(10, 25, 165, 8) << "/tmp/report.txt";
    QTest::newRow("question") << "overwriteLabel" << QRect(10, 40, 165, 8)
                              << "Would you like to overwrite it?";
    QTest::newRow("OK") << "okButton" << QRect(9, 61, 50, 14) << "OK";
    QTest::newRow("Cancel") << "cancelButton" << QRect(68, 61, 50, 14) << "Cancel";
    QTest::newRow("Browse") << "browseButton" << QRect(127, 61, 50, 14) << "Browse...";
}

void TransferPromptsTest::fileExistsLayout() {
    QFETCH(QString, control);
    QFETCH(QRect, units);
    QFETCH(QString, text);
    CTransferStatusDialog transferWindow;
    // The prompt is parented to a transfer window, which the parentWidget check below confirms.
    CFileExistsDialog dialog(&transferWindow);
    dialog.setPath(QStringLiteral("/tmp/report.txt"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("File Already Exists"));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.parentWidget(), &transferWindow);
    QVERIFY(dialog.okButton()->isDefault());
    const DialogUnits du(dialog.font());
    QCOMPARE(dialog.size(), du.size(187, 82));

    const QWidget* widget = dialog.findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), du.rect(units.x(), units.y(), units.width(), units.height()));
    // Labels must be centred and wide enough for their text; every other control here is a push
    // button.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QVERIFY(label->fontMetrics().horizontalAdvance(text) <= label->width());
    } else {
        QCOMPARE(static_cast<const QPushButton*>(widget)->text(), text);
    }
}

void TransferPromptsTest::fileExistsAnswers_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("takesThePath");
    QTest::newRow("OK") << Answer::ClickOk << true;
    QTest::newRow("Enter is OK") << Answer::Enter << true;
    QTest::newRow("Cancel") << Answer::ClickCancel << false;
    QTest::newRow("Esc cancels") << Answer::Escape << false;
    QTest::newRow("close box cancels") << Answer::CloseBox << false;
}

void TransferPromptsTest::fileExistsAnswers() {
    QFETCH(Answer, answer);
    QFETCH(bool, takesThePath);
    CTransferStatusDialog transferWindow;
    transferWindow.show();
    const QString path = folder.filePath(QStringLiteral("report.txt"));
    QList<std::optional<QString>> answers;
    // The callback receives the chosen path, or nullopt when the prompt was cancelled.
    QPointer<CFileExistsDialog> dialog = CFileExistsDialog::askFileExists(
        &transferWindow, path, [&](std::optional<QString> a) { answers << a; });
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(dialog->path(), path);
    QCOMPARE(shownPath(*dialog), path);
    switch (answer) {
    case Answer::ClickOk:
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        break;
    case Answer::Enter:
        QTest::keyClick(dialog, Qt::Key_Return);
        break;
    case Answer::ClickCancel:
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        break;
    case Answer::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case Answer::CloseBox:
        // close() returning true means the prompt accepted the close request, as a click on its
        // close box would.
        QVERIFY(dialog->close());
        break;
    case Answer::TimeOut:
        break;
    }
    const std::optional<QString> expected =
        takesThePath ? std::optional<QString>(path) : std::nullopt;
    // Compared without waiting: the callback has already run once, while the answer was handled.
    // Deletion of the prompt comes later.
    QCOMPARE(answers, QList<std::optional<QString>>{expected});
    QTRY_VERIFY(!dialog);
    QVERIFY(transferWindow.isVisible());
}

// Browse... picks another destination in a save-as dialog; the prompt then shows it, and OK takes
// it as it is.
void TransferPromptsTest::fileExistsBrowseReplacesThePath() {
    const QString path = folder.filePath(QStringLiteral("taken.txt"));
    // The starting path exists, as it would when this prompt is shown.
    touch(path);
    const QString other = folder.filePath(QStringLiteral("other name.txt"));
    CTransferStatusDialog transferWindow;
    transferWindow.show();
    QList<std::optional<QString>> answers;
    QPointer<CFileExistsDialog> dialog = CFileExistsDialog::askFileExists(
        &transferWindow, path, [&](std::optional<QString> a) { answers << a; });
    saveShot(dialog, QStringLiteral("file-exists"));

    QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
    QFileDialog* saveAs = dialog->browseDialog();
    QVERIFY(saveAs);
    QTRY_VERIFY(saveAs->isVisible());
    QCOMPARE(saveAs->windowTitle(), QStringLiteral("Save Incoming File As"));
    QCOMPARE(saveAs->acceptMode(), QFileDialog::AcceptSave);
    // The save-as browser is the non-native Qt dialog, and it keeps Qt's own overwrite
    // confirmation on.
    QVERIFY(saveAs->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(!saveAs->testOption(QFileDialog::DontConfirmOverwrite));
    // The browser opens in the prompt's folder with the current path already selected.
    QCOMPARE(saveAs->selectedFiles(), QStringList{path});
    QCOMPARE(saveAs->directory().absolutePath(), QDir(folder.path()).absolutePath());
    QVERIFY(answers.isEmpty());

    chooseInFileDialog(saveAs, other);
    // browseDialog() is null again once the browser has closed.
    QTRY_VERIFY(!dialog->browseDialog());
    QCOMPARE(dialog->path(), other);
    QCOMPARE(shownPath(*dialog), other);
    QVERIFY(answers.isEmpty()); // the prompt stays open for OK or Cancel
    // Picking a path in the browser only changes the prompt. Nothing is written to disk.
    QVERIFY(!QFile::exists(other));

    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCOMPARE(answers, QList<std::optional<QString>>{other});
    QTRY_VERIFY(!dialog);
}

void TransferPromptsTest::fileExistsBrowseCancelledChangesNothing() {
    const QString path = folder.filePath(QStringLiteral("kept.txt"));
    CTransferStatusDialog transferWindow;
    QList<std::optional<QString>> answers;
    QPointer<CFileExistsDialog> dialog = CFileExistsDialog::askFileExists(
        &transferWindow, path, [&](std::optional<QString> a) { answers << a; });
    QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
    QPointer<QFileDialog> saveAs = dialog->browseDialog();
    QTRY_VERIFY(saveAs && saveAs->isVisible());
    // Esc on the browser leaves the prompt open with its old path and gives no answer. Only Esc on
    // the prompt itself then cancels it.
    QTest::keyClick(saveAs, Qt::Key_Escape);
    QTRY_VERIFY(!saveAs);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->path(), path);
    QVERIFY(answers.isEmpty());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(answers, QList<std::optional<QString>>{std::nullopt});
}

// A file picked with Browse... that exists is asked about by the save-as dialog, once.
void TransferPromptsTest::fileExistsBrowseAsksBeforeOverwriting() {
    const QString path = folder.filePath(QStringLiteral("first.txt"));
    const QString existing = folder.filePath(QStringLiteral("second.txt"));
    touch(path);
    touch(existing);
    CTransferStatusDialog transferWindow;
    QList<std::optional<QString>> answers;
    QPointer<CFileExistsDialog> dialog = CFileExistsDialog::askFileExists(
        &transferWindow, path, [&](std::optional<QString> a) { answers << a; });
    QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
    QFileDialog* saveAs = dialog->browseDialog();
    QTRY_VERIFY(saveAs && saveAs->isVisible());

    QString question;
    // The browser's own overwrite question is answered Yes from inside its modal loop. It must
    // name the chosen file.
    chooseInFileDialog(saveAs, existing, [&question] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        question = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    // On failure the question's text is printed.
    QVERIFY2(question.contains(QStringLiteral("second.txt")), qPrintable(question));
    // The prompt takes the chosen path only after the browser has closed, hence the wait.
    QTRY_COMPARE(dialog->path(), existing);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCOMPARE(answers, QList<std::optional<QString>>{existing});
}

// Two transfers ask at once: one prompt may browse while the other is answered first.
void TransferPromptsTest::fileExistsPromptsAnsweredInAnyOrder() {
    CTransferStatusDialog firstWindow;
    CTransferStatusDialog secondWindow;
    firstWindow.show();
    secondWindow.show();
    QStringList answers;
    const auto record = [&answers](const char* who) {
        return [&answers, who](std::optional<QString> a) {
            answers << QString::fromLatin1(who) + QLatin1Char(' ') +
                           a.value_or(QStringLiteral("cancelled"));
        };
    };
    QPointer<CFileExistsDialog> first =
        CFileExistsDialog::askFileExists(&firstWindow, QStringLiteral("/tmp/a"), record("first"));
    QPointer<CFileExistsDialog> second =
        CFileExistsDialog::askFileExists(&secondWindow, QStringLiteral("/tmp/b"), record("second"));
    // The first prompt's browser is opened while the second prompt is still waiting.
    QTest::mouseClick(first->browseButton(), Qt::LeftButton);
    QTRY_VERIFY(first->browseDialog() && first->browseDialog()->isVisible());
    // No modal widget other than the first prompt's browser may be active, so the second prompt
    // still takes clicks.
    QVERIFY(!QApplication::activeModalWidget() ||
            QApplication::activeModalWidget() == first->browseDialog());
    // The second prompt answers with its own path while the first is still browsing.
    QTest::mouseClick(second->okButton(), Qt::LeftButton);
    QCOMPARE(answers, QStringList{QStringLiteral("second /tmp/b")});
    QTest::keyClick(first->browseDialog(), Qt::Key_Escape);
    QTRY_VERIFY(!first->browseDialog());
    QTest::mouseClick(first->cancelButton(), Qt::LeftButton);
    QCOMPARE(answers,
             (QStringList{QStringLiteral("second /tmp/b"), QStringLiteral("first cancelled")}));
}

// ---- The download path dialog ----

void TransferPromptsTest::downloadPathLayout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QString>("text");
    // Rows in dialog units for a dialog of 182 by 63 units. The path field has no text to compare,
    // but it must have an accessible name.
    QTest::newRow("prompt") << "promptLabel" << QRect(10, 5, 155, 10)
                            << "Please enter download path:";
    QTest::newRow("path") << "pathEdit" << QRect(10, 20, 160, 15) << "";
    QTest::newRow("OK") << "okButton" << QRect(8, 42, 50, 14) << "OK";
    QTest::newRow("Cancel") << "cancelButton" << QRect(66, 42, 50, 14) << "Cancel";
    QTest::newRow("Browse") << "browseButton" << QRect(124, 42, 50, 14) << "Browse...";
}

void TransferPromptsTest::downloadPathLayout() {
    QFETCH(QString, control);
    QFETCH(QRect, units);
    QFETCH(QString, text);
    CSettingsStore settings(folder.filePath(QStringLiteral("layout.db")));
    CDownloadPathDialog dialog(settings);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Download Path"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(dialog.okButton()->isDefault());
    const DialogUnits du(dialog.font());
    QCOMPARE(dialog.size(), du.size(182, 63));
    const QWidget* widget = dialog.findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), du.rect(units.x(), units.y(), units.width(), units.height()));
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        QVERIFY(label->fontMetrics().horizontalAdvance(text) <= label->width());
    } else if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
        QCOMPARE(push->text(), text);
    } else {
        QVERIFY(qobject_cast<const QLineEdit*>(widget));
        QVERIFY(!widget->accessibleName().isEmpty());
    }
    // A single screenshot is enough, so it is taken only on the OK row, with a sample path typed
    // in.
    if (control == QLatin1String("okButton")) {
        dialog.show();
        dialog.pathEdit()->setText(QStringLiteral("/home/ann/Incoming"));
        saveShot(&dialog, QStringLiteral("download-path"));
    }
}

void TransferPromptsTest::downloadPathRoundTrips_data() {
    QTest::addColumn<std::optional<QString>>("storedBefore");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<std::optional<QString>>("storedAfter");
    using Stored = std::optional<QString>;
    const Stored absent;
    // OK stores the typed folder with one trailing slash added. Doubled slashes collapse to one,
    // and the root stays "/".
    QTest::newRow("nothing stored, a path typed, OK")
        << absent << "/home/ann/Incoming" << Answer::ClickOk
        << Stored(QStringLiteral("/home/ann/Incoming/"));
    QTest::newRow("extra slashes go, Enter is OK")
        << absent << "/home/ann/Incoming//" << Answer::Enter
        << Stored(QStringLiteral("/home/ann/Incoming/"));
    QTest::newRow("the root stays the root")
        << Stored(QStringLiteral("/a/")) << "/" << Answer::ClickOk << Stored(QStringLiteral("/"));
    // Storing an empty entry is not the same as storing nothing; the absent rows keep no entry at
    // all.
    QTest::newRow("empty means the user's download folder")
        << Stored(QStringLiteral("/a/")) << "" << Answer::ClickOk << Stored(QString());
    QTest::newRow("Cancel stores nothing") << Stored(QStringLiteral("/a/")) << "/b"
                                           << Answer::ClickCancel << Stored(QStringLiteral("/a/"));
    QTest::newRow("Esc stores nothing") << absent << "/b" << Answer::Escape << absent;
}

// Through a real settings store: the dialog opens with what is stored, OK stores the entry with
// one trailing slash, Cancel stores nothing, and reopening shows what was stored.
void TransferPromptsTest::downloadPathRoundTrips() {
    QFETCH(std::optional<QString>, storedBefore);
    QFETCH(QString, typed);
    QFETCH(Answer, answer);
    QFETCH(std::optional<QString>, storedAfter);

    // Each row gets its own database file, named after its data tag, so it starts without a stored
    // folder unless storedBefore sets one.
    const QString database =
        folder.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".db"));
    {
        CSettingsStore settings(database);
        if (storedBefore)
            QVERIFY(DownloadFolder::store(settings, *storedBefore));
        CDownloadPathDialog dialog(settings);
        QCOMPARE(dialog.path(), storedBefore.value_or(QString()));
        QSignalSpy finished(&dialog, &QDialog::finished);
        // open() shows the dialog and returns at once, unlike exec(), so the test can go on typing
        // into it.
        dialog.open();
        // Whatever the dialog showed is selected and deleted first, so only the typed text is in
        // the field.
        dialog.pathEdit()->setFocus();
        dialog.pathEdit()->selectAll();
        QTest::keyClick(dialog.pathEdit(), Qt::Key_Delete);
        QTest::keyClicks(dialog.pathEdit(), typed);
        QCOMPARE(dialog.path(), typed);
        switch (answer) {
        case Answer::ClickOk:
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            break;
        case Answer::Enter:
            QTest::keyClick(dialog.pathEdit(), Qt::Key_Return);
            break;
        case Answer::ClickCancel:
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            break;
        case Answer::Escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case Answer::CloseBox:
        case Answer::TimeOut:
            break;
        }
        // Every way of answering finishes the dialog exactly once and hides it.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!dialog.isVisible());
    }
    CSettingsStore reopened(database);
    QCOMPARE(DownloadFolder::stored(reopened), storedAfter);
    CDownloadPathDialog again(reopened);
    QCOMPARE(again.path(), storedAfter.value_or(QString()));
}

void TransferPromptsTest::downloadPathBrowse_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("Browse, then OK") << true;
    QTest::newRow("Browse, then Cancel") << false;
}

// A folder picked in the browser fills the field without a trailing slash; OK adds it, Cancel
// keeps the stored setting whatever the field showed.
void TransferPromptsTest::downloadPathBrowse() {
    QFETCH(bool, confirm);
    const QString picked = folder.filePath(QStringLiteral("picked folder"));
    QVERIFY(QDir().mkpath(picked));
    CSettingsStore settings(folder.filePath(QStringLiteral("browse-%1.db").arg(confirm)));
    // "/before" is stored with a trailing slash added, which is why Cancel expects "/before/" at
    // the end.
    QVERIFY(DownloadFolder::store(settings, QStringLiteral("/before")));
    CDownloadPathDialog dialog(settings);
    dialog.open();
    QTest::mouseClick(dialog.browseButton(), Qt::LeftButton);
    QFileDialog* browser = dialog.browseDialog();
    QTRY_VERIFY(browser && browser->isVisible());
    QCOMPARE(browser->windowTitle(), QStringLiteral("Select a default download path:"));
    // Directory mode: the browser picks a folder, not a file.
    QCOMPARE(browser->fileMode(), QFileDialog::Directory);
    QVERIFY(browser->testOption(QFileDialog::DontUseNativeDialog));
    saveShot(browser, QStringLiteral("download-path-browse"));

    chooseInFileDialog(browser, picked);
    QTRY_VERIFY(!dialog.browseDialog());
    // The field shows the picked folder without a trailing slash. OK then stores it with one,
    // while Cancel keeps the earlier setting.
    QCOMPARE(dialog.path(), picked);
    QVERIFY(dialog.isVisible());

    QTest::mouseClick(confirm ? dialog.okButton() : dialog.cancelButton(), Qt::LeftButton);
    QCOMPARE(
        DownloadFolder::stored(settings),
        std::optional<QString>(confirm ? picked + QLatin1Char('/') : QStringLiteral("/before/")));
}

QTEST_MAIN(TransferPromptsTest)
#include "tst_transferprompts.moc"
