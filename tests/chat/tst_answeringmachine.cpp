// The answering machine end to end: two whole copies of Kiv on their own loopback addresses,
// the callee's machine switched on, its time limit short.

#include "AnswerBoxes.h"
#include "KivCopy.h"
#include "base/CommandIds.h"
#include "chat/CKivView.h"
#include "chat/CRemoteChat.h"
#include "frame/CMainFrame.h"
#include "net/CManagedSocket.h"
#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

struct Copy {
    std::unique_ptr<KivCopy> kiv;
    QList<QByteArray> prompts;

    Copy(const char* address, const QByteArray& userName, std::chrono::milliseconds machine) {
        KivDurations durations;
        durations.splash = 1ms;
        durations.tagWait = 2s;
        durations.answeringMachine = machine;
        kiv = std::make_unique<KivCopy>(address, durations);
        if (!userName.isNull()) {
            CSettingsKey key(kiv->store);
            key.Open(SettingsRoot::CurrentUser, kUserKey, true);
            key.WriteText(kValueLocalUserName, userName);
        }
    }
    CKivApp& app() { return *kiv->app; }
    bool start() {
        if (!app().InitInstance({}))
            return false;
        app().mainFrame()->setIncomingCallQuestion([this](const QByteArray& caller) {
            prompts.append(caller);
            return true;
        });
        return true;
    }
    void call(const char* address) {
        app().setConnectQuestion([address](QString& a, QString& n) {
            a = QString::fromLatin1(address);
            n = QStringLiteral("Machine");
            return true;
        });
        app().OnCommand(Command::RemoteChatWindow);
    }
    QList<CKivView*> remoteViews() const { return ViewsOfKind(*kiv->app, WindowKind::Remote); }
    QByteArray mirrorOf(CKivView* view) const { return view->remoteChat()->mirror().text().text(); }
};

const QRegularExpression kStamp(QStringLiteral(
    "^Connection requested on (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [A-Z][a-z][a-z] \\d\\d, \\d{4}  "
    "\\d{1,2}:\\d\\d (AM|PM)\\r\\n\\r\\n"));

QByteArray responseAfter(const QByteArray& header, const QByteArray& name) {
    return header + "This is an automated response.  " + name + " is currently unavailable.  " +
           "You have 5 minutes to type a message before this " +
           "connection is automatically closed.\r\n\r\n";
}

} // namespace

class AnsweringMachineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        AnswerBoxesWithOk(boxes);
    }
    void init() { boxes.clear(); }

    // The caller reads the automated response, types a message and is cut off when the time is
    // up; the callee finds the message headed by the time of the call, and its Local Broadcast
    // Window empty for the next caller.
    void answersAndKeepsTheMessage_data() {
        QTest::addColumn<QByteArray>("userName");
        QTest::addColumn<QByteArray>("named");
        QTest::newRow("with a name") << QByteArray("Ann") << QByteArray("Ann");
        QTest::newRow("without a name") << QByteArray() << QByteArray("The party you are calling");
    }
    void answersAndKeepsTheMessage() {
        QFETCH(QByteArray, userName);
        QFETCH(QByteArray, named);
        Copy ann("127.0.0.151", userName, 1500ms);
        Copy bob("127.0.0.152", "Bob", 300s);
        QVERIFY(ann.start() && bob.start());
        ann.app().OnCommand(Command::AnsweringMachine);
        QVERIFY(ann.app().answeringMachineOn());

        bob.call("127.0.0.151");
        QTRY_COMPARE(ann.remoteViews().size(), 1);
        CKivView* served = ann.remoteViews().first();
        QVERIFY(ann.prompts.isEmpty());
        QVERIFY(served->answerTimerActive());
        const QByteArray header = ann.app().answerHeader();
        QVERIFY2(kStamp.match(QString::fromLatin1(header)).hasMatch(), header.constData());
        const QByteArray response = responseAfter(header, named);

        QTRY_COMPARE(bob.remoteViews().size(), 1);
        CKivView* caller = bob.remoteViews().first();
        QTRY_COMPARE(bob.mirrorOf(caller), response);
        QCOMPARE(caller->toPlainText(),
                 QString::fromLatin1(response).replace(QLatin1String("\r\n"), QLatin1String("\n")));

        QTRY_VERIFY(bob.app().socketManager()->socket(caller->connection())->broadcastMember());
        bob.app().localView()->insertAtEnd("call me");
        QTRY_COMPARE(ann.mirrorOf(served), QByteArray("call me"));

        // Time is up: the call ends on both sides.
        QTRY_VERIFY(served->title().endsWith(QLatin1String("Not Connected")));
        QTRY_VERIFY(caller->title().endsWith(QLatin1String("Not Connected")));
        QCOMPARE(ann.mirrorOf(served), header + "call me");
        QVERIFY(ann.app().localView()->toPlainText().isEmpty());
        QVERIFY(!ann.app().answeringMachineBusy());
        QCOMPARE(ann.app().answeringView(), nullptr);
        QVERIFY(!served->answerTimerActive());
        QVERIFY(boxes.isEmpty());
    }

    // While the machine takes one call, a second caller is refused without a prompt; switched
    // off meanwhile, it leaves the call open without a limit and the Local window as it is.
    void busyRefusesAndSwitchingOffKeepsTheCall() {
        Copy ann("127.0.0.153", "Ann", 1500ms);
        Copy bob("127.0.0.154", "Bob", 300s);
        Copy cy("127.0.0.155", "Cy", 300s);
        QVERIFY(ann.start() && bob.start() && cy.start());
        ann.app().OnCommand(Command::AnsweringMachine);
        bob.call("127.0.0.153");
        QTRY_COMPARE(ann.remoteViews().size(), 1);
        CKivView* served = ann.remoteViews().first();

        cy.call("127.0.0.153");
        QTRY_COMPARE(cy.remoteViews().first()->title(),
                     QStringLiteral("Failed to connect to Machine"));
        QVERIFY(ann.prompts.isEmpty());
        QCOMPARE(ann.remoteViews().size(), 1);

        const QString localBefore = ann.app().localView()->toPlainText();
        QVERIFY(!localBefore.isEmpty());
        ann.app().OnCommand(Command::AnsweringMachine); // off
        QTRY_VERIFY(!served->answerTimerActive());
        QVERIFY(!ann.app().answeringMachineBusy());
        // No limit is left: the call stays open.
        QVERIFY(served->title().endsWith(QLatin1String("- Connected")));
        QVERIFY(ann.app().socketManager()->IsOpen(served->connection()));
        QCOMPARE(ann.app().localView()->toPlainText(), localBefore);
    }

    // The user closes the window the machine serves: the machine takes the next call again.
    void closingTheServedWindowFreesTheMachine() {
        Copy ann("127.0.0.156", "Ann", 300s);
        Copy bob("127.0.0.157", "Bob", 300s);
        QVERIFY(ann.start() && bob.start());
        ann.app().OnCommand(Command::AnsweringMachine);
        bob.call("127.0.0.156");
        QTRY_COMPARE(ann.remoteViews().size(), 1);
        QVERIFY(ann.app().answeringMachineBusy());
        ann.remoteViews().first()->parentWidget()->close();
        QTRY_VERIFY(!ann.app().answeringMachineBusy()); // once the window is gone
        QCOMPARE(ann.app().answeringView(), nullptr);

        bob.call("127.0.0.156");
        QTRY_COMPARE(ann.remoteViews().size(), 1);
        QVERIFY(ann.remoteViews().first()->answerTimerActive());
        QVERIFY(ann.prompts.isEmpty());
    }

private:
    QStringList boxes;
};

QTEST_MAIN(AnsweringMachineTest)
#include "tst_answeringmachine.moc"
