/*
 * Drives the application object through start-up, window handling, commands and shutdown, one test
 * per behaviour. Each test builds its application on its own address, so listening on port 7001
 * never clashes between tests. It then calls InitInstance() and inspects the app, its main frame
 * and the settings store. Boxes never block: initTestCase() installs an answerer that records each
 * box's text into `boxes`, and init() empties the list before every test, so a test can compare
 * exactly which boxes appeared.
 */
#include "AnswerBoxes.h"
#include "KivCopy.h"
#include "app/CKivApp.h"
#include "base/KivMessages.h"
#include "chat/CKivView.h"
#include "frame/CMainFrame.h"
#include "net/CManagedSocket.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"
#include "style/CViewStyle.h"
#include "style/StyleProfile.h"
#include "widgets/CMessageBox.h"

#include "net/SocketEvents.h"
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Start-up and shutdown of the application object.
class KivAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Installed once for the whole run; forgetAllSettingsAsksFirst calls initTestCase() again
        // to restore it after swapping in its own answerer.
        AnswerBoxesWithOk(boxes);
    }
    // Runs before each test and each data row, so comparisons of `boxes` see only that row's
    // boxes.
    void init() { boxes.clear(); }

    void firstStartUsesDefaultsAndListens() {
        KivCopy kiv("127.0.0.61");
        QVERIFY(kiv.app->InitInstance({}));
        QVERIFY(kiv.app->autoTile());
        QVERIFY(kiv.app->tileHorizontal());
        QVERIFY(!kiv.app->answeringMachineOn());
        CSettingsKey scheme(kiv.store);
        // Opening without creation succeeds for the sound scheme key after a first start, while
        // the window key checked below still fails: start-up wrote one and not the other.
        QVERIFY(scheme.Open(SettingsRoot::CurrentUser, kSoundSchemeKey, false));

        QVERIFY(kiv.app->mainFrame()->isVisible());
        QVERIFY(kiv.app->localWindowOpen());
        QCOMPARE(kiv.app->windowCount(), 1);
        CKivView* local = kiv.app->localView();
        QVERIFY(local);
        QCOMPARE(local->kind(), WindowKind::Local);

        CSocketManager* sockets = kiv.app->socketManager();
        QVERIFY(sockets->IsOpen(kiv.app->listeningSocket()));
        QCOMPARE(sockets->socket(kiv.app->listeningSocket())->localPort(), quint16(7001));
        // The local address arrives asynchronously, so QTRY_ keeps the event loop running until it
        // is known, and the local window's title then follows it.
        QTRY_VERIFY(kiv.app->localAddressKnown());
        QCOMPARE(kiv.app->localAddressText(), QStringLiteral("127.0.0.61"));
        QTRY_COMPARE(local->title(), QStringLiteral("Local Broadcast Window (127.0.0.61)"));
        QVERIFY(boxes.isEmpty());
        // Arranging the windows stored nothing: the defaults it used are what absence means.
        QVERIFY(!scheme.Open(SettingsRoot::CurrentUser, kWindowKey, false));

        kiv.app->ExitInstance();
        QTcpServer again; // shutdown closed the listening socket
        // Binding the same address and port again succeeds only because ExitInstance() released
        // the listening socket.
        QVERIFY(again.listen(QHostAddress(QStringLiteral("127.0.0.61")), 7001));
    }

    void storedSettingsAreRead() {
        KivCopy kiv("127.0.0.62");
        CSettingsKey key(kiv.store);
        QVERIFY(key.Open(SettingsRoot::CurrentUser, kWindowKey, true));
        // Stored zeros for auto tile and horizontal tiling, and a one for the answering machine,
        // must override the defaults the first test sees.
        key.WriteNumber(kValueAutoTile, 0);
        key.WriteNumber(kValueTileHorizontal, 0);
        key.Close();
        QVERIFY(key.Open(SettingsRoot::CurrentUser, kToolsKey, true));
        key.WriteNumber(kValueAnsweringMachine, 1);
        key.Close();
        QVERIFY(kiv.app->InitInstance({}));
        QVERIFY(!kiv.app->autoTile());
        QVERIFY(!kiv.app->tileHorizontal());
        QVERIFY(kiv.app->answeringMachineOn());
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
        // Asked each time listening fails. With retry true, the first ask leaves the port taken,
        // and the second frees it and answers yes, so there are two asks and start-up succeeds.
        // With false, the first answer cancels, leaving one ask and a failed start.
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
        const QString path = kiv.folder.filePath(QStringLiteral("notes.kiv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The expectation below shows the CRLF turned into \n and the byte 0xE9 read as é.
        file.write("first line\r\nsecond \xe9");
        file.close();
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress(QStringLiteral("127.0.0.64")), 7001));
        int warned = 0;
        // The port is taken and the retry refused; with a file given, start-up still succeeds
        // after warning once, and no local window opens.
        kiv.app->setRetryQuestion([] { return false; });
        kiv.app->setNoCallsWarning([&] { ++warned; });
        QVERIFY(kiv.app->InitInstance({path}));
        QCOMPARE(warned, 1);
        QVERIFY(!kiv.app->localWindowOpen());
        QCOMPARE(kiv.app->windowCount(), 1);
        CKivView* document = kiv.app->lastCreatedView();
        QCOMPARE(document->kind(), WindowKind::Document);
        QCOMPARE(document->title(), QStringLiteral("notes.kiv"));
        QCOMPARE(document->toPlainText(), QStringLiteral("first line\nsecond \u00e9"));
        // kNoSocket stands for no listening socket at all.
        QCOMPARE(kiv.app->listeningSocket(), kNoSocket);
        QTRY_COMPARE(kiv.app->socketManager()->socketCount(), 0); // the probe has finished
    }

    void windowsEnterAndLeaveTheTable() {
        KivCopy kiv("127.0.0.65");
        QVERIFY(kiv.app->InitInstance({}));
        CKivView* first = kiv.app->NewDocument();
        CKivView* second = kiv.app->NewDocument();
        QCOMPARE(first->kind(), WindowKind::Document); // the kind goes back to Document
        QCOMPARE(first->title(), QStringLiteral("Kiv1"));
        QCOMPARE(second->title(), QStringLiteral("Kiv2"));
        QCOMPARE(kiv.app->windowCount(), 3);
        QCOMPARE(kiv.app->windowSlotOf(second), 3);
        QCOMPARE(kiv.app->lastCreatedView(), second);
        // Closing is asynchronous, hence the polling; -1 below closes windows of every kind, the
        // local one included.
        kiv.app->CloseWindowsOfKind(int(WindowKind::Document));
        QTRY_COMPARE(kiv.app->windowCount(), 1);
        QVERIFY(kiv.app->localWindowOpen());
        kiv.app->CloseWindowsOfKind(-1);
        QTRY_COMPARE(kiv.app->windowCount(), 0);
        QVERIFY(!kiv.app->localWindowOpen());
        QCOMPARE(kiv.app->localView(), nullptr);
    }

    void titlesFollowTheCall_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("after");
        // Each row gives a title, the form number posted with KIV_KM_SETTITLE, and the title
        // expected after it. Form 9 leaves the title as it was.
        QTest::newRow("call failed")
            << "Trying to connect to Bob..." << 1 << "Failed to connect to Bob";
        QTest::newRow("connection ended")
            << "Bob (10.0.0.2) - Connected" << 1 << "Bob (10.0.0.2) - Not Connected";
        QTest::newRow("lookup finished")
            << "whois example.org" << 4 << "whois example.org - Finished";
        QTest::newRow("lookup failed") << "finger bob@host" << 5 << "finger bob@host - Failed";
        QTest::newRow("unknown form") << "Bob" << 9 << "Bob";
        QTest::newRow("local address") << "Local Broadcast Window (IP Unavailable)" << 2
                                       << "Local Broadcast Window (127.0.0.66)";
    }
    void titlesFollowTheCall() {
        QFETCH(QString, before);
        QFETCH(int, form);
        QFETCH(QString, after);
        KivCopy kiv("127.0.0.66");
        QVERIFY(kiv.app->InitInstance({}));
        // Waits for the address so that the local-address row can expect it in place of "IP
        // Unavailable".
        QTRY_VERIFY(kiv.app->localAddressKnown());
        CKivView* view = kiv.app->NewDocument();
        view->kivDocument().setTitle(before);
        // Posted rather than sent, so QTRY_COMPARE must let the event loop deliver it.
        PostRegisteredMessage(view, KIV_KM_SETTITLE, 0, form);
        QTRY_COMPARE(view->title(), after);
        QCOMPARE(view->parentWidget()->windowTitle(), after); // the child frame shows it
    }

    void menusFollowTheChildWindows() {
        KivCopy kiv("127.0.0.67");
        QVERIFY(kiv.app->InitInstance({}));
        CMainFrame* frame = kiv.app->mainFrame();
        auto menuTitles = [frame] {
            QStringList titles;
            for (QAction* a : frame->menuBar()->actions())
                titles.append(a->text());
            return titles;
        };
        // With a child window open the frame shows six menus; with none, Edit and Window
        // disappear.
        QCOMPARE(menuTitles(),
                 (QStringList{"&File", "&Edit", "&Options", "&View", "&Window", "&Help"}));
        kiv.app->CloseWindowsOfKind(-1);
        QTRY_COMPARE(menuTitles(), (QStringList{"&File", "&Options", "&View", "&Help"}));
    }

    void autoTileAndTilingDirectionAreSaved() {
        KivCopy kiv("127.0.0.68");
        QVERIFY(kiv.app->InitInstance({}));
        kiv.app->NewDocument();
        kiv.app->OnCommand(57652); // Tile Vertical
        QVERIFY(!kiv.app->tileHorizontal());
        const QList<QMdiSubWindow*> children = kiv.app->mainFrame()->mdiArea()->subWindowList();
        QCOMPARE(children.size(), 2);
        // Vertical tiling puts the two children side by side: the same top, with the first ending
        // left of the second.
        QCOMPARE(children[0]->geometry().top(), children[1]->geometry().top());
        QVERIFY(children[0]->geometry().right() < children[1]->geometry().left());
        children[1]->showMinimized();
        kiv.app->OnCommand(57649); // Arrange Icons: the minimised window sits at the bottom left
        // A QRect's bottom is inclusive, hence the viewport height minus 1.
        QCOMPARE(children[1]->geometry().bottomLeft(),
                 QPoint(0, kiv.app->mainFrame()->mdiArea()->viewport()->height() - 1));
        kiv.app->OnCommand(32775); // Auto Tile off
        QVERIFY(!kiv.app->autoTile());
        CSettingsKey key(kiv.store);
        QVERIFY(key.Open(SettingsRoot::CurrentUser, kWindowKey, false));
        // A default of 7 cannot be a stored 0 or 1, so reading 0 shows the value was written.
        QCOMPARE(key.ReadNumber(kValueTileHorizontal, 7), 0);
        QCOMPARE(key.ReadNumber(kValueAutoTile, 7), 0);
    }

    void socketErrorsAreShown() {
        KivCopy kiv("127.0.0.69");
        QVERIFY(kiv.app->InitInstance({}));
        // The posted error code and socket number must both appear in the box's text.
        PostRegisteredMessage(kiv.app->mainFrame(), ORV_SM_ERROR, 10054, 12);
        QTRY_COMPARE(boxes, QStringList{QStringLiteral("Winsock Error 10054 on socket 12")});
    }

    // Every new window takes the stored style of its kind before it is first painted.
    void newWindowsTakeTheirStoredStyle() {
        KivCopy kiv("127.0.0.75");
        StyleProfile local = StyleProfile::defaults(StyleProfilePart::Local);
        local.textColor = {0, 0, 255};
        QVERIFY(SaveStyleProfile(kiv.store, StyleProfilePart::Local, local));
        StyleProfile document = StyleProfile::defaults(StyleProfilePart::Document);
        document.backgroundColor = {255, 0, 0};
        // Checked through CViewStyle::tabStopDistance for the view's font, not as a raw pixel
        // count.
        document.tabStops = 64;
        QVERIFY(SaveStyleProfile(kiv.store, StyleProfilePart::Document, document));
        QVERIFY(kiv.app->InitInstance({}));

        const QPalette localColors = kiv.app->localView()->palette();
        QCOMPARE(localColors.color(QPalette::Text), QColor(0, 0, 255));
        // Only the changed colour comes from the stored profile; the local window keeps a white
        // base, and the document keeps black text below.
        QCOMPARE(localColors.color(QPalette::Base), QColor(255, 255, 255));
        CKivView* view = kiv.app->NewDocument();
        QCOMPARE(view->palette().color(QPalette::Base), QColor(255, 0, 0));
        QCOMPARE(view->palette().color(QPalette::Text), QColor(0, 0, 0));
        QCOMPARE(view->tabStopDistance(), qreal(CViewStyle::tabStopDistance(64, view->font())));
    }

    void placementIsSavedAndRestored() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("settings.db"));
        // Each read opens a separate store object on the same path; -999 marks a value that is
        // absent.
        auto readNumber = [&path](const QString& name) {
            CSettingsStore store(path);
            CSettingsKey key(store);
            key.Open(SettingsRoot::CurrentUser, kWindowKey, false);
            return key.ReadNumber(name, -999);
        };
        {
            CSettingsStore store(path);
            RecordingPlayer player;
            CNetworkSettings network;
            network.bindAddress = QHostAddress(QStringLiteral("127.0.0.70"));
            CKivApp app(store, player, network);
            QVERIFY(app.InitInstance({}));
            CMainFrame* frame = app.mainFrame();
            frame->setGeometry(90, 100, 640, 480); // before the first activation: not saved
            QCOMPARE(readNumber(kValueX1), -999);
            QApplication::setActiveWindow(frame);
            QTRY_VERIFY(frame->isActiveWindow());
            frame->setGeometry(100, 120, 640, 480);
            // Stored as the frame's left, top, right and bottom, right and bottom exclusive.
            const QRect outer = frame->frameGeometry();
            // Saving follows the move asynchronously, so only this first read polls and the others
            // are read at once.
            QTRY_COMPARE(readNumber(kValueX2), outer.right() + 1);
            QCOMPARE(readNumber(kValueX1), outer.left());
            QCOMPARE(readNumber(kValueY1), outer.top());
            QCOMPARE(readNumber(kValueY2), outer.bottom() + 1);
            QCOMPARE(readNumber(kValueMaximized), 0);
            frame->showMaximized();
            // Maximising records the flag and a maximised rectangle, while the normal rectangle
            // stays unchanged.
            QTRY_COMPARE(readNumber(kValueMaximized), 1);
            QVERIFY(readNumber(kValueMaxX2) != -999);
            QCOMPARE(readNumber(kValueX1), outer.left()); // the normal rectangle stays
        }
        // A second app on the same store must restore what the first left behind.
        CSettingsStore store(path);
        RecordingPlayer player;
        CNetworkSettings network;
        network.bindAddress = QHostAddress(QStringLiteral("127.0.0.70"));
        CKivApp app(store, player, network);
        QVERIFY(app.InitInstance({}));
        // The maximised state appears only after activation, hence the polling.
        QApplication::setActiveWindow(app.mainFrame());
        QTRY_VERIFY(app.mainFrame()->isMaximized()); // back as it was left
        QCOMPARE(app.mainFrame()->normalGeometry(), QRect(100, 120, 640, 480));
        const int normalLeft = readNumber(kValueX1);
        app.mainFrame()->showMinimized();
        QTRY_COMPARE(readNumber(kValueMaximized), 0);
        QCOMPARE(readNumber(kValueX1), normalLeft); // minimised writes no rectangle
    }

    void openTextFile_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("opens");
        // 0xFFFFF bytes is the largest size that opens; one more byte, 0x100000, is refused with a
        // box.
        QTest::newRow("largest that opens") << 0xFFFFF << true;
        QTest::newRow("one byte too many") << 0x100000 << false;
    }
    void openTextFile() {
        QFETCH(int, size);
        QFETCH(bool, opens);
        KivCopy kiv("127.0.0.71");
        QVERIFY(kiv.app->InitInstance({}));
        const QString path = kiv.folder.filePath(QStringLiteral("big.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'k'));
        file.close();
        // Replaces the file dialog, so the command opens `path` directly.
        kiv.app->setOpenFileQuestion([path] { return path; });
        kiv.app->OnCommand(57601); // Open Text File...
        QCOMPARE(kiv.app->windowCount(), opens ? 2 : 1);
        QCOMPARE(boxes, opens ? QStringList() : QStringList{"The file is too large to open."});
        if (!opens)
            return;
        QCOMPARE(kiv.app->lastCreatedView()->kind(), WindowKind::Document);
        // Each 'k' byte becomes one character, so the text length equals the file size.
        QCOMPARE(kiv.app->lastCreatedView()->toPlainText().size(), size);
        QCOMPARE(kiv.app->lastCreatedView()->title(), QStringLiteral("big.txt"));
        // It is now the first recent file, and the File menu offers it.
        kiv.app->mainFrame()->updateCommandStates();
        QAction* first = kiv.app->mainFrame()->action(57616);
        QVERIFY(first->isVisible() && first->isEnabled());
        // The first entry carries the &1 prefix, and the next entry stays hidden while only one
        // file is recent.
        QVERIFY(first->text().startsWith(QLatin1String("&1 ")));
        QVERIFY(!kiv.app->mainFrame()->action(57617)->isVisible());
    }

    void copyLocalIpWaitsForTheAddress() {
        KivCopy kiv("127.0.0.72");
        QVERIFY(kiv.app->InitInstance({}));
        QAction* copyIp = kiv.app->mainFrame()->action(32803);
        QVERIFY(!copyIp->isEnabled()); // the lookup has not answered yet
        // Polls until the address lookup answers and the action becomes enabled.
        QTRY_VERIFY(copyIp->isEnabled());
        kiv.app->OnCommand(32803);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.72"));
    }

    void answeringMachineTogglesAndIsSaved() {
        KivCopy kiv("127.0.0.73");
        QVERIFY(kiv.app->InitInstance({}));
        // A toggle: the first command turns the machine on and stores 1, and the second turns it
        // off and stores 0.
        kiv.app->OnCommand(32811);
        kiv.app->mainFrame()->updateCommandStates();
        QVERIFY(kiv.app->answeringMachineOn());
        QVERIFY(kiv.app->mainFrame()->action(32811)->isChecked());
        CSettingsKey key(kiv.store);
        QVERIFY(key.Open(SettingsRoot::CurrentUser, kToolsKey, false));
        // Each read's default is the opposite of the expected value, so an absent entry fails the
        // comparison.
        QCOMPARE(key.ReadNumber(kValueAnsweringMachine, 0), 1);
        key.Close();
        kiv.app->OnCommand(32811);
        QVERIFY(!kiv.app->answeringMachineOn());
        QVERIFY(key.Open(SettingsRoot::CurrentUser, kToolsKey, false));
        QCOMPARE(key.ReadNumber(kValueAnsweringMachine, 1), 0);
    }

    void forgetAllSettingsAsksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No touches nothing") << false;
        QTest::newRow("Yes erases") << true;
    }
    void forgetAllSettingsAsksFirst() {
        QFETCH(bool, yes);
        KivCopy kiv("127.0.0.74");
        QVERIFY(kiv.app->InitInstance({}));
        kiv.app->OnCommand(57652); // writes the tiling direction
        QString caption;
        // Records the caption and answers Yes or No according to the row, in place of the
        // recording answerer for this one command.
        CMessageBox::SetAnswerer([&](const CMessageBox::Request& request) {
            caption = request.caption;
            return yes ? QMessageBox::Yes : QMessageBox::No;
        });
        kiv.app->OnCommand(32806);
        initTestCase(); // back to the recording answerer
        QCOMPARE(caption, QStringLiteral("Forget Settings"));
        CSettingsKey key(kiv.store);
        // Yes removes both keys so that neither opens without creation; No leaves both in place.
        QCOMPARE(key.Open(SettingsRoot::CurrentUser, kWindowKey, false), !yes);
        key.Close();
        QCOMPARE(key.Open(SettingsRoot::CurrentUser, kSoundSchemeKey, false), !yes);
        QVERIFY(!kiv.app->tileHorizontal()); // the running program keeps what it has
    }

private:
    // Texts of the boxes shown, filled by the answerer that initTestCase() installs.
    QStringList boxes;
};

QTEST_MAIN(KivAppTest)
#include "tst_kivapp.moc"
