/*
 * Runs two in-process copies of CKivApp that call each other over real listening sockets, each
 * copy with its own temporary settings store, recording sound player and loopback bind address.
 * Copy::start runs InitInstance, then swaps the incoming-call prompt for a lambda that logs the
 * caller's name and answers with acceptCalls. Copy::call sets the connect question's answers, then
 * issues the menu command a user would pick. Every outcome arrives through the event loop, so the
 * tests wait on window titles with QTRY. Message boxes are answered Ok by AnswerBoxesWithOk, which
 * collects their texts in boxes.
 */
#include "AnswerBoxes.h"
#include "KivCopy.h"
#include "app/CKivApp.h"
#include "chat/CKivView.h"
#include "frame/CMainFrame.h"
#include "net/CManagedSocket.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"
#include "sound/CSoundPlayer.h"
#include "widgets/CMessageBox.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One complete copy of Kiv: its own settings, its own address, its own windows.
struct Copy {
    QTemporaryDir folder;
    // Members are built in declaration order, so folder exists before the store opens its file
    // inside it.
    CSettingsStore store{folder.filePath(QStringLiteral("settings.db"))};
    RecordingPlayer player;
    // Declared after store and player, so the app is destroyed before either of them.
    std::unique_ptr<CKivApp> app;
    QList<QByteArray> prompts;
    bool acceptCalls = true;

    Copy(const char* address, const QByteArray& userName,
         std::chrono::milliseconds promptTimeout = std::chrono::seconds(120)) {
        // With no name written, the app falls back to its default; the refused-call test expects
        // the callee to be prompted with "Kiv Client".
        if (!userName.isNull()) {
            CSettingsKey key(store);
            key.Open(SettingsRoot::CurrentUser, kUserKey, true);
            key.WriteText(kValueLocalUserName, userName);
        }
        CNetworkSettings network;
        network.bindAddress = QHostAddress(QString::fromLatin1(address));
        KivDurations durations;
        // promptTimeout defaults to 120 s; unansweredPromptRefusesByItself passes 300 ms so that
        // its unanswered prompt expires quickly.
        durations.tagWait = std::chrono::seconds(2);
        durations.promptTimeout = promptTimeout;
        app = std::make_unique<CKivApp>(store, player, network, durations);
    }

    bool start() {
        if (!app->InitInstance({}))
            return false;
        // Installed only after InitInstance succeeds; it reads acceptCalls when each prompt
        // arrives, so a test may change it at any point before that call.
        app->mainFrame()->setIncomingCallQuestion([this](const QByteArray& caller) {
            prompts.append(caller);
            return acceptCalls;
        });
        return true;
    }

    void call(const QString& address, const QString& nickname) {
        // Captured by copy, because the question is asked after call() has returned.
        app->setConnectQuestion([=](QString& a, QString& n) {
            a = address;
            n = nickname;
            return true;
        });
        app->OnCommand(32773); // Remote Chat Window...
    }

    QList<CKivView*> remoteViews() const { return ViewsOfKind(*app, WindowKind::Remote); }

    QString remoteTitle() const {
        const QList<CKivView*> views = remoteViews();
        // The newest Remote window is the one a test cares about; an empty title means there is
        // none.
        return views.isEmpty() ? QString() : views.last()->title();
    }
};

} // namespace

// Two copies of Kiv on one machine call each other through their real listening sockets.
class TwoCopiesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Qt's test mode steers standard locations away from the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        AnswerBoxesWithOk(boxes);
    }
    void init() { boxes.clear(); }

    void acceptedCallOpensAWindowOnEachSide() {
        Copy ann("127.0.0.42", "Ann");
        Copy bob("127.0.0.43", "Bob");
        QVERIFY(ann.start() && bob.start());
        ann.call(QStringLiteral("127.0.0.43"), QStringLiteral("Bobby"));
        QCOMPARE(ann.remoteTitle(), QStringLiteral("Trying to connect to Bobby..."));

        // The prompt, and then both titles, only change once the event loop has carried the call
        // across.
        QTRY_COMPARE(bob.prompts, QList<QByteArray>{"Ann"});
        QTRY_COMPARE(bob.remoteTitle(), QStringLiteral("Ann (127.0.0.42) - Connected"));
        QTRY_COMPARE(ann.remoteTitle(), QStringLiteral("Bob (127.0.0.43) - Connected"));
        QVERIFY(boxes.isEmpty());

        // Each side's connection is a broadcast member owned by its Remote window.
        for (Copy* copy : {&ann, &bob}) {
            CKivView* view = copy->remoteViews().last();
            CManagedSocket* s = copy->app->socketManager()->socket(view->connection());
            QVERIFY(s);
            QVERIFY(s->broadcastMember());
            QCOMPARE(s->eventWindow(), view);
            QCOMPARE(s->callState(), 4);
        }

        // Bob closes his window: Ann hears the close and her title says so.
        bob.remoteViews().last()->parentWidget()->close();
        QTRY_COMPARE(ann.remoteTitle(), QStringLiteral("Bob (127.0.0.43) - Not Connected"));
    }

    void refusedCallFailsOnTheCallersSide() {
        Copy ann("127.0.0.44", QByteArray());
        Copy bob("127.0.0.45", QByteArray());
        bob.acceptCalls = false;
        QVERIFY(ann.start() && bob.start());
        ann.call(QStringLiteral("127.0.0.45"), QStringLiteral("Bob"));
        QTRY_COMPARE(ann.remoteTitle(), QStringLiteral("Failed to connect to Bob"));
        // A caller without a stored user name introduces itself by the default name.
        QCOMPARE(bob.prompts, QList<QByteArray>{"Kiv Client"}); // the caller's default name
        QCOMPARE(ann.app->mainFrame()->messageText(),
                 QStringLiteral("Remote user refused connection"));
        QVERIFY(bob.remoteViews().isEmpty());
    }

    void unansweredPromptRefusesByItself() {
        Copy ann("127.0.0.48", "Ann");
        Copy bob("127.0.0.49", "Bob", std::chrono::milliseconds(300));
        QVERIFY(ann.start() && bob.start());
        // An empty function brings back the real prompt; nobody answers it, so bob's 300 ms
        // timeout refuses the call.
        bob.app->mainFrame()->setIncomingCallQuestion({}); // the real prompt, left unanswered
        ann.call(QStringLiteral("127.0.0.49"), QStringLiteral("Bob"));
        QTRY_COMPARE(ann.remoteTitle(), QStringLiteral("Failed to connect to Bob"));
        QVERIFY(bob.remoteViews().isEmpty());
    }

    void callThatCannotBePlacedSaysSo() {
        Copy ann("127.0.0.50", "Ann");
        QVERIFY(ann.start());
        // An empty address makes placing the call fail, which must produce exactly one box.
        ann.call(QString(), QStringLiteral("Nobody")); // no address at all
        QTRY_COMPARE(ann.remoteTitle(), QStringLiteral("Failed to connect to Nobody"));
        QTRY_COMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().startsWith(QLatin1String("Winsock Error 10022 on socket ")));
    }

    void unreachableCalleeFails() {
        Copy ann("127.0.0.46", "Ann");
        QVERIFY(ann.start());
        // Without a nickname, both titles show the address instead.
        ann.call(QStringLiteral("127.0.0.47"), QString()); // nobody listens there
        QCOMPARE(ann.remoteTitle(), QStringLiteral("Trying to connect to 127.0.0.47..."));
        QTRY_COMPARE(ann.remoteTitle(), QStringLiteral("Failed to connect to 127.0.0.47"));
    }

private:
    // Filled with every message box text by AnswerBoxesWithOk and emptied before each test.
    QStringList boxes;
};

QTEST_MAIN(TwoCopiesTest)
#include "tst_twocopies.moc"
