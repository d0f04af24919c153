// Makes the README's pictures from Kiv's real windows: two copies of Kiv in this process call each
// other over loopback and chat, one sends the other a file, a third opens a document and looks up
// a name with whois (from servers on loopback that give a sample answer). Each
// window is drawn into a PNG of the folder named on the command line. tools/make-screenshots.sh
// runs it on an X server of its own.

#include "KivCopy.h"
#include "base/CommandIds.h"
#include "chat/CKivView.h"
#include "frame/CMainFrame.h"
#include "lookup/LookupAddress.h"
#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"
#include "transfer/CTransferStatusDialog.h"
#include "transfer/CTransferWindow.h"
#include "transfer/DownloadFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// start() gives each main frame this size, so the chat, document and whois pictures match.
constexpr QSize kFrameSize(900, 560);

// One running copy with its own loopback address and a temporary download folder. The constructor
// cuts the splash to 1 ms and writes the user name and the download folder into the copy's
// settings store before start() runs InitInstance.
struct Copy {
    std::unique_ptr<KivCopy> kiv;
    QTemporaryDir downloads;

    Copy(const char* address, const QByteArray& userName) {
        KivDurations durations;
        durations.splash = 1ms;
        kiv = std::make_unique<KivCopy>(address, durations);
        CSettingsKey key(kiv->store);
        if (key.Open(SettingsRoot::CurrentUser, kUserKey, true)) {
            key.WriteText(kValueLocalUserName, userName);
            key.Close();
        }
        DownloadFolder::store(kiv->store, downloads.path());
    }
    CKivApp& app() const { return *kiv->app; }
    CMainFrame& frame() const { return *kiv->app->mainFrame(); }
    bool start(const QStringList& arguments = {}) {
        if (!app().InitInstance(arguments))
            return false;
        // Incoming calls and files are accepted without asking, so the called copy joins the chat
        // and takes the file unattended.
        frame().setIncomingCallQuestion([](const QByteArray&) { return true; });
        frame().setIncomingFileQuestion([](const QByteArray&) { return true; });
        frame().resize(kFrameSize);
        return true;
    }
    CKivView* remoteView() const {
        const QList<CKivView*> views = ViewsOfKind(app(), WindowKind::Remote);
        return views.isEmpty() ? nullptr : views.first();
    }
    // Makes the MDI child that holds the view the active one, then focuses the view, so the
    // picture shows it in front; the wait for Send below follows this activation.
    void activate(CKivView* view) {
        for (QMdiSubWindow* child : frame().mdiArea()->subWindowList())
            if (child->isAncestorOf(view))
                frame().mdiArea()->setActiveSubWindow(child);
        view->setFocus();
    }
};

// Polls through the event loop for up to 20 seconds. On time-out it names the awaited step on
// stderr and returns false, which ends that run.
bool waitFor(const std::function<bool()>& done, const char* what) {
    if (QTest::qWaitFor(done, 20000))
        return true;
    std::fprintf(stderr, "kiv_screenshots: gave up waiting for %s\n", what);
    return false;
}

// Grabs the widget as rendered, not the screen, and writes it into the output folder; it reports
// and returns false when the file cannot be written.
bool save(QWidget& window, const QDir& folder, const QString& name) {
    QTest::qWait(50); // the last paint events
    const QString path = folder.filePath(name);
    if (window.grab().save(path))
        return true;
    std::fprintf(stderr, "kiv_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

// Types line by line with real key clicks. A Return goes before a line whenever the cursor is past
// the start, so the first line typed into an empty view gets none.
void typeInto(CKivView* view, const QString& text) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (view->textCursor().position() > 0)
            QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, line);
    }
}

// The first copy calls the second through its connect question and the chat window command, and
// both must show the Connected title before any typing. The chat picture is taken once the second
// copy's last word has reached the first copy's remote view. Then a 3 MiB file (3 << 20 bytes) is
// sent, and the transfer window is saved once its title starts with Complete.
bool chatAndTransfer(const QDir& out) {
    Copy ann("127.0.0.231", "Ann");
    Copy bob("127.0.0.232", "Bob");
    if (!ann.start() || !bob.start())
        return false;
    ann.app().setConnectQuestion([](QString& address, QString& nickname) {
        address = QStringLiteral("127.0.0.232");
        nickname = QStringLiteral("Bob");
        return true;
    });
    ann.app().OnCommand(Command::RemoteChatWindow);
    auto connected = [](const Copy& copy) {
        return copy.remoteView() &&
               copy.remoteView()->title().endsWith(QLatin1String(") - Connected"));
    };
    if (!waitFor([&] { return connected(ann) && connected(bob); }, "the call"))
        return false;

    typeInto(ann.app().localView(), QStringLiteral("Hi Bob! Did the minutes of Tuesday's meeting "
                                                   "reach you?\nI can send them again."));
    typeInto(bob.app().localView(),
             QStringLiteral("Hello Ann. No, nothing came through.\n"
                            "Please send them now; I am watching this window."));
    if (!waitFor([&] { return ann.remoteView()->toPlainText().endsWith(QLatin1String("window.")); },
                 "Bob's typing in Ann's window"))
        return false;
    ann.activate(ann.app().localView());
    if (!save(ann.frame(), out, QStringLiteral("chat.png")))
        return false;

    QTemporaryDir sending;
    const QString minutes = sending.filePath(QStringLiteral("minutes-tuesday.pdf"));
    QFile file(minutes);
    if (!file.open(QIODevice::WriteOnly) || !file.write(QByteArray(3 << 20, 'k')))
        return false;
    file.close();
    ann.activate(ann.remoteView());
    if (!waitFor([&] { return ann.frame().action(Command::Send)->isEnabled(); }, "Send..."))
        return false;
    // The file question returns the prepared path, so no chooser opens.
    ann.app().setFileToSendQuestion([minutes] { return minutes; });
    ann.frame().action(Command::Send)->trigger();
    CTransferWindow* transfer = nullptr;
    if (!waitFor(
            [&] {
                const QList<CTransferWindow*> windows = ann.app().transferWindows();
                transfer = windows.isEmpty() ? nullptr : windows.first();
                return transfer &&
                       transfer->window()->windowTitle().startsWith(QLatin1String("Complete"));
            },
            "the transfer"))
        return false;
    return save(*transfer->window(), out, QStringLiteral("transfer.png"));
}

// A whois server on loopback that answers every query with `answer` and hangs up, as whois
// servers do.
class CannedWhoisServer : public QTcpServer {
public:
    explicit CannedWhoisServer(QByteArray reply) : answer(std::move(reply)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* peer = nextPendingConnection()) {
                connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
                    if (!peer->canReadLine())
                        return;
                    peer->write(answer);
                    peer->disconnectFromHost();
                });
                connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray answer;
};

// The refer line names the second server's address, and the lookup follows it there.
const char kRegistryAnswer[] = "% IANA WHOIS server\n"
                               "% for more information on IANA, visit http://www.iana.org\n\n"
                               "refer:        127.0.0.235\n\n"
                               "domain:       ORG\n\n"
                               "organisation: Public Interest Registry (PIR)\n"
                               "status:       ACTIVE\n"
                               "created:      1985-01-01\n";

// The final answer: the text the whois window shows in the picture.
const char kDomainAnswer[] = "Domain Name: example.org\n"
                             "Registry Domain ID: 2d6f5e8c0a1b4e7f9c3d-LROR\n"
                             "Updated Date: 2026-01-08T16:55:02Z\n"
                             "Creation Date: 1995-08-31T04:00:00Z\n"
                             "Registrar: RESERVED-Internet Assigned Numbers Authority\n"
                             "Domain Status: clientDeleteProhibited\n"
                             "Domain Status: clientTransferProhibited\n"
                             "Name Server: a.iana-servers.net\n"
                             "Name Server: b.iana-servers.net\n"
                             "DNSSEC: signedDelegation\n";

// A whois lookup that follows the first server's referral to a second one. Both servers are on
// loopback, and port 43 needs root: without it the picture is left out.
bool whois(Copy& copy, const QDir& out) {
    // Both servers live on this stack frame and stop when the function returns, after the picture
    // is saved. A failed listen returns true, so the run still counts as made.
    CannedWhoisServer registry(kRegistryAnswer);
    CannedWhoisServer domains(kDomainAnswer);
    if (!registry.listen(QHostAddress(QStringLiteral("127.0.0.234")), 43) ||
        !domains.listen(QHostAddress(QStringLiteral("127.0.0.235")), 43)) {
        std::fprintf(stderr, "kiv_screenshots: no whois picture (port 43 needs root)\n");
        return true;
    }
    // The lookup question fills in the name and the first server, so no dialog appears.
    copy.app().setLookupQuestion([](WindowKind, LookupAddress& address) {
        address.first = QStringLiteral("example.org");
        address.second = QStringLiteral("127.0.0.234");
        address.hostDefaulted = true; // as when the entry names no server
        return true;
    });
    copy.frame().action(Command::WhoisWindow)->trigger();
    // The window is looked up right after the trigger, and finding none counts as a failure.
    const QList<CKivView*> lookups = ViewsOfKind(copy.app(), WindowKind::Whois);
    if (lookups.isEmpty() ||
        !waitFor([&] { return lookups.first()->title().endsWith(QLatin1String(" - Finished")); },
                 "the whois answer"))
        return false;
    copy.activate(lookups.first());
    return save(copy.frame(), out, QStringLiteral("whois.png"));
}

// Writes a short text file and starts a third copy with its path as the argument, which opens it.
// That copy is saved, then reused for the whois picture.
bool document(const QDir& out) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shopping list.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("Saturday market\n\n"
               "- bread, the dark one\n- 6 eggs\n- apples (ask for the sour kind)\n"
               "- coffee beans, 500 g\n\nHardware shop\n\n- two hinges for the shed door\n"
               "- wood glue\n");
    file.close();
    Copy cy("127.0.0.233", "Cy");
    if (!cy.start({path}))
        return false;
    return save(cy.frame(), out, QStringLiteral("document.png")) && whois(cy, out);
}

} // namespace

// Exits with 2 without a folder argument, and with 1 when the folder cannot be made or a picture
// fails. The document run starts only if the chat and transfer run succeeded.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiv_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    // Test mode points standard locations at test folders, away from the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path()))
        return 1;
    const bool made = chatAndTransfer(out) && document(out);
    return made ? 0 : 1;
}
