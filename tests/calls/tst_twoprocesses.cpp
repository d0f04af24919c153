#include "KivProcess.h"
#include "KivWindows.h"

#include "app/CKivApp.h"
#include "chat/CKivView.h"
#include "frame/CMainFrame.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"
#include "sound/CSoundPlayer.h"
#include "widgets/CMessageBox.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Plays nothing, so the caller makes no sound during the test.
class SilentPlayer : public CSoundPlayer {
public:
    void play(const QString&) override {}
};

const QString kCalleeAddress = QStringLiteral("127.0.0.52");

QString remoteTitle(CKivApp& app) {
    const QList<CKivView*> views = ViewsOfKind(app, WindowKind::Remote);
    return views.isEmpty() ? QString() : views.last()->title();
}

} // namespace

// A copy of Kiv in this process calls the real program, started as a process of its own with
// its own address and settings folder, exactly as two computers would.
class TwoProcessesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Every message box in this process is answered Ok without being recorded.
        CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Ok; });

        // The callee's answering machine takes the call, so nobody has to answer a prompt there.
        const QString config = calleeFolder.filePath(QStringLiteral("config"));
        QDir().mkpath(config + QStringLiteral("/kiv"));
        {
            // Scoped so that this connection to the callee's settings is closed before the program
            // is started.
            CSettingsStore store(config + QStringLiteral("/kiv/settings.db"));
            CSettingsKey key(store);
            QVERIFY(key.Open(SettingsRoot::CurrentUser, kToolsKey, true));
            QVERIFY(key.WriteNumber(kValueAnsweringMachine, 1));
        }
        QVERIFY(QDir().mkpath(runtimeFolder()));
        QFile::setPermissions(runtimeFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        KivProcess::start(callee, KivProcess::environment(kCalleeAddress, config, runtimeFolder()),
                          {});
        QVERIFY(KivProcess::waitUntilServing(callee, runtimeFolder(), 20000));
        // A document socket alone does not show the callee is listening; this checks that port
        // 7001 at its address accepts a connection.
        QTcpSocket probe;
        probe.connectToHost(kCalleeAddress, 7001);
        QVERIFY(probe.waitForConnected(5000));
    }

    // Ended as a desktop session ends it: the callee leaves nothing behind.
    void cleanupTestCase() {
        QVERIFY(KivProcess::sendSignal(callee, SIGTERM));
        QVERIFY(callee.waitForFinished(20000));
        QCOMPARE(callee.exitStatus(), QProcess::NormalExit);
        QCOMPARE(callee.exitCode(), 0);
        QCOMPARE(KivProcess::documentSockets(runtimeFolder()), QStringList());
    }

    void answeringMachineTakesTheFirstCallAndRefusesTheNext() {
        QTemporaryDir folder;
        CSettingsStore store(folder.filePath(QStringLiteral("settings.db")));
        SilentPlayer player;
        CNetworkSettings network;
        network.bindAddress = QHostAddress(QStringLiteral("127.0.0.51"));
        CKivApp caller(store, player, network);
        QVERIFY(caller.InitInstance({}));
        caller.setConnectQuestion([](QString& address, QString& nickname) {
            address = kCalleeAddress;
            nickname = QStringLiteral("Far Away");
            return true;
        });

        caller.OnCommand(32773); // Remote Chat Window...
        // The callee is a separate process, so these waits get a longer timeout than QTRY's
        // default.
        QTRY_COMPARE_WITH_TIMEOUT(remoteTitle(caller),
                                  QStringLiteral("Kiv Server (127.0.0.52) - Connected"), 15000);

        // While the machine answers that call, a second one is refused.
        caller.OnCommand(32773);
        QTRY_COMPARE_WITH_TIMEOUT(remoteTitle(caller),
                                  QStringLiteral("Failed to connect to Far Away"), 15000);
        QCOMPARE(caller.mainFrame()->messageText(),
                 QStringLiteral("Remote user refused connection"));
    }

private:
    // Lives inside calleeFolder and is removed together with it.
    QString runtimeFolder() const { return calleeFolder.filePath(QStringLiteral("runtime")); }

    QTemporaryDir calleeFolder;
    // Started in initTestCase and ended in cleanupTestCase, so one callee serves the whole test
    // case.
    QProcess callee;
};

QTEST_MAIN(TwoProcessesTest)
#include "tst_twoprocesses.moc"
