// Finger and whois windows against real servers on loopback: whois servers of the test's own
// (referrals, loops, the hop limit, a bound answer, a broken connection), Debian's in.fingerd
// served by socat, the finger and whois dialogs as the user sees them, and both commands in a
// whole copy of Kiv.

#include "FakeViewHost.h"
#include "KivCopy.h"
#include "base/CommandIds.h"
#include "base/KivMessages.h"
#include "chat/CKivView.h"
#include "chat/CLookupChat.h"
#include "frame/CMainFrame.h"
#include "lookup/CFingerDialog.h"
#include "lookup/CWhoisDialog.h"
#include "lookup/LookupAddress.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"
#include "widgets/CMessageBox.h"
#include "widgets/DialogUnits.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>

#include <functional>
#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

const char* const kKivAddress = "127.0.0.211"; // Kiv's own connections leave from here
// The finger server run by socat listens on port 79 of this address.
const char* const kFingerAddress = "127.0.0.217";
const char* const kNobodyAddress = "127.0.0.218"; // nothing listens here
// Address given to the whole application copy started by the command tests.
const char* const kCopyAddress = "127.0.0.219";
// Each wait for a lookup's final title gives up after this many milliseconds.
constexpr int kAnswerTimeoutMs = 20000;

QString address(const char* dotted) {
    return QString::fromLatin1(dotted);
}

// A whois server: reads one line, answers it with what `answer` makes of it, and closes.
class TestWhoisServer : public QObject {
public:
    // Makes the reply from the received line; when it is left empty the server writes nothing and
    // closes, giving an answer of no bytes.
    std::function<QByteArray(const QByteArray& query)> answer;
    QList<QByteArray> queries; // each line received, with its CR LF
    // Ends each connection with a reset right after the answer instead of a close.
    bool resetAfterAnswer = false;

    // Listens on port 43 of the given address at once; tests check the result through
    // REQUIRE_LISTENING before using the server.
    explicit TestWhoisServer(const char* dotted) {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* connection = server.nextPendingConnection())
                serve(connection);
        });
        listening = server.listen(QHostAddress(address(dotted)), 43);
        // Only an access error counts as refused and leads to a skip; any other listen failure
        // leaves both flags false, and REQUIRE_LISTENING then fails the test.
        refused = !listening && server.serverError() == QAbstractSocket::SocketAccessError;
    }
    bool listening = false;
    bool refused = false; // binding port 43 is not allowed (not root)

private:
    // Answers once the first full line is in; readyRead can fire before the line end has arrived,
    // hence the early return.
    void serve(QTcpSocket* connection) {
        connect(connection, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
        connect(connection, &QTcpSocket::readyRead, connection, [this, connection] {
            if (!connection->canReadLine())
                return;
            const QByteArray line = connection->readLine();
            queries.append(line);
            connection->write(answer ? answer(line) : QByteArray());
            if (resetAfterAnswer) {
                // The answer is written out before the reset, so the client receives its bytes and
                // only then the error.
                connection->waitForBytesWritten(5000);
                // SO_LINGER switched on with a zero timeout makes the close send a reset instead
                // of an orderly end.
                const linger abortive{1, 0};
                ::setsockopt(int(connection->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                             sizeof abortive);
                connection->abort();
                connection->deleteLater();
            } else {
                // An orderly close after the write; the disconnected connection made above then
                // deletes the socket.
                connection->disconnectFromHost();
            }
        });
    }

    QTcpServer server;
};

// Records each socket error that a view reports as "caption code", so a test can check what the
// user would be shown.
class Host : public FakeViewHost {
public:
    QStringList socketErrors;
    void reportSocketError(const QString& caption, int code, SocketId) override {
        socketErrors << QStringLiteral("%1 %2").arg(caption).arg(code);
    }
};

// Kiv's side: a socket manager and lookup windows made as the application makes them.
struct Kiv {
    QObject frame;
    Host host;
    std::unique_ptr<CSocketManager> sockets;
    std::vector<std::unique_ptr<CKivView>> views;

    Kiv() {
        CNetworkSettings settings;
        settings.bindAddress = QHostAddress(address(kKivAddress));
        settings.firstProbePort = settings.lastProbePort = 0;
        sockets = std::make_unique<CSocketManager>(&frame, nullptr, settings);
        // The views reach the socket manager through the host; the tests ask the same manager
        // whether a connection is still open.
        host.sockets = sockets.get();
    }
    // Clearing here destroys the views before any other member, whatever order the members are
    // declared in.
    ~Kiv() { views.clear(); }

    // Builds a view as the application does and starts it with OnInitialUpdate; its title gains "
    // - Finished" or " - Failed" when the lookup ends.
    CKivView* open(WindowKind kind, const QString& peerAddress, bool followReferrals = false) {
        CViewSetup setup;
        setup.kind = kind;
        setup.peerAddress = peerAddress;
        setup.followReferrals = followReferrals;
        views.push_back(std::make_unique<CKivView>(host, setup));
        views.back()->OnInitialUpdate();
        return views.back().get();
    }
};

// Makes count lines of length bytes each, line break included, each filled with one letter running
// a to z and round again; lines(10500, 100) is 1,050,000 bytes.
QByteArray lines(int count, int length) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray(length - 1, char('a' + i % 26)) + '\n';
    return bytes;
}

} // namespace

class LookupWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Every message box is answered with OK at once, so no test waits on one.
        CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Ok; });
        // A value in the environment would change the default whois server the dialogs and
        // commands use.
        qunsetenv("KIV_WHOIS_SERVER");
    }
    void cleanupTestCase() {
        // Stops the socat server that the first finger test started, once all tests are done.
        if (fingerServer) {
            fingerServer->terminate();
            fingerServer->waitForFinished(5000);
        }
    }

    void whoisAnswers_data();
    void whoisAnswers();
    void emptyQueryIsALoneLineEnd();
    void referralIsFollowedInTheSameWindow();
    void referralLoopStops();
    void hopLimitStops();
    void serverNamedByTheUserIsTheOnlyOneAsked();
    void answerPastTheBoundIsCut();
    void refusedConnectionFails();
    void brokenConnectionFails();
    void socketErrorIsReported();
    void editCommandsAreOff();
    void fingerAsksInFingerd();
    void dialogsAsDesigned_data();
    void dialogsAsDesigned();
    void dialogKeepsAnEntryThatCannotBeParsed();
    void commandsOpenLookupWindows_data();
    void commandsOpenLookupWindows();
    void cancelledDialogOpensNothing();

private:
    bool startFingerServer(QString* problem);
    std::unique_ptr<QProcess> fingerServer;
};

// Skips the test when port 43 cannot be bound for lack of rights and fails it on any other listen
// error; do/while(false) lets the macro stand as a single statement.
#define REQUIRE_LISTENING(server)                                                                  \
    do {                                                                                           \
        if ((server).refused)                                                                      \
            QSKIP("binding port 43 was refused: the whois tests need root (as in CI)");            \
        QVERIFY((server).listening);                                                               \
    } while (false)

void LookupWindowTest::whoisAnswers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("length"); // as a peer counts it: CR LF per line break
    // Two letters plus two breaks of two each: 2 + 4 = 6.
    QTest::newRow("LF lines end CR LF") << QByteArray("a\nb\n") << QStringLiteral("a\nb\n") << 6;
    QTest::newRow("CR LF lines stay") << QByteArray("a\r\nb") << QStringLiteral("a\nb") << 4;
    // One break and one letter: 2 + 1 = 3.
    QTest::newRow("starts with LF") << QByteArray("\nx") << QStringLiteral("\nx") << 3;
    QTest::newRow("no answer at all") << QByteArray() << QString() << 0;
    // Twelve characters plus two line breaks of two each gives 12 + 4; the length counts
    // characters, not the answer's bytes.
    QTest::newRow("UTF-8 and Latin-1") << QByteArray("M\xc3\xbcller\n\xe2\x82\xac caf\xe9\n")
                                       << QStringLiteral("Müller\n€ café\n") << 12 + 4;
}

void LookupWindowTest::whoisAnswers() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(int, length);
    TestWhoisServer server("127.0.0.212");
    REQUIRE_LISTENING(server);
    server.answer = [answer](const QByteArray&) { return answer; };
    Kiv kiv;
    // The query goes to the host after '@'; true lets the view follow referrals, although this
    // server sends none.
    CKivView* view = kiv.open(WindowKind::Whois, QStringLiteral("example.com@127.0.0.212"), true);
    // Right after opening, the title has no state suffix yet.
    QCOMPARE(view->title(), QStringLiteral("Whois Lookup: example.com@127.0.0.212"));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(),
                              QStringLiteral("Whois Lookup: example.com@127.0.0.212 - Finished"),
                              kAnswerTimeoutMs);
    // The query is sent once, with CR LF after it.
    QCOMPARE(server.queries, QList<QByteArray>{"example.com\r\n"});
    QCOMPARE(view->toPlainText(), shown);
    QCOMPARE(view->textLength(), length);
    // The connection was closed and is no longer open; the window keeps the answer.
    QVERIFY(!kiv.sockets->IsOpen(view->lookupChat()->connection()));
}

// An entry of a single at sign asks the default server with CR LF alone.
void LookupWindowTest::emptyQueryIsALoneLineEnd() {
    TestWhoisServer server("127.0.0.212");
    REQUIRE_LISTENING(server);
    server.answer = [](const QByteArray&) { return QByteArray("% no query\n"); };
    // The dialog's own parse, with this server as the default host, so hostDefaulted is true and
    // is passed as followReferrals.
    const std::optional<LookupAddress> entry =
        LookupAddress::parse(QStringLiteral("@"), QStringLiteral("127.0.0.212"));
    QVERIFY(entry);
    Kiv kiv;
    CKivView* view = kiv.open(WindowKind::Whois, entry->joined(), entry->hostDefaulted);
    QTRY_COMPARE_WITH_TIMEOUT(
        view->title(), QStringLiteral("Whois Lookup: @127.0.0.212 - Finished"), kAnswerTimeoutMs);
    // An empty query is sent as a bare CR LF.
    QCOMPARE(server.queries, QList<QByteArray>{"\r\n"});
    QCOMPARE(view->toPlainText(), QStringLiteral("% no query\n"));
}

// The default server names the one that knows; both answers show, one after the other.
void LookupWindowTest::referralIsFollowedInTheSameWindow() {
    TestWhoisServer first("127.0.0.212");
    TestWhoisServer second("127.0.0.213");
    REQUIRE_LISTENING(first);
    REQUIRE_LISTENING(second);
    first.answer = [](const QByteArray&) {
        return QByteArray("% IANA WHOIS server\n\nrefer:        127.0.0.213\n\ndomain: COM\n");
    };
    // The second server echoes the query line with its CR LF, so the window also shows that CR LF
    // turned into a single break.
    second.answer = [](const QByteArray& query) { return "Domain Name: " + query; };
    Kiv kiv;
    CKivView* view = kiv.open(WindowKind::Whois, QStringLiteral("example.com@127.0.0.212"), true);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(),
                              QStringLiteral("Whois Lookup: example.com@127.0.0.212 - Finished"),
                              kAnswerTimeoutMs);
    QCOMPARE(first.queries, QList<QByteArray>{"example.com\r\n"});
    QCOMPARE(second.queries, QList<QByteArray>{"example.com\r\n"});
    // The referral separator sits between the two answers, and the first answer's text is kept in
    // full.
    QCOMPARE(view->toPlainText(),
             QStringLiteral("% IANA WHOIS server\n\nrefer:        127.0.0.213\n"
                            "\ndomain: COM\n\n% Referred to 127.0.0.213\n\n"
                            "Domain Name: example.com\n"));
    // Each server's connection leaves the table once it is done with.
    QTRY_COMPARE(kiv.sockets->socketCount(), 1);
}

void LookupWindowTest::referralLoopStops() {
    TestWhoisServer first("127.0.0.212");
    TestWhoisServer second("127.0.0.213");
    REQUIRE_LISTENING(first);
    REQUIRE_LISTENING(second);
    first.answer = [](const QByteArray&) { return QByteArray("refer: 127.0.0.213\n"); };
    // The second server refers back to the first; the first has been asked already, so the lookup
    // finishes instead of going round.
    second.answer = [](const QByteArray&) { return QByteArray("whois: 127.0.0.212\n"); };
    Kiv kiv;
    CKivView* view = kiv.open(WindowKind::Whois, QStringLiteral("loop.example@127.0.0.212"), true);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(),
                              QStringLiteral("Whois Lookup: loop.example@127.0.0.212 - Finished"),
                              kAnswerTimeoutMs);
    // Each server is asked exactly once.
    QCOMPARE(first.queries.size(), 1);
    QCOMPARE(second.queries.size(), 1);
    QCOMPARE(
        view->toPlainText(),
        QStringLiteral("refer: 127.0.0.213\n\n% Referred to 127.0.0.213\n\nwhois: 127.0.0.212\n"));
}

// Each server names the next: three referrals are followed, the fourth server's is not.
void LookupWindowTest::hopLimitStops() {
    // Five servers, each one referring to the next address in turn.
    std::vector<std::unique_ptr<TestWhoisServer>> chain;
    for (int last = 212; last <= 216; ++last) {
        // qPrintable's buffer lasts until the end of the full expression, which covers the
        // constructor call.
        chain.push_back(
            std::make_unique<TestWhoisServer>(qPrintable(QStringLiteral("127.0.0.%1").arg(last))));
        REQUIRE_LISTENING(*chain.back());
        const QByteArray next = "refer: 127.0.0." + QByteArray::number(last + 1) + "\n";
        chain.back()->answer = [next](const QByteArray&) { return next; };
    }
    Kiv kiv;
    CKivView* view = kiv.open(WindowKind::Whois, QStringLiteral("far.example@127.0.0.212"), true);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(),
                              QStringLiteral("Whois Lookup: far.example@127.0.0.212 - Finished"),
                              kAnswerTimeoutMs);
    QList<int> asked;
    for (const auto& server : chain)
        asked << int(server->queries.size());
    // The first four are asked, the start plus three referrals; the fifth is never reached.
    QCOMPARE(asked, (QList<int>{1, 1, 1, 1, 0}));
    QCOMPARE(view->toPlainText().count(QStringLiteral("% Referred to")), 3);
}

void LookupWindowTest::serverNamedByTheUserIsTheOnlyOneAsked() {
    TestWhoisServer first("127.0.0.212");
    TestWhoisServer second("127.0.0.213");
    REQUIRE_LISTENING(first);
    REQUIRE_LISTENING(second);
    first.answer = [](const QByteArray&) { return QByteArray("refer: 127.0.0.213\n"); };
    Kiv kiv;
    // false means the user named this server, so the referral in its answer is shown but not
    // followed.
    CKivView* view = kiv.open(WindowKind::Whois, QStringLiteral("example.com@127.0.0.212"), false);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(),
                              QStringLiteral("Whois Lookup: example.com@127.0.0.212 - Finished"),
                              kAnswerTimeoutMs);
    QCOMPARE(view->toPlainText(), QStringLiteral("refer: 127.0.0.213\n"));
    QVERIFY(second.queries.isEmpty());
}

// An answer longer than a window holds shows up to the bound, and the lookup failed.
void LookupWindowTest::answerPastTheBoundIsCut() {
    TestWhoisServer server("127.0.0.214");
    REQUIRE_LISTENING(server);
    const QByteArray answer = lines(10500, 100) + "beyond the bound\n"; // 1,050,017 bytes
    server.answer = [answer](const QByteArray&) { return answer; };
    Kiv kiv;
    CKivView* view = kiv.open(WindowKind::Whois, QStringLiteral("big.example@127.0.0.214"), true);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(),
                              QStringLiteral("Whois Lookup: big.example@127.0.0.214 - Failed"),
                              kAnswerTimeoutMs);
    // The window keeps the first 1,048,575 bytes; the rest, the last line included, is dropped.
    const QByteArray kept = answer.left(1048575);
    QCOMPARE(view->toPlainText(), QString::fromLatin1(kept));
    // Each line break kept counts twice in textLength, as CR LF, so the length is the byte count
    // plus the number of LFs kept.
    QCOMPARE(view->textLength(), 1048575 + int(kept.count('\n')));
    // The connection is closed even though the server still had more to send.
    QVERIFY(!kiv.sockets->IsOpen(view->lookupChat()->connection()));
}

void LookupWindowTest::refusedConnectionFails() {
    Kiv kiv;
    // Nobody listens on this address, so both connections are refused and both windows fail with
    // nothing shown.
    CKivView* finger =
        kiv.open(WindowKind::Finger, QStringLiteral("root@") + address(kNobodyAddress));
    CKivView* whois = kiv.open(WindowKind::Whois, QStringLiteral("x@") + address(kNobodyAddress));
    QTRY_COMPARE_WITH_TIMEOUT(finger->title(),
                              QStringLiteral("Finger Lookup: root@127.0.0.218 - Failed"),
                              kAnswerTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        whois->title(), QStringLiteral("Whois Lookup: x@127.0.0.218 - Failed"), kAnswerTimeoutMs);
    QVERIFY(finger->toPlainText().isEmpty());
    QVERIFY(whois->toPlainText().isEmpty());
}

// A connection reset by the server did not bring the whole answer: the lookup failed.
void LookupWindowTest::brokenConnectionFails() {
    TestWhoisServer server("127.0.0.215");
    REQUIRE_LISTENING(server);
    // The server answers and then resets, and the title must still end in Failed although an
    // answer came.
    server.resetAfterAnswer = true;
    server.answer = [](const QByteArray&) { return QByteArray("partial\n"); };
    Kiv kiv;
    CKivView* view = kiv.open(WindowKind::Whois, QStringLiteral("reset.example@127.0.0.215"), true);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(),
                              QStringLiteral("Whois Lookup: reset.example@127.0.0.215 - Failed"),
                              kAnswerTimeoutMs);
}

void LookupWindowTest::socketErrorIsReported() {
    TestWhoisServer server("127.0.0.212");
    REQUIRE_LISTENING(server);
    server.answer = [](const QByteArray&) { return QByteArray("kept\n"); };
    Kiv kiv;
    CKivView* view = kiv.open(WindowKind::Whois, QStringLiteral("e.example@127.0.0.212"), true);
    QTRY_VERIFY_WITH_TIMEOUT(view->title().endsWith(QLatin1String(" - Finished")),
                             kAnswerTimeoutMs);
    // A socket error message is posted to the view after the lookup has ended; the view reports it
    // through the host.
    PostRegisteredMessage(view, ORV_SM_ERROR, 10054, 0);
    // QTRY_COMPARE, because a posted message is handled later by the event loop.
    QTRY_COMPARE(kiv.host.socketErrors, QStringList{QStringLiteral("Socket Error 10054")});
    // The answer already shown is left as it was.
    QCOMPARE(view->toPlainText(), QStringLiteral("kept\n"));
}

// The answer can be copied, never changed: not by the edit commands, not by undo.
void LookupWindowTest::editCommandsAreOff() {
    TestWhoisServer server("127.0.0.212");
    REQUIRE_LISTENING(server);
    server.answer = [](const QByteArray&) { return QByteArray("the answer\n"); };
    Kiv kiv;
    CViewSetup localSetup;
    localSetup.kind = WindowKind::Local;
    // A local view as a control: CanEdit is true for it, so false on the lookup view is not just a
    // general result.
    CKivView local(kiv.host, localSetup); // its selection is editable
    CKivView* view = kiv.open(WindowKind::Whois, QStringLiteral("e.example@127.0.0.212"), true);
    QTRY_VERIFY_WITH_TIMEOUT(view->title().endsWith(QLatin1String(" - Finished")),
                             kAnswerTimeoutMs);
    QVERIFY(local.CanEdit(false));
    QVERIFY(!view->CanEdit(false));
    // Everything is selected and the clipboard holds text, so Cut, Delete and Paste would all
    // change the text if they had any effect.
    view->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard"));
    for (const int command : {Command::Cut, Command::Delete, Command::Paste, Command::Undo}) {
        QVERIFY2(!view->commandState(command).enabled, qPrintable(QString::number(command)));
        // The command is sent although it is disabled, to show the view ignores it and does not
        // merely grey it.
        view->OnCommand(command);
        QCOMPARE(view->toPlainText(), QStringLiteral("the answer\n"));
    }
    QVERIFY(view->commandState(Command::Copy).enabled);
    view->OnCommand(Command::Copy);
    // Copy puts the whole selected answer on the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the answer\n"));
}

// Starts socat at most once per run and reuses it afterwards; cleanupTestCase stops it.
bool LookupWindowTest::startFingerServer(QString* problem) {
    if (fingerServer)
        return true;
    if (!QFile::exists(QStringLiteral("/usr/sbin/in.fingerd")) ||
        QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) {
        *problem =
            QStringLiteral("in.fingerd and socat are needed (tools/install-deps.sh --tests)");
        return false;
    }
    auto process = std::make_unique<QProcess>();
    // With -d -d socat reports its progress on standard error, which is read here to see when it
    // listens.
    process->setReadChannel(QProcess::StandardError);
    process->start(
        QStringLiteral("socat"),
        {QStringLiteral("-d"), QStringLiteral("-d"),
         QStringLiteral("TCP-LISTEN:79,bind=%1,reuseaddr,fork").arg(address(kFingerAddress)),
         QStringLiteral("EXEC:/usr/sbin/in.fingerd")});
    QByteArray said;
    // Reads until the listening message appears or ten seconds pass with no output.
    while (!said.contains("listening on") && process->waitForReadyRead(10000))
        said += process->readAllStandardError();
    if (!said.contains("listening on")) {
        // socat did not get to listen, so the test waits for it to end and collects its last
        // output for the message.
        process->waitForFinished(5000);
        said += process->readAllStandardError();
        *problem =
            said.contains("Permission denied")
                ? QStringLiteral("binding port 79 was refused: finger tests need root (as in CI)")
                : QStringLiteral("socat did not listen: ") + QString::fromLocal8Bit(said);
        return false;
    }
    // Only a socat that listens is kept; on any failure the process is destroyed when this
    // function returns.
    fingerServer = std::move(process);
    return true;
}

// What in.fingerd says of root, asked directly; the window shows the same.
void LookupWindowTest::fingerAsksInFingerd() {
    QString problem;
    if (!startFingerServer(&problem)) {
        // Missing tools or no right to bind port 79 skip the test; any other socat failure fails
        // it.
        if (problem.contains(QLatin1String("refused")) || problem.contains(QLatin1String("needed")))
            QSKIP(qPrintable(problem));
        QFAIL(qPrintable(problem));
    }
    QTcpSocket direct;
    direct.connectToHost(QHostAddress(address(kFingerAddress)), 79);
    QVERIFY(direct.waitForConnected(5000));
    // Asks for root directly with a CR LF ended line, to have a reply to compare the window
    // against.
    direct.write("root\r\n");
    QByteArray reference;
    // Reads until the server closes or stays quiet for five seconds, then takes whatever is left.
    while (direct.state() == QAbstractSocket::ConnectedState && direct.waitForReadyRead(5000))
        reference += direct.readAll();
    reference += direct.readAll();
    // Shows what was read if it lacks the login line.
    QVERIFY2(reference.contains("Login: root"), reference.constData());

    Kiv kiv;
    CKivView* view =
        kiv.open(WindowKind::Finger, QStringLiteral("root@") + address(kFingerAddress));
    QCOMPARE(view->title(), QStringLiteral("Finger Lookup: root@127.0.0.217"));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(),
                              QStringLiteral("Finger Lookup: root@127.0.0.217 - Finished"),
                              kAnswerTimeoutMs);
    // The window shows the same reply, with each CR LF turned into one line break.
    QCOMPARE(view->toPlainText(),
             QString::fromUtf8(reference).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void LookupWindowTest::dialogsAsDesigned_data() {
    QTest::addColumn<bool>("whois");
    QTest::newRow("finger") << false;
    QTest::newRow("whois") << true;
}

void LookupWindowTest::dialogsAsDesigned() {
    QFETCH(bool, whois);
    std::unique_ptr<CLookupDialog> dialog;
    if (whois)
        dialog = std::make_unique<CWhoisDialog>(QStringLiteral("whois.example"));
    else
        dialog = std::make_unique<CFingerDialog>();
    // Sizes and places are given in dialog units of the dialog's font, so the checks hold whatever
    // that font is.
    const DialogUnits units(dialog->font());
    // The whois dialog has a label line above the entry, which moves the entry and buttons 15
    // units down and makes the dialog 14 units taller.
    const int top = whois ? 25 : 10;
    const int buttons = whois ? 45 : 30;
    QCOMPARE(dialog->windowTitle(), whois ? QStringLiteral("Enter a Whois Lookup Address")
                                          : QStringLiteral("Enter an E-Mail address"));
    QCOMPARE(dialog->size(), units.size(142, whois ? 69 : 55));
    auto* entry = dialog->findChild<QLineEdit*>(QStringLiteral("addressEdit"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QVERIFY(entry && ok && cancel);
    QCOMPARE(entry->geometry(), units.rect(10, top, 120, 15));
    QVERIFY(!entry->accessibleName().isEmpty());
    QCOMPARE(ok->text(), whois ? QStringLiteral("Who Is?") : QStringLiteral("Finger"));
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->geometry(), units.rect(15, buttons, 50, 14));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(cancel->geometry(), units.rect(75, buttons, 50, 14));
    auto* form = dialog->findChild<QLabel*>(QStringLiteral("formLabel"));
    // Only the whois dialog has the form label.
    QCOMPARE(form != nullptr, whois);
    if (form) {
        QCOMPARE(form->text(), QStringLiteral("Use the form: user@example.com"));
        QCOMPARE(form->geometry(), units.rect(10, 10, 120, 8));
        QVERIFY(form->alignment().testFlag(Qt::AlignHCenter));
    }

    // Enter in the entry parses it; the default host fills a missing one.
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    QTRY_VERIFY(entry->hasFocus());
    // Leading '@' signs are dropped and the trailing one leaves no host, so the default fills it,
    // while enteredText keeps what was typed.
    QTest::keyClicks(entry, QStringLiteral("@@alice@"));
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->enteredText(), QStringLiteral("@@alice@"));
    QCOMPARE(dialog->firstPart(), QStringLiteral("alice"));
    // The finger dialog's default host is the local loopback address, while the whois dialog uses
    // the server given to its constructor.
    QCOMPARE(dialog->secondPart(),
             whois ? QStringLiteral("whois.example") : QStringLiteral("127.0.0.1"));
}

// An entry of blanks keeps the dialog open, and the user goes on typing in the entry.
void LookupWindowTest::dialogKeepsAnEntryThatCannotBeParsed() {
    CWhoisDialog dialog(QStringLiteral("whois.example"));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* entry = dialog.findChild<QLineEdit*>(QStringLiteral("addressEdit"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    QTRY_VERIFY(entry->hasFocus());
    QTest::keyClicks(entry, QStringLiteral("   "));
    // The button takes focus for the click, so the focus check below shows the dialog moved it
    // back to the entry.
    ok->setFocus();
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    // 0 is the value of QDialog::Rejected, which here means not accepted.
    QCOMPARE(dialog.result(), 0);
    QVERIFY(entry->hasFocus());
    QTest::keyClick(entry, Qt::Key_Return); // Enter in the entry: the same
    QVERIFY(dialog.isVisible());
    QVERIFY(entry->hasFocus());
    // The blanks typed earlier stay in the entry; the new text follows them, and trimming removes
    // them when the entry is parsed.
    QTest::keyClicks(entry, QStringLiteral("example.com@whois.example.net"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.firstPart(), QStringLiteral("example.com"));
    QCOMPARE(dialog.secondPart(), QStringLiteral("whois.example.net"));
    // The host came from the entry, not from the default.
    QVERIFY(!dialog.address().hostDefaulted);
}

void LookupWindowTest::commandsOpenLookupWindows_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    // The finger row needs the socat server and asks in.fingerd about root.
    QTest::newRow("Ctrl+F") << int(Command::FingerWindow) << QKeySequence(Qt::CTRL | Qt::Key_F)
                            << QStringLiteral("root@127.0.0.217")
                            << QStringLiteral("Finger Lookup: root@127.0.0.217 - Finished");
    // The entry names no host, so the default comes from KIV_WHOIS_SERVER, which the test sets to
    // its own server.
    QTest::newRow("Ctrl+W, default server")
        << int(Command::WhoisWindow) << QKeySequence(Qt::CTRL | Qt::Key_W)
        << QStringLiteral("example.com")
        << QStringLiteral("Whois Lookup: example.com@127.0.0.216 - Finished");
    // An empty key sequence means the test triggers the menu action itself.
    QTest::newRow("the Whois menu item")
        << int(Command::WhoisWindow) << QKeySequence() << QStringLiteral("example.com@127.0.0.216")
        << QStringLiteral("Whois Lookup: example.com@127.0.0.216 - Finished");
}

// Each command through its key or menu item, the real dialog answered as the user would.
void LookupWindowTest::commandsOpenLookupWindows() {
    QFETCH(int, command);
    QFETCH(QKeySequence, key);
    QFETCH(QString, entry);
    QFETCH(QString, title);
    QString problem;
    // Only the finger row needs socat; the whois rows run without it.
    if (command == Command::FingerWindow && !startFingerServer(&problem))
        QSKIP(qPrintable(problem));
    TestWhoisServer whois("127.0.0.216");
    REQUIRE_LISTENING(whois);
    whois.answer = [](const QByteArray& query) { return "answer to " + query; };
    // DefaultWhoisServer prefers this variable to any stored setting, which sends the
    // default-server row to the test server.
    qputenv("KIV_WHOIS_SERVER", "127.0.0.216");

    KivDurations durations;
    // A 1 ms splash keeps start-up short.
    durations.splash = 1ms;
    KivCopy kiv(kCopyAddress, durations);
    QVERIFY(kiv.app->InitInstance({}));
    CMainFrame* frame = kiv.app->mainFrame();
    // Activation can take a few turns of the event loop, so it is retried until the frame is
    // active.
    QTRY_VERIFY([frame] {
        QApplication::setActiveWindow(frame);
        return frame->isActiveWindow();
    }());
    const int windowsBefore = kiv.app->windowCount();

    // The dialog is modal and runs inside the command, so a zero-interval timer served by its
    // event loop fills the entry and clicks OK, then stops after its first dialog.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&answerer, entry] {
        auto* dialog = qobject_cast<CLookupDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answerer.stop();
        dialog->findChild<QLineEdit*>(QStringLiteral("addressEdit"))->setText(entry);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")),
                          Qt::LeftButton);
    });
    answerer.start(0);
    QAction* action = frame->action(command);
    QVERIFY(action && action->isEnabled());
    if (key.isEmpty()) {
        action->trigger();
    } else {
        // Keys go to the focused widget, or to the frame when nothing has focus, so the shortcut
        // is handled as a user's key press would be.
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : frame, key);
    }
    // Cleared once the command has returned, so later tests see no variable.
    qunsetenv("KIV_WHOIS_SERVER");
    // Compared without waiting, because the window already exists when the command returns.
    QCOMPARE(kiv.app->windowCount(), windowsBefore + 1);
    CKivView* view = kiv.app->lastCreatedView();
    QCOMPARE(view->kind(),
             command == Command::FingerWindow ? WindowKind::Finger : WindowKind::Whois);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), title, kAnswerTimeoutMs);
    // The finger reply depends on in.fingerd, so only the whois text is checked exactly.
    if (command == Command::WhoisWindow)
        QCOMPARE(view->toPlainText(), QStringLiteral("answer to example.com\n"));

    // In the window, the edit commands are greyed and Copy works.
    QApplication::setActiveWindow(frame);
    view->setFocus();
    // The frame's command states follow the active view, which must be this window before they are
    // checked.
    QTRY_COMPARE(kiv.app->activeView(), view);
    view->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard"));
    // Refreshes the actions now instead of waiting for the frame to do it.
    frame->updateCommandStates();
    for (const int edit : {Command::Cut, Command::Delete, Command::Paste, Command::Undo})
        QVERIFY2(!frame->action(edit)->isEnabled(), qPrintable(QString::number(edit)));
    QVERIFY(frame->action(Command::Copy)->isEnabled());
    const QString before = view->toPlainText();
    // Undo and paste keys sent to the view must leave the text unchanged, not just show as
    // disabled in the menu.
    QTest::keySequence(view, QKeySequence(Qt::CTRL | Qt::Key_Z));
    QTest::keySequence(view, QKeySequence(Qt::CTRL | Qt::Key_V));
    QCOMPARE(view->toPlainText(), before);
    frame->action(Command::Copy)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), before);
}

void LookupWindowTest::cancelledDialogOpensNothing() {
    KivDurations durations;
    durations.splash = 1ms;
    KivCopy kiv(kCopyAddress, durations);
    QVERIFY(kiv.app->InitInstance({}));
    const int windowsBefore = kiv.app->windowCount();
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, &canceller, [] {
        if (auto* dialog = qobject_cast<CLookupDialog*>(QApplication::activeModalWidget()))
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                              Qt::LeftButton);
    });
    // As in the test above, a zero-interval timer answers each modal dialog, this time with
    // Cancel, for both commands.
    canceller.start(0);
    kiv.app->OnCommand(Command::WhoisWindow);
    kiv.app->OnCommand(Command::FingerWindow);
    // A cancelled dialog creates no window.
    QCOMPARE(kiv.app->windowCount(), windowsBefore);
    // The next window is still a document.
    kiv.app->OnCommand(Command::FileNew);
    QCOMPARE(kiv.app->lastCreatedView()->kind(), WindowKind::Document);
}

QTEST_MAIN(LookupWindowTest)
#include "tst_lookupwindow.moc"
