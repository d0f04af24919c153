/*
 * Tests the incoming-call prompt: its title, texts, flags and layout, how each way of answering
 * ends it, and what that does to the main window. The answers rows pair an answer with a
 * main-window state and expect a QDialog result code and a window state afterwards.
 * askIncomingCall, the path the main frame uses, gives a non-modal window that hands its answer to
 * a callback once and then deletes itself. Because of that, two prompts can be open at once and
 * answered in any order.
 */
#include "net/CIncomingCallDialog.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// How a row ends the dialog: a key, a click on one of the two buttons, or waiting out the timer.
enum class Answer { Enter, Escape, ClickAccept, ClickRefuse, TimeOut };
enum class MainWindowState { Normal, Minimized, Maximized, MinimizedFromMaximized };

// The window is always shown at 400 by 300 first, then moved into the requested state.
void showMainWindow(QMainWindow& window, MainWindowState state) {
    window.resize(400, 300);
    window.show();
    switch (state) {
    case MainWindowState::Normal:
        break;
    case MainWindowState::Minimized:
        window.showMinimized();
        break;
    case MainWindowState::Maximized:
        window.showMaximized();
        break;
    // Maximising before minimising makes a restore return to maximised, which the "Accept restores
    // a window minimised from maximised" row expects.
    case MainWindowState::MinimizedFromMaximized:
        window.showMaximized();
        window.showMinimized();
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(MainWindowState)

class IncomingCallDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void looksLikeThePrompt();
    void answers_data();
    void answers();
    void askReturnsTheAnswer_data();
    void askReturnsTheAnswer();
    void promptsDoNotBlockEachOther();
};

void IncomingCallDialogTest::looksLikeThePrompt() {
    // No parent, and the dialog is never opened, so the five-second time-out never runs here.
    CIncomingCallDialog dialog(nullptr, 5s);
    QVERIFY(dialog.callerName().isEmpty());
    QVERIFY(dialog.label().isEmpty());
    dialog.setLabel(CIncomingCallDialog::kCallLabel);
    dialog.setCallerName("Ann \xe9");
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Kiv - Incoming Call"));
    QCOMPARE(dialog.label(), QStringLiteral("Incoming call from:"));
    QCOMPARE(dialog.callerName(), QStringLiteral("Ann \u00e9")); // single-byte text
    // A title bar without a close button or system menu, so the prompt ends only through its
    // buttons, its keys or the time-out.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(dialog.windowFlags() & Qt::WindowTitleHint);
    QCOMPARE(dialog.acceptButton()->text(), QStringLiteral("Accept"));
    QCOMPARE(dialog.refuseButton()->text(), QStringLiteral("Refuse"));
    // Accept is the default button, which is why Enter accepts in the answers rows.
    QVERIFY(dialog.acceptButton()->isDefault());
    QVERIFY(!dialog.refuseButton()->isDefault());
    // About 167 by 67 dialog units: a small dialog, wider than tall.
    QVERIFY(dialog.width() > dialog.height());
    QVERIFY(dialog.width() >= 200 && dialog.width() <= 400);
    // Label over name, both centred over each other; buttons below, side by side.
    const auto labels = dialog.findChildren<QLabel*>();
    const QLabel* label = nullptr;
    const QLabel* name = nullptr;
    // The two labels are found by their text, so setLabel and setCallerName must be applied before
    // this search.
    for (const QLabel* l : labels) {
        if (l->text() == dialog.label())
            label = l;
        else if (l->text() == dialog.callerName())
            name = l;
    }
    QVERIFY(label && name);
    QVERIFY(label->geometry().bottom() <= name->geometry().top());
    QCOMPARE(label->geometry().center().x(), name->geometry().center().x());
    QVERIFY(name->alignment() & Qt::AlignHCenter);
    QVERIFY(name->geometry().bottom() < dialog.acceptButton()->geometry().top());
    QVERIFY(dialog.acceptButton()->geometry().right() < dialog.refuseButton()->geometry().left());
    QVERIFY(dialog.rect().contains(dialog.refuseButton()->geometry()));

    // A name longer than the line is cut short on screen but kept whole.
    const QByteArray longName(4096, 'W');
    dialog.setCallerName(longName);
    QCOMPARE(dialog.callerName(), QString::fromLatin1(longName));
    QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->width());
}

void IncomingCallDialogTest::answers_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<MainWindowState>("mainWindowState");
    QTest::addColumn<int>("result");
    QTest::addColumn<Qt::WindowStates>("mainWindowAfter");

    // finished() carries these QDialog result codes; the last column is the main-window state
    // expected afterwards, compared with the active flag masked off.
    const int accepted = QDialog::Accepted;
    const int refused = QDialog::Rejected;
    const Qt::WindowStates normal = Qt::WindowNoState;
    const Qt::WindowStates minimized = Qt::WindowMinimized;
    const Qt::WindowStates maximized = Qt::WindowMaximized;
    QTest::newRow("Enter accepts, normal window")
        << Answer::Enter << MainWindowState::Normal << accepted << normal;
    // Only accepting restores a minimised main window; refusing, Esc and the time-out leave it
    // minimised.
    QTest::newRow("Accept restores a minimised window")
        << Answer::ClickAccept << MainWindowState::Minimized << accepted << normal;
    QTest::newRow("Enter restores a minimised window")
        << Answer::Enter << MainWindowState::Minimized << accepted << normal;
    QTest::newRow("Accept leaves a maximised window")
        << Answer::ClickAccept << MainWindowState::Maximized << accepted << maximized;
    QTest::newRow("Accept restores a window minimised from maximised")
        << Answer::ClickAccept << MainWindowState::MinimizedFromMaximized << accepted << maximized;
    QTest::newRow("Refuse leaves a minimised window")
        << Answer::ClickRefuse << MainWindowState::Minimized << refused << minimized;
    QTest::newRow("Esc refuses") << Answer::Escape << MainWindowState::Minimized << refused
                                 << minimized;
    QTest::newRow("time-out refuses")
        << Answer::TimeOut << MainWindowState::Minimized << refused << minimized;
    QTest::newRow("time-out refuses, normal window")
        << Answer::TimeOut << MainWindowState::Normal << refused << normal;
}

void IncomingCallDialogTest::answers() {
    QFETCH(Answer, answer);
    QFETCH(MainWindowState, mainWindowState);
    QFETCH(int, result);
    QFETCH(Qt::WindowStates, mainWindowAfter);

    QMainWindow mainWindow;
    showMainWindow(mainWindow, mainWindowState);
    // Only time-out rows use a short timer; 60 seconds keeps the timer from deciding any other
    // row.
    const auto timeout = answer == Answer::TimeOut ? 200ms : 60s;
    CIncomingCallDialog dialog(&mainWindow, timeout);
    dialog.setLabel(CIncomingCallDialog::kCallLabel);
    dialog.setCallerName("Bob");
    QSignalSpy finished(&dialog, &QDialog::finished);
    QElapsedTimer open;
    open.start();
    dialog.open();
    // open() starts the timer, and after any answer it must be stopped, as checked below.
    QVERIFY(dialog.timeoutTimer()->isActive());

    switch (answer) {
    case Answer::Enter:
        QTest::keyClick(&dialog, Qt::Key_Return);
        break;
    case Answer::Escape:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
    case Answer::ClickAccept:
        QTest::mouseClick(dialog.acceptButton(), Qt::LeftButton);
        break;
    case Answer::ClickRefuse:
        QTest::mouseClick(dialog.refuseButton(), Qt::LeftButton);
        break;
    case Answer::TimeOut:
        QVERIFY(finished.wait(5000));
        // 10 ms of slack for a timer that fires slightly early.
        QVERIFY(open.elapsed() >= 200 - 10); // not before its time
        break;
    }
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.timeoutTimer()->isActive());
    // The comparison is about minimised or maximised, not focus, so WindowActive is masked off;
    // QTRY_COMPARE waits because the state change can arrive after the dialog closes.
    QTRY_COMPARE(mainWindow.windowState() & ~Qt::WindowActive, mainWindowAfter);
}

void IncomingCallDialogTest::askReturnsTheAnswer_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("time-out refuses") << false;
    QTest::newRow("Accept") << true;
}

// The way the main frame asks: a prompt of its own over the main window that answers once, with
// the user's answer or the time-out, and then goes away.
void IncomingCallDialogTest::askReturnsTheAnswer() {
    QFETCH(bool, accept);
    QMainWindow mainWindow;
    showMainWindow(mainWindow, MainWindowState::Normal);
    QList<bool> answers;
    // QPointer turns null when the dialog is deleted, which the last check waits for; when accept
    // is false, only the 100 ms time-out answers.
    QPointer<CIncomingCallDialog> dialog = CIncomingCallDialog::askIncomingCall(
        &mainWindow, "Cy", accept ? 60s : 100ms, [&](bool answer) { answers << answer; });
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->callerName(), QStringLiteral("Cy"));
    QCOMPARE(dialog->label(), QStringLiteral("Incoming call from:"));
    // The prompt is placed over the main window: its centre lies inside the main window's frame.
    QVERIFY(mainWindow.frameGeometry().contains(dialog->geometry().center()));
    if (accept)
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    QTRY_COMPARE(answers, QList<bool>{accept});
    QTRY_VERIFY(!dialog); // deleted once answered
}

// Two prompts at once: the older one can be answered while the newer one is still open, and
// each answer goes to its own call.
void IncomingCallDialogTest::promptsDoNotBlockEachOther() {
    QMainWindow mainWindow;
    showMainWindow(mainWindow, MainWindowState::Normal);
    QStringList answers;
    CIncomingCallDialog* older = CIncomingCallDialog::askIncomingCall(
        &mainWindow, "Older", 60s, [&](bool a) { answers << (a ? "Older yes" : "Older no"); });
    CIncomingCallDialog* newer = CIncomingCallDialog::askIncomingCall(
        &mainWindow, "Newer", 60s, [&](bool a) { answers << (a ? "Newer yes" : "Newer no"); });
    QVERIFY(older->isVisible() && newer->isVisible());
    // No modal widget is active, so neither prompt blocks clicks on the other.
    QVERIFY(!QApplication::activeModalWidget());
    QTest::mouseClick(older->acceptButton(), Qt::LeftButton);
    // Compared right after the click with no waiting, so the callback must already have run when
    // mouseClick returns.
    QCOMPARE(answers, QStringList{"Older yes"});
    QVERIFY(newer->isVisible());
    // Esc on the newer prompt refuses only its own call and leaves the older answer as it was.
    QTest::keyClick(newer, Qt::Key_Escape);
    QCOMPARE(answers, (QStringList{"Older yes", "Newer no"}));
}

// A full application is built, since these tests show real windows.
QTEST_MAIN(IncomingCallDialogTest)
#include "tst_incomingcalldialog.moc"
