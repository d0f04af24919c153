// File transfer as a user meets it: two whole copies of Kiv on loopback, a chat call between
// them, Send... in the caller's Remote Chat Window, the incoming file prompt on the other side,
// and the file in the receiver's download folder, with a transfer window on each side.

#include "AnswerBoxes.h"
#include "KivCopy.h"
#include "base/CommandIds.h"
#include "chat/CKivView.h"
#include "chat/CRemoteChat.h"
#include "frame/CMainFrame.h"
#include "transfer/CFileTransfer.h"
#include "transfer/CTransferStatusDialog.h"
#include "transfer/CTransferWindow.h"
#include "transfer/DownloadFolder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

struct Copy {
    std::unique_ptr<KivCopy> kiv;
    QTemporaryDir downloads;
    QList<QByteArray> filePrompts;
    bool acceptFiles = true;

    explicit Copy(const char* address) {
        KivDurations durations;
        durations.splash = 1ms;
        durations.tagWait = 5s;
        kiv = std::make_unique<KivCopy>(address, durations);
        DownloadFolder::store(kiv->store, downloads.path());
    }
    CKivApp& app() { return *kiv->app; }
    bool start() {
        if (!app().InitInstance({}))
            return false;
        app().mainFrame()->setIncomingCallQuestion([](const QByteArray&) { return true; });
        app().mainFrame()->setIncomingFileQuestion([this](const QByteArray& caller) {
            filePrompts.append(caller);
            return acceptFiles;
        });
        return true;
    }
    void call(const char* address) {
        app().setConnectQuestion([address](QString& a, QString& n) {
            a = QString::fromLatin1(address);
            n.clear();
            return true;
        });
        app().OnCommand(Command::RemoteChatWindow);
    }
    QList<CKivView*> remoteViews() const { return ViewsOfKind(*kiv->app, WindowKind::Remote); }
    // Waits for the call to be accepted, then makes its Remote window the active one, as a click
    // on it would.
    bool activateRemoteWhenConnected() {
        if (!QTest::qWaitFor([this] {
                return remoteViews().size() == 1 &&
                       remoteViews().first()->kivDocument().title().endsWith(
                           QLatin1String(") - Connected"));
            }))
            return false;
        CKivView* view = remoteViews().first();
        for (QMdiSubWindow* child : app().mainFrame()->mdiArea()->subWindowList())
            if (child->isAncestorOf(view))
                app().mainFrame()->mdiArea()->setActiveSubWindow(child);
        view->setFocus();
        return QTest::qWaitFor([this, view] { return app().activeView() == view; });
    }
    QAction* action(int command) const { return kiv->app->mainFrame()->action(command); }
    // Send... as the user chooses it: through its menu item, with `path` picked in the dialog.
    void sendThroughMenu(const QString& path) {
        app().setFileToSendQuestion([path] { return path; });
        action(Command::Send)->trigger();
    }
};

QByteArray randomBytes(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(quint32(size) + 7);
    for (char& byte : bytes)
        byte = char(generator.generate() & 0xFF);
    return bytes;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray mirrorOf(Copy& copy) {
    return copy.remoteViews().first()->remoteChat()->mirror().text().text();
}

CTransferWindow* onlyTransfer(Copy& copy) {
    const QList<CTransferWindow*> windows = copy.app().transferWindows();
    return windows.size() == 1 ? windows.first() : nullptr;
}

} // namespace

class TransferBetweenCopiesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        AnswerBoxesWithOk(boxes);
        QVERIFY(source.isValid());
    }
    void init() { boxes.clear(); }

    // Send... is offered in a Remote Chat Window only while its call is accepted and the peer's
    // address is known; the file then arrives whole and both windows show the outcome.
    void sendsThroughTheMenu_data() {
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("one block and one byte") << qint64(8193);
        QTest::newRow("a few MiB") << qint64(3 * 1024 * 1024 + 17);
    }
    void sendsThroughTheMenu() {
        QFETCH(qint64, size);
        Copy ann("127.0.0.191");
        Copy bob("127.0.0.192");
        QVERIFY(ann.start() && bob.start());
        QVERIFY(!ann.action(Command::Send)->isEnabled());
        ann.call("127.0.0.192");
        QTRY_COMPARE(ann.remoteViews().size(), 1);
        QVERIFY(ann.activateRemoteWhenConnected());
        QTRY_VERIFY(ann.action(Command::Send)->isEnabled());

        const QByteArray bytes = randomBytes(size);
        const QString path = source.filePath(QStringLiteral("café %1.bin").arg(size));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == size);
        file.close();
        ann.sendThroughMenu(path);

        QTRY_VERIFY(onlyTransfer(bob));
        QCOMPARE(bob.filePrompts, QList<QByteArray>{"Kiv Client"});
        CFileTransfer& sent = onlyTransfer(ann)->transfer();
        CFileTransfer& received = onlyTransfer(bob)->transfer();
        QTRY_VERIFY_WITH_TIMEOUT(sent.ended() && received.ended(), 20000);
        QCOMPARE(received.statusText(), QStringLiteral("Transfer Complete"));
        QCOMPARE(sent.statusText(), QStringLiteral("Transfer Complete"));
        const QString name = QStringLiteral("café %1.bin").arg(size);
        QCOMPARE(fileBytes(bob.downloads.filePath(name)), bytes);
        for (Copy* copy : {&ann, &bob}) {
            CTransferStatusDialog* window = onlyTransfer(*copy)->window();
            QVERIFY(window->isVisible());
            QVERIFY(!window->parent());
            QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
            // An empty file is complete at 0%: nothing was to be moved.
            QCOMPARE(window->windowTitle(),
                     QStringLiteral("Complete - %1 - %2%").arg(name).arg(size ? 100 : 0));
            QVERIFY(!window->control(CTransferStatusDialog::Control::Cancel)->isEnabled());
            QVERIFY(window->control(CTransferStatusDialog::Control::Close)->isEnabled());
        }
        QVERIFY(boxes.isEmpty());

        // Close takes the window and the transfer away; the file stays.
        auto* close = qobject_cast<QPushButton*>(
            onlyTransfer(bob)->window()->control(CTransferStatusDialog::Control::Close));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(bob.app().transferWindows().isEmpty());
        QCOMPARE(fileBytes(bob.downloads.filePath(name)), bytes);

        // Once the call has ended, nothing more can be sent to it.
        bob.app().CloseWindowsOfKind(int(WindowKind::Remote));
        QTRY_VERIFY(!ann.action(Command::Send)->isEnabled());
    }

    // The receiver refuses, or its answering machine is on: the sender learns it was refused,
    // and with the machine on nobody is asked at all.
    void refused_data() {
        QTest::addColumn<bool>("machineOn");
        QTest::newRow("by the user") << false;
        QTest::newRow("by the answering machine") << true;
    }
    void refused() {
        QFETCH(bool, machineOn);
        Copy ann("127.0.0.193");
        Copy bob("127.0.0.194");
        QVERIFY(ann.start() && bob.start());
        bob.acceptFiles = false;
        ann.call("127.0.0.194");
        QTRY_COMPARE(ann.remoteViews().size(), 1);
        QVERIFY(ann.activateRemoteWhenConnected());
        QTRY_VERIFY(ann.action(Command::Send)->isEnabled());
        if (machineOn)
            bob.app().OnCommand(Command::AnsweringMachine);

        const QString path = source.filePath(QStringLiteral("refused.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("no thanks") == 9);
        file.close();
        ann.sendThroughMenu(path);
        QTRY_VERIFY(onlyTransfer(ann) && onlyTransfer(ann)->transfer().ended());
        QCOMPARE(onlyTransfer(ann)->transfer().statusText(), QStringLiteral("Connection Refused"));
        QCOMPARE(bob.filePrompts.size(), machineOn ? 0 : 1);
        QVERIFY(bob.app().transferWindows().isEmpty());
        QVERIFY(!QFile::exists(bob.downloads.filePath(QStringLiteral("refused.txt"))));
    }

    // Three transfers at once between the same two copies, two one way and one the other, each
    // in its own pair of windows, while the two users keep chatting over their call.
    void severalTransfersBothWaysWhileChatting() {
        Copy ann("127.0.0.196");
        Copy bob("127.0.0.197");
        QVERIFY(ann.start() && bob.start());
        ann.call("127.0.0.197");
        QVERIFY(ann.activateRemoteWhenConnected());
        QVERIFY(bob.activateRemoteWhenConnected());
        QTRY_VERIFY(ann.action(Command::Send)->isEnabled() &&
                    bob.action(Command::Send)->isEnabled());

        struct Sent {
            Copy* from;
            Copy* to;
            QString name;
            QByteArray bytes;
        };
        const QList<Sent> files = {
            {&ann, &bob, QStringLiteral("one.bin"), randomBytes(4 * 1024 * 1024 + 1)},
            {&ann, &bob, QStringLiteral("two.bin"), randomBytes(2 * 1024 * 1024 + 3)},
            {&bob, &ann, QStringLiteral("back.bin"), randomBytes(3 * 1024 * 1024 + 5)},
        };
        for (const Sent& file : files) {
            const QString path = source.filePath(file.name);
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.bytes) == file.bytes.size());
            out.close();
            file.from->sendThroughMenu(path);
        }
        // Typed while the files go: each side's Remote window shows the other's words.
        ann.app().localView()->insertAtEnd("hello while sending");
        bob.app().localView()->insertAtEnd("got them?");
        QTRY_COMPARE(mirrorOf(bob), QByteArray("hello while sending"));
        QTRY_COMPARE(mirrorOf(ann), QByteArray("got them?"));

        QTRY_COMPARE(ann.app().transferWindows().size(), 3);
        QTRY_COMPARE(bob.app().transferWindows().size(), 3);
        const auto allEnded = [&] {
            for (Copy* copy : {&ann, &bob})
                for (CTransferWindow* window : copy->app().transferWindows())
                    if (!window->transfer().ended())
                        return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allEnded(), 30000);
        for (Copy* copy : {&ann, &bob})
            for (CTransferWindow* window : copy->app().transferWindows())
                QCOMPARE(window->transfer().statusText(), QStringLiteral("Transfer Complete"));
        for (const Sent& file : files)
            QCOMPARE(fileBytes(file.to->downloads.filePath(file.name)), file.bytes);
        QVERIFY(boxes.isEmpty());
    }

    // Options > Download Path... opens the dialog, whose OK stores the folder.
    void downloadPathThroughTheMenu() {
        Copy ann("127.0.0.195");
        QVERIFY(ann.start());
        QAction* command = ann.action(Command::DownloadPath);
        QVERIFY(command->isEnabled());
        bool answered = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            auto* edit = dialog->findChild<QLineEdit*>();
            QVERIFY(edit);
            QCOMPARE(edit->text(), ann.downloads.path() + QLatin1Char('/'));
            edit->setText(QStringLiteral("/tmp/kiv-incoming//"));
            QTest::keyClick(edit, Qt::Key_Return);
            answered = true;
        });
        command->trigger();
        QVERIFY(answered);
        QCOMPARE(DownloadFolder::stored(ann.kiv->store),
                 std::optional<QString>(QStringLiteral("/tmp/kiv-incoming/")));
    }

private:
    QStringList boxes;
    QTemporaryDir source;
};

QTEST_MAIN(TransferBetweenCopiesTest)
#include "tst_transferbetweencopies.moc"
