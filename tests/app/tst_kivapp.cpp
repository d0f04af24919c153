#include "app/CKivApp.h"
#include "app/CSoundPlayer.h"
#include "net/CManagedSocket.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"

#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

class SilentPlayer : public CSoundPlayer {
public:
    void play(const QString&) override {}
};

// Each test runs a copy of Kiv on its own loopback address with its own settings file.
struct KivCopy {
    QTemporaryDir folder;
    CSettingsStore store{folder.filePath(QStringLiteral("settings.db"))};
    SilentPlayer player;
    CNetworkSettings network;
    std::unique_ptr<CKivApp> app;

    explicit KivCopy(const char* address) {
        network.bindAddress = QHostAddress(QString::fromLatin1(address));
        app = std::make_unique<CKivApp>(store, player, network);
    }
};

} // namespace

// Start-up and shutdown of the application object.
class KivAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void firstStartUsesDefaultsAndListens() {
        KivCopy kiv("127.0.0.61");
        QVERIFY(kiv.app->InitInstance({}));
        QVERIFY(kiv.app->autoTile);
        QVERIFY(kiv.app->tileHorizontal);
        QVERIFY(!kiv.app->answeringMachineOn);
        CSettingsKey scheme(kiv.store);
        QVERIFY(scheme.Open(SettingsRoot::CurrentUser, kSoundSchemeKey, false));

        CSocketManager* sockets = kiv.app->socketManager();
        QVERIFY(sockets->IsOpen(kiv.app->listeningSocket()));
        QCOMPARE(sockets->socket(kiv.app->listeningSocket())->localPort(), quint16(7001));
        QTRY_VERIFY(kiv.app->localAddressKnown);
        QCOMPARE(kiv.app->localAddressText, QStringLiteral("127.0.0.61"));

        kiv.app->ExitInstance();
        QTcpServer again; // shutdown closed the listening socket
        QVERIFY(again.listen(QHostAddress(QStringLiteral("127.0.0.61")), 7001));
    }

    void storedSettingsAreRead() {
        KivCopy kiv("127.0.0.62");
        CSettingsKey key(kiv.store);
        QVERIFY(key.Open(SettingsRoot::CurrentUser, kWindowKey, true));
        key.WriteNumber(kValueAutoTile, 0);
        key.WriteNumber(kValueTileHorizontal, 0);
        key.Close();
        QVERIFY(key.Open(SettingsRoot::CurrentUser, kToolsKey, true));
        key.WriteNumber(kValueAnsweringMachine, 1);
        key.Close();
        QVERIFY(kiv.app->InitInstance({}));
        QVERIFY(!kiv.app->autoTile);
        QVERIFY(!kiv.app->tileHorizontal);
        QVERIFY(kiv.app->answeringMachineOn);
    }

    void portTakenAsksUntilFreeOrCancelled_data() {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retry after the port is freed") << true;
        QTest::newRow("cancel ends the program") << false;
    }
    void portTakenAsksUntilFreeOrCancelled() {
        QFETCH(bool, retry);
        KivCopy kiv("127.0.0.63");
        auto squatter = std::make_unique<QTcpServer>();
        QVERIFY(squatter->listen(QHostAddress(QStringLiteral("127.0.0.63")), 7001));
        int asked = 0;
        kiv.app->setRetryQuestion([&] {
            ++asked;
            if (asked == 2)
                squatter.reset(); // the other program lets go of the port
            return retry;
        });
        QCOMPARE(kiv.app->InitInstance({}), retry);
        QCOMPARE(asked, retry ? 2 : 1);
    }

    void startedWithAFileOnlyWarnsAndLooksUpNothing() {
        KivCopy kiv("127.0.0.64");
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress(QStringLiteral("127.0.0.64")), 7001));
        int warned = 0;
        kiv.app->setRetryQuestion([] { return false; });
        kiv.app->setNoCallsWarning([&] { ++warned; });
        QVERIFY(kiv.app->InitInstance({QStringLiteral("notes.kiv")}));
        QCOMPARE(warned, 1);
        QCOMPARE(kiv.app->listeningSocket(), kNoSocket);
        QCOMPARE(kiv.app->socketManager()->socketCount(), 1); // only the probe listener
    }
};

QTEST_MAIN(KivAppTest)
#include "tst_kivapp.moc"
