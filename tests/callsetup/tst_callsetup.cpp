/*
 * Exercises both sides of Kiv's call set-up over real loopback connections, either as two
 * CallSetupSide instances or as one side facing a QTcpSocket or QTcpServer that writes the
 * handshake bytes a data row gives. In the exchange these tests drive, the answerer greets with
 * KHIAM and its name, the caller sends KRIAM with a call kind and its name, and the answerer
 * replies KHKIV with an integer, where 1 accepts and 0 refuses. The kriam, khiam and khkiv helpers
 * build those messages from WireFormat encodings, and ScriptedCaller gathers every byte it reads.
 * Each test polls with waitUntil and then checks recorded sounds, status texts, prompts, title
 * forms, socket-table counts and callState, which the tests read as 2 waiting for KHIAM, 3 waiting
 * for KHKIV and 4 handed to a window.
 */
#include "CallSetupSide.h"
#include "ProcessUsage.h"
#include "ResettingPeer.h"
#include "base/KivMessages.h"
#include "chat/ChatMessage.h"
#include "net/WireFormat.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace std::chrono_literals;

namespace {

// Each copy in these tests has an address of its own.
const char* const kAnswererAddress = "127.0.0.21";
// A listener and several callers share kKivPort in one process, so each gets its own loopback
// address; the answering side can also tell callers apart by source address. Nothing in these
// tests listens on kNobodyAddress, so a call to it cannot connect.
const char* const kCallerAddress = "127.0.0.22";
const char* const kNobodyAddress = "127.0.0.23";
const char* const kScriptedAnswererAddress = "127.0.0.24";
// Second callers come from this address so they do not share the per-address set-up limit with the
// callers bound to kCallerAddress.
const char* const kOtherCallerAddress = "127.0.0.25";

// These are compared with the sound names the fake player records. The two texts below are
// compared verbatim with the status texts the fake host records.
const QString kConnectFailed = SoundEvent::ConnectFailed;
const QString kConnectSuccess = SoundEvent::ConnectSuccess;
const QString kRefusedSound = SoundEvent::ConnectionRefused;
const QString kIncomingCall = SoundEvent::IncomingCall;
const QString kIncomingFile = SoundEvent::IncomingFile;
const QString kUnable = QStringLiteral("Unable to establish remote connection");
const QString kRefusedText = QStringLiteral("Remote user refused connection");

// The defaults keep every time limit well beyond a test's run. Rows that expect a tag to never
// arrive pass a short tagWait, for example 300 ms, so the timeout fires quickly. Tests whose peers
// must sit idle pass 60 s so no limit cleans up for them.
KivDurations shortDurations(std::chrono::milliseconds tagWait = 5s,
                            std::chrono::milliseconds promptTimeout = 5s,
                            std::chrono::milliseconds linger = 60s) {
    KivDurations durations;
    durations.tagWait = tagWait;
    durations.promptTimeout = promptTimeout;
    durations.refusedCallLinger = linger;
    return durations;
}

// Thin wrappers that keep the data rows short. Rows that need a length disagreeing with the bytes
// build it by hand as integer(length) followed by the bytes.
QByteArray integer(qint32 value) {
    return WireFormat::encodeInteger(value);
}

QByteArray text(const QByteArray& bytes) {
    return WireFormat::encodeText(bytes);
}

// The tests wait for 9 received bytes and then compare them with khkiv(answer). That only passes
// if the "KHKIV" tag plus the encoded integer is 9 bytes, so the integer is four bytes, and
// "KRIAM\x01\x00" carries half a call kind.
QByteArray kriam(qint32 callKind, const QByteArray& name) {
    return "KRIAM" + integer(callKind) + text(name);
}

QByteArray khiam(const QByteArray& name) {
    return "KHIAM" + text(name);
}

QByteArray khkiv(qint32 answer) {
    return "KHKIV" + integer(answer);
}

// The KIV_KM_SETTITLE forms a window received, in order.
QList<int> titleForms(const EventRecorder& window) {
    QList<int> forms;
    for (const auto& entry : window.entries) {
        if (entry.type == KIV_KM_SETTITLE) {
            if (entry.code != 0)
                return {-1}; // the first parameter is always 0
            forms << int(entry.socket);
        }
    }
    return forms;
}

// A peer that speaks the handshake byte by byte as a test row tells it.
struct ScriptedCaller {
    // The lambdas use the socket as their context object, so their connections end when the socket
    // is destroyed.
    QTcpSocket socket;
    QByteArray received;
    // The flag is latched, so connectTo also succeeds for callers the answerer closes immediately
    // after accepting, as over-limit callers are.
    bool connected = false; // once connected, even if closed since

    ScriptedCaller() {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                         [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::connected, &socket, [this] { connected = true; });
    }
    // The source address is bound before connecting, so the answering side counts this caller
    // against that address. The result is false only if the connected signal never arrives within
    // waitUntil's time.
    bool connectTo(const char* address, const char* from = kCallerAddress) {
        socket.bind(QHostAddress(QString::fromLatin1(from)));
        socket.connectToHost(QString::fromLatin1(address), CSocketManager::kKivPort);
        return waitUntil([this] { return connected; });
    }
    // flush writes the bytes out immediately, so an abort() right after a send, as in
    // HangUpAfterSending, still lets them reach the peer.
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    // This is also true after this side's own abort, so tests call it only where the scripted
    // caller has not closed the socket itself.
    bool closedByPeer() const { return socket.state() == QAbstractSocket::UnconnectedState; }
};

// What the test does to the call while the answerer's prompt is open. HangUpAfterSending instead
// aborts right after the row's bytes are sent.
enum class DuringPrompt { Nothing, CallerHangsUp, MachineSwitchedOn, HangUpAfterSending };

} // namespace

// Registered so QTest data columns can hold these types.
Q_DECLARE_METATYPE(FakeHost::Prompt)
Q_DECLARE_METATYPE(DuringPrompt)

// Both sides of the call set-up handshake over real loopback connections.
class CallSetupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In test mode QStandardPaths uses test locations, so anything stored during these runs stays
    // away from the user's own directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void chatCall_data();
    void chatCall();
    void calleeUnreachable();
    void answererAgainstScriptedCaller_data();
    void answererAgainstScriptedCaller();
    void refusedCallerThatStaysIsClosedAfterTheLinger();
    void callerAgainstScriptedAnswerer_data();
    void callerAgainstScriptedAnswerer();
    void bytesBehindTheLastMessageGoToTheWindow();
    void stalledPeersHoldUpNobody();
    void kriamWaitsBehindBroadcastsWithoutHoldingUpTheCall();
    void silentPeerDoesNotDelayAnAnswer();
    void promptsAreAnsweredInAnyOrder();
    void connectAndResetLoop();
    void junkIsSkippedWithoutSpinning_data();
    void junkIsSkippedWithoutSpinning();
    void idleCallersAreLimitedAndClosed();
    void answerHeader_data();
    void answerHeader();
};

// ---- two copies -------------------------------------------------------------------------------

void CallSetupTest::chatCall_data() {
    // A null name and an empty one are different rows. Both are expected to show the defaults "Kiv
    // Server" and "Kiv Client".
    QTest::addColumn<QByteArray>("answererName"); // null: not stored
    QTest::addColumn<QByteArray>("callerName");
    QTest::addColumn<FakeHost::Prompt>("prompt");
    QTest::addColumn<bool>("machineOn");
    QTest::addColumn<bool>("machineBusy");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("answererSeenAs");
    QTest::addColumn<QByteArray>("callerSeenAs");
    QTest::addColumn<QByteArrayList>("prompts");
    QTest::addColumn<QStringList>("answererSounds");

    // A default-constructed QByteArray is null, unlike QByteArray(""), which is empty but not
    // null. The "no names stored" row relies on that difference.
    const QByteArray none;
    QTest::newRow("accepted") << QByteArray("Ann") << QByteArray("Bob") << FakeHost::Accept << false
                              << false << true << QByteArray("Ann") << QByteArray("Bob")
                              << QByteArrayList{"Bob"} << QStringList{kIncomingCall};
    QTest::newRow("accepted, empty names stored")
        << QByteArray("") << QByteArray("") << FakeHost::Accept << false << false << true
        << QByteArray("Kiv Server") << QByteArray("Kiv Client") << QByteArrayList{"Kiv Client"}
        << QStringList{kIncomingCall};
    QTest::newRow("accepted, no names stored")
        << none << none << FakeHost::Accept << false << false << true << QByteArray("Kiv Server")
        << QByteArray("Kiv Client") << QByteArrayList{"Kiv Client"} << QStringList{kIncomingCall};
    QTest::newRow("refused by the user")
        << QByteArray("Ann") << QByteArray("Bob") << FakeHost::Refuse << false << false << false
        << QByteArray("Ann") << QByteArray("Bob") << QByteArrayList{"Bob"}
        << QStringList{kIncomingCall, kConnectFailed};
    // The prompt would refuse, but the call still goes through with no prompt and no sound on the
    // answering side, because the machine answers it.
    QTest::newRow("answering machine takes the call")
        << QByteArray("Ann") << QByteArray("Bob") << FakeHost::Refuse << true << false << true
        << QByteArray("Ann") << QByteArray("Bob") << QByteArrayList{} << QStringList{};
    // The machine, already taken by another call, refuses without a prompt. The answering side
    // plays only the failure sound.
    QTest::newRow("answering machine busy with another call")
        << QByteArray("Ann") << QByteArray("Bob") << FakeHost::Accept << true << true << false
        << QByteArray("Ann") << QByteArray("Bob") << QByteArrayList{}
        << QStringList{kConnectFailed};
}

void CallSetupTest::chatCall() {
    QFETCH(QByteArray, answererName);
    QFETCH(QByteArray, callerName);
    QFETCH(FakeHost::Prompt, prompt);
    QFETCH(bool, machineOn);
    QFETCH(bool, machineBusy);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, answererSeenAs);
    QFETCH(QByteArray, callerSeenAs);
    QFETCH(QByteArrayList, prompts);
    QFETCH(QStringList, answererSounds);

    // The answerer gets a 200 ms prompt time limit. Names are passed per row, so the null and
    // empty cases reach the stored-name handling.
    CallSetupSide answerer(kAnswererAddress, shortDurations(5s, 200ms), answererName);
    CallSetupSide caller(kCallerAddress, shortDurations(), callerName);
    QVERIFY(answerer.listener != kNoSocket);
    answerer.host.prompt = prompt;
    answerer.host.machineOn = machineOn;
    answerer.host.machineBusy = machineBusy;
    // Kept so the refused branch can check that the answerer's table shrinks back once the caller
    // closes.
    const int answererSlotsBefore = answerer.sockets->socketCount();

    // call() returns at once. The title change in the chat window marks the outcome, so it is
    // awaited before any check.
    const SocketId call = caller.call(kAnswererAddress);
    QVERIFY(call != kNoSocket);
    QVERIFY(caller.chatWindow.waitFor(KIV_KM_SETTITLE));
    QCOMPARE(caller.sockets->socket(call)->peerName(), answererSeenAs);
    QCOMPARE(answerer.host.callPrompts, prompts);
    QVERIFY(answerer.host.filePrompts.isEmpty());
    QVERIFY(answerer.host.transferWindows.isEmpty());
    QVERIFY(answerer.host.statusTexts.isEmpty());

    if (accepted) {
        // For an accepted call, the connection ends in state 4, and the chat window becomes the
        // receiver of its events.
        QCOMPARE(titleForms(caller.chatWindow), QList<int>{0});
        QCOMPARE(caller.player.events, QStringList{kConnectSuccess});
        QVERIFY(caller.host.statusTexts.isEmpty());
        CManagedSocket* callerSocket = caller.sockets->socket(call);
        QCOMPARE(callerSocket->callState(), 4);
        QCOMPARE(callerSocket->eventWindow(), static_cast<QObject*>(&caller.chatWindow));
        QVERIFY(caller.chatWindow.waitFor(ORV_SM_GETREMOTEINFO));
        QCOMPARE(callerSocket->peerAddress(), QString::fromLatin1(kAnswererAddress));

        QCOMPARE(answerer.host.remoteWindows.size(), 1);
        const SocketId answered = answerer.host.remoteWindows.first();
        QCOMPARE(answerer.sockets->socket(answered)->callState(), 4);
        QCOMPARE(answerer.sockets->socket(answered)->peerName(), callerSeenAs);
        QCOMPARE(answerer.player.events, answererSounds);
        // The expected header is the text of the "morning" row of answerHeader_data followed by a
        // blank line. It is set only when the machine took the call.
        QCOMPARE(answerer.host.answerHeader,
                 machineOn ? QByteArray("Connection requested on Mon, Dec 07, 2026  9:05 AM"
                                        "\r\n\r\n")
                           : QByteArray());
        // Taking the call marks the machine busy, so machineBusy ends equal to machineOn in the
        // accepted rows.
        QCOMPARE(answerer.host.machineBusy, machineOn);

        // From now on each side's data goes to the window that owns the connection.
        caller.sockets->SendText(call, "hello", false);
        QVERIFY(answerer.adoptingView.waitFor(ORV_SM_DATAREADY, answered));
        answerer.sockets->SendText(answered, "hi", false);
        QVERIFY(caller.chatWindow.waitFor(ORV_SM_DATAREADY, call));
        QCOMPARE(answerer.frame.countOf(ORV_SM_DATAREADY, answered), 1); // KRIAM alone
    } else {
        // A refusal gives title form 1, the refused sound and the refused status text on the
        // calling side, and closes the caller's connection.
        QCOMPARE(titleForms(caller.chatWindow), QList<int>{1});
        QCOMPARE(caller.player.events, QStringList{kRefusedSound});
        QCOMPARE(caller.host.statusTexts, QStringList{kRefusedText});
        QVERIFY(!caller.sockets->IsOpen(call));
        // The chat window keeps its connection and removes it when it closes.
        QVERIFY(caller.sockets->IsInTable(call));
        QVERIFY(answerer.host.remoteWindows.isEmpty());
        // The caller's close ends the refused call on the answering side, and frees its slot.
        QVERIFY(waitUntil([&] { return answerer.sockets->socketCount() == answererSlotsBefore; }));
        QCOMPARE(answerer.player.events, answererSounds);
        QVERIFY(answerer.host.statusTexts.isEmpty());
    }
}

// An unreachable callee ends like a refusal in title form and table entry. However, it plays
// ConnectFailed and sets no status text.
void CallSetupTest::calleeUnreachable() {
    CallSetupSide caller(kCallerAddress, shortDurations());
    const SocketId call = caller.call(kNobodyAddress);
    QVERIFY(call != kNoSocket);
    QVERIFY(caller.chatWindow.waitFor(KIV_KM_SETTITLE));
    QCOMPARE(titleForms(caller.chatWindow), QList<int>{1});
    QCOMPARE(caller.player.events, QStringList{kConnectFailed});
    QVERIFY(caller.host.statusTexts.isEmpty());
    QVERIFY(!caller.sockets->IsOpen(call));
    QVERIFY(caller.sockets->IsInTable(call));
}

// ---- the answering side against a caller that sends what the row says ------------------------

void CallSetupTest::answererAgainstScriptedCaller_data() {
    // The bytes the scripted caller writes once the greeting has arrived.
    QTest::addColumn<QByteArray>("afterKhiam"); // empty: the caller hangs up
    QTest::addColumn<FakeHost::Prompt>("prompt");
    QTest::addColumn<DuringPrompt>("duringPrompt");
    QTest::addColumn<bool>("machineOn");
    QTest::addColumn<bool>("acceptFiles");
    QTest::addColumn<QByteArrayList>("callPrompts");
    QTest::addColumn<QByteArrayList>("filePrompts");
    // 1 accepts, 0 refuses, and -1 means the caller receives no KHKIV at all.
    QTest::addColumn<int>("answer");     // -1: none comes
    QTest::addColumn<int>("windowKind"); // 0 none, 1 remote, 3 transfer
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<QStringList>("statusTexts");

    // A name of exactly kMaxPeerNameLength bytes is accepted. One byte more is refused before any
    // prompt opens.
    const QByteArray longest(CCallSetup::kMaxPeerNameLength, 'n');
    const FakeHost::Prompt accept = FakeHost::Accept;
    const DuringPrompt nothing = DuringPrompt::Nothing;
    // A partial tag and a stray byte sit in front of the real message. The scan has to find the
    // full KRIAM after "KRIA" failed to complete.
    QTest::newRow("stray bytes before KRIAM")
        << QByteArray("xx\x01KRIA") + kriam(1, "Cy") << accept << nothing << false << false
        << QByteArrayList{"Cy"} << QByteArrayList{} << 1 << 1 << QStringList{kIncomingCall}
        << QStringList{};
    QTest::newRow("name length 0")
        << kriam(1, "") << accept << nothing << false << false << QByteArrayList{""}
        << QByteArrayList{} << 1 << 1 << QStringList{kIncomingCall} << QStringList{};
    // A negative length is expected to read as an empty name rather than fail, so the prompt shows
    // "".
    QTest::newRow("negative name length reads no name")
        << QByteArray("KRIAM") + integer(1) + integer(-3) << accept << nothing << false << false
        << QByteArrayList{""} << QByteArrayList{} << 1 << 1 << QStringList{kIncomingCall}
        << QStringList{};
    QTest::newRow("longest name") << kriam(1, longest) << accept << nothing << false << false
                                  << QByteArrayList{longest} << QByteArrayList{} << 1 << 1
                                  << QStringList{kIncomingCall} << QStringList{};
    QTest::newRow("name too long is refused without a prompt")
        << kriam(1, longest + 'n') << accept << nothing << false << false << QByteArrayList{}
        << QByteArrayList{} << 0 << 0 << QStringList{kConnectFailed} << QStringList{};
    // The oversized name's bytes contain a complete KRIAM. The row expects a single refusal and
    // one failure sound, so the answering side does not find that inner message and prompt for it.
    QTest::newRow("a name too long that hides another KRIAM is still refused once")
        << kriam(1, "KRIAM" + integer(1) + text("Cy") + longest) << accept << nothing << false
        << false << QByteArrayList{} << QByteArrayList{} << 0 << 0 << QStringList{kConnectFailed}
        << QStringList{};
    // The length promises 9 bytes but only 2 come before the abort. No prompt opens, and the
    // failure sound plays without a status text.
    QTest::newRow("KRIAM cut short by a hang-up opens no prompt")
        << QByteArray("KRIAM") + integer(1) + integer(9) + "Cy" << accept
        << DuringPrompt::HangUpAfterSending << false << false << QByteArrayList{}
        << QByteArrayList{} << -1 << 0 << QStringList{kConnectFailed} << QStringList{};
    // Call kinds other than 1 and 3 are refused without a prompt.
    for (const int kind : {0, 2, 4, -1})
        QTest::addRow("call kind %d refused", kind)
            << kriam(kind, "Cy") << accept << nothing << false << false << QByteArrayList{}
            << QByteArrayList{} << 0 << 0 << QStringList{kConnectFailed} << QStringList{};
    // With acceptFiles false, the file prompt opens and refuses, so KHKIV 0 is sent.
    QTest::newRow("file call refused until there is a file prompt")
        << kriam(3, "Cy") << accept << nothing << false << false << QByteArrayList{}
        << QByteArrayList{"Cy"} << 0 << 0 << QStringList{kIncomingFile, kConnectFailed}
        << QStringList{};
    QTest::newRow("file call accepted opens a transfer window")
        << kriam(3, "Cy") << accept << nothing << false << true << QByteArrayList{}
        << QByteArrayList{"Cy"} << 1 << 3 << QStringList{kIncomingFile} << QStringList{};
    // With the answering machine on, a file call is refused outright, and no file prompt is shown.
    QTest::newRow("file call with the answering machine on")
        << kriam(3, "Cy") << accept << nothing << true << true << QByteArrayList{}
        << QByteArrayList{} << 0 << 0 << QStringList{kConnectFailed} << QStringList{};
    // These are the sounds and status text the row expects when the caller aborts while the prompt
    // is open: an incoming sound, then two failure sounds and the "unable" text.
    QTest::newRow("caller hangs up while the prompt is open")
        << kriam(1, "Cy") << accept << DuringPrompt::CallerHangsUp << false << false
        << QByteArrayList{"Cy"} << QByteArrayList{} << -1 << 0
        << QStringList{kIncomingCall, kConnectFailed, kConnectFailed} << QStringList{kUnable};
    // Switching the machine on mid-prompt does not divert the call. The prompt's answer still
    // decides it, and the later check finds no answer header.
    QTest::newRow("machine switched on while the prompt is open")
        << kriam(1, "Cy") << accept << DuringPrompt::MachineSwitchedOn << false << false
        << QByteArrayList{"Cy"} << QByteArrayList{} << 1 << 1 << QStringList{kIncomingCall}
        << QStringList{};
    // An empty afterKhiam makes the caller close gracefully right after the greeting. No status
    // text is expected, unlike the timeout row below.
    QTest::newRow("caller hangs up instead of KRIAM")
        << QByteArray() << accept << nothing << false << false << QByteArrayList{}
        << QByteArrayList{} << -1 << 0 << QStringList{kConnectFailed} << QStringList{};
    // "KRIAX" never completes a tag, so the 300 ms tag wait expires. The connection is then closed
    // with the "unable" text.
    QTest::newRow("KRIAM never comes")
        << QByteArray("KRIAX") << accept << nothing << false << false << QByteArrayList{}
        << QByteArrayList{} << -1 << 0 << QStringList{kConnectFailed} << QStringList{kUnable};
}

void CallSetupTest::answererAgainstScriptedCaller() {
    QFETCH(QByteArray, afterKhiam);
    QFETCH(FakeHost::Prompt, prompt);
    QFETCH(DuringPrompt, duringPrompt);
    QFETCH(bool, machineOn);
    QFETCH(bool, acceptFiles);
    QFETCH(QByteArrayList, callPrompts);
    QFETCH(QByteArrayList, filePrompts);
    QFETCH(int, answer);
    QFETCH(int, windowKind);
    QFETCH(QStringList, sounds);
    QFETCH(QStringList, statusTexts);

    // A 300 ms tag wait lets the rows with a missing KRIAM end quickly.
    CallSetupSide answerer(kAnswererAddress, shortDurations(300ms));
    answerer.host.prompt = prompt;
    answerer.host.machineOn = machineOn;
    answerer.host.acceptFiles = acceptFiles;
    const int slotsBefore = answerer.sockets->socketCount();

    ScriptedCaller caller;
    if (duringPrompt == DuringPrompt::CallerHangsUp) {
        // The abort happens inside the prompt, and the main frame's close notice is awaited before
        // the prompt returns its answer. The answer is therefore given for a connection that has
        // already ended.
        answerer.host.whilePromptIsOpen = [&] {
            caller.socket.abort();
            // The close is handled while the prompt is still open.
            QVERIFY(answerer.frame.waitFor(ORV_SM_CLOSED));
        };
    } else if (duringPrompt == DuringPrompt::MachineSwitchedOn) {
        answerer.host.whilePromptIsOpen = [&] { answerer.host.machineOn = true; };
    }
    // The greeting must arrive and match exactly before the row's bytes are sent. An answerer with
    // no stored name greets as "Kiv Server".
    QVERIFY(caller.connectTo(kAnswererAddress));
    const QByteArray greeting = khiam("Kiv Server");
    QVERIFY(waitUntil([&] { return caller.received.size() >= greeting.size(); }));
    QCOMPARE(caller.received, greeting);
    caller.received.clear();

    if (afterKhiam.isEmpty())
        caller.socket.disconnectFromHost();
    else
        caller.send(afterKhiam);
    // The abort follows the flushed send, so the bytes reach the answerer and only the rest of the
    // message is missing.
    if (duringPrompt == DuringPrompt::HangUpAfterSending)
        caller.socket.abort();

    if (answer >= 0) {
        // 9 bytes is the size of a complete KHKIV.
        QVERIFY(waitUntil([&] { return caller.received.size() >= 9; }));
        QCOMPARE(caller.received, khkiv(answer));
    } else {
        // Nothing answers: the answering side ends the connection, and its slot is free again.
        QVERIFY(waitUntil([&] { return answerer.sockets->socketCount() == slotsBefore; }));
        QVERIFY(caller.received.isEmpty());
    }

    QCOMPARE(answerer.host.callPrompts, callPrompts);
    QCOMPARE(answerer.host.filePrompts, filePrompts);
    QCOMPARE(answerer.host.remoteWindows.size(), windowKind == 1 ? 1 : 0);
    QCOMPARE(answerer.host.transferWindows.size(), windowKind == 3 ? 1 : 0);
    QVERIFY(answerer.host.answerHeader.isEmpty());

    // After a refusal the answering side keeps the connection, one slot above the start, until the
    // caller hangs up.
    if (answer == 0) {
        // A refused caller hangs up; that ends the call here and frees its slot.
        QCOMPARE(answerer.sockets->socketCount(), slotsBefore + 1);
        caller.socket.disconnectFromHost();
        QVERIFY(waitUntil([&] { return answerer.sockets->socketCount() == slotsBefore; }));
    } else if (answer == 1) {
        // The row's windowKind says which of the host's window lists holds the adopted connection.
        const SocketId adopted = windowKind == 1 ? answerer.host.remoteWindows.first()
                                                 : answerer.host.transferWindows.first();
        QCOMPARE(answerer.sockets->socket(adopted)->callState(), 4);
        QCOMPARE(answerer.sockets->socket(adopted)->peerName(),
                 (windowKind == 1 ? callPrompts : filePrompts).first());
        // The window that adopted the connection now hears of its end; the call set-up does not.
        caller.socket.disconnectFromHost();
        // After adoption the close reaches the adopting view and not the main frame. The socket
        // stays in the table, where its window owns it.
        QVERIFY(answerer.adoptingView.waitFor(ORV_SM_CLOSED, adopted));
        QCOMPARE(answerer.frame.countOf(ORV_SM_CLOSED), 0);
        QVERIFY(answerer.sockets->IsInTable(adopted));
    }
    // An answer given to a prompt is acted on from the event loop.
    QVERIFY(waitUntil([&] { return answerer.player.events.size() >= sounds.size(); }));
    QCOMPARE(answerer.player.events, sounds);
    QCOMPARE(answerer.host.statusTexts, statusTexts);
}

// A refused caller that never closes is dropped by the answering side once refusedCallLinger has
// passed since the refusal. The linger is shortened to 300 ms here.
void CallSetupTest::refusedCallerThatStaysIsClosedAfterTheLinger() {
    const auto linger = 300ms;
    CallSetupSide answerer(kAnswererAddress, shortDurations(5s, 5s, linger));
    answerer.host.prompt = FakeHost::Refuse;
    const int slotsBefore = answerer.sockets->socketCount();
    ScriptedCaller caller;
    QVERIFY(caller.connectTo(kAnswererAddress));
    QVERIFY(waitUntil([&] { return caller.received.size() >= khiam("Kiv Server").size(); }));
    caller.received.clear();
    caller.send(kriam(1, "Cy"));
    QVERIFY(waitUntil([&] { return caller.received.size() >= 9; }));
    QElapsedTimer sinceRefusal;
    sinceRefusal.start();
    QCOMPARE(caller.received, khkiv(0));
    QVERIFY(!caller.closedByPeer());

    // The caller never hangs up: the answering side does, once the linger time is over.
    QVERIFY(waitUntil([&] { return caller.closedByPeer(); }));
    // A 50 ms slack allows for timer granularity in the linger check.
    QVERIFY(sinceRefusal.elapsed() >= std::chrono::milliseconds(linger).count() - 50);
    QCOMPARE(answerer.sockets->socketCount(), slotsBefore);
    QCOMPARE(answerer.player.events, QStringList{kIncomingCall});
    QVERIFY(answerer.host.statusTexts.isEmpty());
}

// ---- the calling side against an answerer that sends what the row says -----------------------

void CallSetupTest::callerAgainstScriptedAnswerer_data() {
    // The greeting is what the scripted answerer writes first. The title column is empty when no
    // title change is expected.
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("reply"); // sent once the whole KRIAM has arrived
    QTest::addColumn<bool>("hangUpAfterReply");
    // state is the caller socket's callState at the end, and open is whether the caller's socket
    // still counts as open.
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("peerName");
    QTest::addColumn<QList<int>>("titles");
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<QStringList>("statusTexts");
    QTest::addColumn<bool>("open");

    // Stray bytes come before KHIAM, and a stray byte plus letters come before KHKIV. The caller
    // has to find both tags anyway.
    QTest::newRow("stray bytes before both tags")
        << QByteArray("junk!KH") + khiam("Srv") << QByteArray("\x01zz") + khkiv(1) << false << 4
        << QByteArray("Srv") << QList<int>{0} << QStringList{kConnectSuccess} << QStringList{}
        << true;
    QTest::newRow("name length 0")
        << khiam("") << khkiv(1) << false << 4 << QByteArray("") << QList<int>{0}
        << QStringList{kConnectSuccess} << QStringList{} << true;
    QTest::newRow("refused") << khiam("Srv") << khkiv(0) << false << 3 << QByteArray("Srv")
                             << QList<int>{1} << QStringList{kRefusedSound}
                             << QStringList{kRefusedText} << false;
    // Neither accepting nor refusing, the answer leaves the call in state 3 and open, with no
    // title, sound or status text.
    QTest::newRow("answer 2 changes nothing")
        << khiam("Srv") << khkiv(2) << false << 3 << QByteArray("Srv") << QList<int>{}
        << QStringList{} << QStringList{} << true;
    // The answer stops after one byte of its integer and the answerer hangs up. This counts as a
    // failure, without the "unable" text.
    QTest::newRow("answer cut short by a hang-up is a failure")
        << khiam("Srv") << QByteArray("KHKIV\x01") << true << 3 << QByteArray("Srv")
        << QList<int>{1} << QStringList{kConnectFailed} << QStringList{} << false;
    // The KHIAM name is one byte over the limit. The call fails in state 2 with no peer name
    // stored, and the row expects no KRIAM to be compared.
    QTest::newRow("name too long fails the call")
        << QByteArray("KHIAM") + integer(CCallSetup::kMaxPeerNameLength + 1) +
               QByteArray(CCallSetup::kMaxPeerNameLength + 1, 'n')
        << QByteArray() << false << 2 << QByteArray() << QList<int>{1}
        << QStringList{kConnectFailed} << QStringList{kUnable} << false;
    QTest::newRow("longest name") << khiam(QByteArray(CCallSetup::kMaxPeerNameLength, 'n'))
                                  << khkiv(1) << false << 4
                                  << QByteArray(CCallSetup::kMaxPeerNameLength, 'n')
                                  << QList<int>{0} << QStringList{kConnectSuccess} << QStringList{}
                                  << true;
    // A missing tag makes the 300 ms wait run out in the state where that tag was awaited, with
    // the "unable" text.
    QTest::newRow("KHIAM never comes")
        << QByteArray("KHIAX") << QByteArray() << false << 2 << QByteArray() << QList<int>{1}
        << QStringList{kConnectFailed} << QStringList{kUnable} << false;
    QTest::newRow("KHKIV never comes")
        << khiam("Srv") << QByteArray("KHKIX") << false << 3 << QByteArray("Srv") << QList<int>{1}
        << QStringList{kConnectFailed} << QStringList{kUnable} << false;
    // A hang-up after KRIAM fails the call without the "unable" text.
    QTest::newRow("answerer hangs up during set-up")
        << khiam("Srv") << QByteArray() << true << 3 << QByteArray("Srv") << QList<int>{1}
        << QStringList{kConnectFailed} << QStringList{} << false;
}

void CallSetupTest::callerAgainstScriptedAnswerer() {
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, reply);
    QFETCH(bool, hangUpAfterReply);
    QFETCH(int, state);
    QFETCH(QByteArray, peerName);
    QFETCH(QList<int>, titles);
    QFETCH(QStringList, sounds);
    QFETCH(QStringList, statusTexts);
    QFETCH(bool, open);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QString::fromLatin1(kScriptedAnswererAddress)),
                          CSocketManager::kKivPort));
    // A 300 ms tag wait lets the "never comes" rows end quickly.
    CallSetupSide caller(kCallerAddress, shortDurations(300ms), "Bob");
    const SocketId call = caller.call(kScriptedAnswererAddress);
    QVERIFY(call != kNoSocket);
    QVERIFY(waitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* answerer = server.nextPendingConnection();
    QByteArray received;
    const QByteArray expectedKriam = kriam(1, "Bob");
    // The reply is written when the received byte count equals the length of kriam(1, "Bob").
    // Whether those bytes match is checked after the outcome.
    QObject::connect(answerer, &QTcpSocket::readyRead, answerer, [&] {
        received += answerer->readAll();
        if (received.size() == expectedKriam.size()) {
            answerer->write(reply);
            answerer->flush();
            if (hangUpAfterReply)
                answerer->disconnectFromHost();
        }
    });
    // The greeting is written only after the readyRead handler is in place, so the KRIAM it
    // provokes cannot be missed.
    answerer->write(greeting);
    answerer->flush();

    // The outcome is a title change, or else the answer handled without one; whatever the
    // handling posted is delivered before the checks.
    QVERIFY(waitUntil([&] {
        // The row with no title change waits until the main frame has two data notices for the
        // call. The other rows wait for any title entry.
        return titles.isEmpty() ? caller.frame.countOf(ORV_SM_DATAREADY, call) >= 2
                                : !titleForms(caller.chatWindow).isEmpty();
    }));
    // Delivers events the handling posted, so sounds and titles are recorded before they are
    // compared.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(titleForms(caller.chatWindow), titles);
    QCOMPARE(caller.player.events, sounds);
    QCOMPARE(caller.host.statusTexts, statusTexts);
    QVERIFY(caller.sockets->IsInTable(call));
    QCOMPARE(caller.sockets->IsOpen(call), open);
    QCOMPARE(caller.sockets->socket(call)->callState(), state);
    QCOMPARE(caller.sockets->socket(call)->peerName(), peerName);
    // KRIAM is sent only on reaching state 3, so rows that end in state 2 skip this comparison.
    if (state >= 3)
        QCOMPARE(received, expectedKriam);
    if (state == 4)
        QCOMPARE(caller.sockets->socket(call)->eventWindow(),
                 static_cast<QObject*>(&caller.chatWindow));
}

// ---- no peer holds up another ------------------------------------------------------------------

// Bytes that came right behind the last handshake message belong to the window that takes the
// connection, on both sides.
void CallSetupTest::bytesBehindTheLastMessageGoToTheWindow() {
    // Answering side: text sent in the same write as KRIAM has to be readable on the adopted
    // socket and announced to the adopting view.
    CallSetupSide answerer(kAnswererAddress, shortDurations());
    ScriptedCaller caller;
    QVERIFY(caller.connectTo(kAnswererAddress));
    QVERIFY(waitUntil([&] { return !caller.received.isEmpty(); }));
    caller.send(kriam(1, "Cy") + "typed at once");
    QVERIFY(answerer.adoptingView.waitFor(ORV_SM_DATAREADY));
    const SocketId answered = answerer.host.remoteWindows.value(0);
    QCOMPARE(answerer.sockets->ReceiveText(answered, 0, false, 1024), QByteArray("typed at once"));

    // Calling side: text written together with KHKIV has to reach the chat window once the call is
    // adopted.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QString::fromLatin1(kScriptedAnswererAddress)),
                          CSocketManager::kKivPort));
    CallSetupSide calling(kCallerAddress, shortDurations(), "Bob");
    const SocketId call = calling.call(kScriptedAnswererAddress);
    QVERIFY(waitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    QByteArray received;
    QObject::connect(peer, &QTcpSocket::readyRead, peer, [&] {
        received += peer->readAll();
        // The reply is sent only when the complete KRIAM has arrived, so it cannot be cut short.
        if (received == kriam(1, "Bob")) {
            peer->write(khkiv(1) + "hi there");
            peer->flush();
        }
    });
    peer->write(khiam("Srv"));
    QVERIFY(calling.chatWindow.waitFor(ORV_SM_DATAREADY, call));
    QCOMPARE(calling.sockets->ReceiveText(call, 0, false, 1024), QByteArray("hi there"));
}

// A dozen peers that each sent part of a message and went quiet: a new caller is still greeted
// at once and its call goes through, while they wait for their own time limits.
void CallSetupTest::stalledPeersHoldUpNobody() {
    // The 60 s tag wait keeps the stalled peers in set-up for the whole test. The list holds four
    // ways to stop partway: mid-tag, a name shorter than its length, a zero byte before a full
    // KRIAM, and half a call kind. None of them is expected to reach a prompt.
    CallSetupSide answerer(kAnswererAddress, shortDurations(60s));
    const QList<QByteArray> halves{
        "KRI",
        QByteArray("KRIAM") + integer(1) + integer(20) + "Mal",
        QByteArray("\0", 1) + kriam(1, "Hidden"),
        QByteArray("KRIAM") + QByteArray("\x01\x00", 2),
    };
    std::vector<std::unique_ptr<ScriptedCaller>> stalled;
    // All 12 come from one address and each must be greeted, so this relies on
    // kMaxSetupsPerAddress being at least 12.
    for (int i = 0; i < 12; ++i) {
        stalled.push_back(std::make_unique<ScriptedCaller>());
        QVERIFY(stalled.back()->connectTo(kAnswererAddress));
        stalled.back()->send(halves[i % halves.size()]);
    }
    QVERIFY(waitUntil([&] {
        return std::all_of(stalled.begin(), stalled.end(),
                           [](const auto& peer) { return !peer->received.isEmpty(); });
    }));

    // The new caller comes from another address, so the stalled peers' per-address count does not
    // affect it.
    CallSetupSide caller(kOtherCallerAddress, shortDurations(60s), "Bob");
    QElapsedTimer clock;
    clock.start();
    const SocketId call = caller.call(kAnswererAddress);
    // The wait allows up to 3000 ms, but the check below requires the answer within 2000 ms.
    QVERIFY(caller.chatWindow.waitFor(KIV_KM_SETTITLE, -1, 3000));
    qInfo("call past 12 stalled peers answered in %lld ms", clock.elapsed());
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(titleForms(caller.chatWindow), QList<int>{0});
    QCOMPARE(caller.sockets->socket(call)->callState(), 4);
    QCOMPARE(answerer.host.callPrompts, QByteArrayList{"Bob"});
    // Only the new call has left set-up. The 12 stalled peers are still waiting there.
    QCOMPARE(answerer.setup->connectionsInSetUp(), 12);
    for (const auto& peer : stalled)
        QCOMPARE(peer->received, khiam("Kiv Server")); // greeted, and nothing more
}

// A call being placed takes broadcasts from the start. When an answerer that does not read yet
// has let them fill the connection, KRIAM waits in the send queue behind them: the call goes on
// at once, and KRIAM arrives whole, after them, once the answerer reads.
void CallSetupTest::kriamWaitsBehindBroadcastsWithoutHoldingUpTheCall() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QString::fromLatin1(kScriptedAnswererAddress)),
                          CSocketManager::kKivPort));
    CallSetupSide caller(kCallerAddress, shortDurations(), "Bob");
    const SocketId call = caller.call(kScriptedAnswererAddress);
    QVERIFY(waitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* answerer = server.nextPendingConnection();
    // With a one-byte buffer the socket stops taking data from the system, so the connection's
    // buffers fill and the caller's writes back up.
    answerer->setReadBufferSize(1); // reads nothing more until told
    CManagedSocket* s = caller.sockets->socket(call);
    QVERIFY(waitUntil([&] { return s->callState() == 2; })); // connected, waiting for KHIAM

    QByteArray broadcasts;
    // The loop adds 512 KiB broadcasts until the caller's own send queue holds bytes, which shows
    // the connection is full. Each QueueBroadcast is expected to reach exactly one connection.
    for (int i = 0; s->queuedBytes() == 0; ++i) {
        const QByteArray m = ChatMessage::replace(i, i, QByteArray(512 * 1024, 'a')).encode();
        QCOMPARE(caller.sockets->QueueBroadcast(m), 1);
        broadcasts += m;
    }
    answerer->write(khiam("Srv"));
    answerer->flush();
    // Reaching state 3 while bytes are still queued shows that KRIAM was queued behind the
    // broadcasts instead of waiting for them to drain.
    QVERIFY(waitUntil([&] { return s->callState() == 3; })); // KRIAM sent, KHKIV awaited
    QVERIFY(s->queuedBytes() > 0);

    QByteArray received;
    QObject::connect(answerer, &QTcpSocket::readyRead, answerer,
                     [&] { received += answerer->readAll(); });
    // A read buffer size of 0 removes the limit. The readAll picks up bytes already buffered, for
    // which readyRead may not be emitted again.
    answerer->setReadBufferSize(0);
    received += answerer->readAll();
    const QByteArray expected = broadcasts + kriam(1, "Bob");
    // A longer wait allows for several megabytes to cross loopback.
    QVERIFY(waitUntil([&] { return received.size() >= expected.size(); }, 20000));
    // QVERIFY is used instead of QCOMPARE so a failure does not print megabytes of data.
    QVERIFY(received == expected);
    answerer->write(khkiv(1));
    answerer->flush();
    QVERIFY(waitUntil([&] { return s->callState() == 4; }));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(titleForms(caller.chatWindow), QList<int>{0});
}

// A peer that sends half of its call kind while another caller's prompt is open does not hold
// up the answer to that prompt; and a call cut short by a reset opens no prompt.
void CallSetupTest::silentPeerDoesNotDelayAnAnswer() {
    // Hold leaves prompts open and records their answer callbacks in openPrompts for the test to
    // call.
    CallSetupSide answerer(kAnswererAddress, shortDurations(60s));
    answerer.host.prompt = FakeHost::Hold;
    ScriptedCaller real;
    QVERIFY(real.connectTo(kAnswererAddress));
    QVERIFY(waitUntil([&] { return !real.received.isEmpty(); }));
    real.received.clear();
    real.send(kriam(1, "Real"));
    QVERIFY(waitUntil([&] { return answerer.host.openPrompts.size() == 1; }));

    ScriptedCaller silent;
    QVERIFY(silent.connectTo(kAnswererAddress, kOtherCallerAddress));
    QVERIFY(waitUntil([&] { return !silent.received.isEmpty(); }));
    // The tag plus two of the call kind's four bytes, then silence. This peer stays in set-up for
    // the 60 s tag wait.
    silent.send(QByteArray("KRIAM\x01\x00", 7));
    ScriptedCaller cut;
    QVERIFY(cut.connectTo(kAnswererAddress, kOtherCallerAddress));
    QVERIFY(waitUntil([&] { return !cut.received.isEmpty(); }));
    // The name length promises 9 bytes, 3 arrive, and then a reset follows. Only the failure sound
    // is expected, and no prompt.
    cut.send(QByteArray("KRIAM") + integer(1) + integer(9) + "Cut");
    cut.socket.abort();
    QVERIFY(waitUntil([&] { return answerer.player.events.contains(kConnectFailed); }));

    QElapsedTimer clock;
    clock.start();
    // Answering the held prompt has to produce KHKIV within a second, even with the silent peer
    // still waiting.
    answerer.host.openPrompts.takeFirst()(true);
    QVERIFY(waitUntil([&] { return real.received.size() >= 9; }, 2000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(real.received, khkiv(1));
    QCOMPARE(answerer.host.remoteWindows.size(), 1);
    QCOMPARE(answerer.host.callPrompts, QByteArrayList{"Real"});
    QVERIFY(answerer.host.openPrompts.isEmpty());
    QVERIFY(silent.socket.state() == QAbstractSocket::ConnectedState);
}

// Two prompts on screen: each can be answered first, and each answer reaches its own caller.
void CallSetupTest::promptsAreAnsweredInAnyOrder() {
    CallSetupSide answerer(kAnswererAddress, shortDurations(60s));
    answerer.host.prompt = FakeHost::Hold;
    ScriptedCaller older;
    ScriptedCaller newer;
    QVERIFY(older.connectTo(kAnswererAddress));
    QVERIFY(newer.connectTo(kAnswererAddress, kOtherCallerAddress));
    QVERIFY(waitUntil([&] { return !older.received.isEmpty() && !newer.received.isEmpty(); }));
    older.received.clear();
    newer.received.clear();
    older.send(kriam(1, "Older"));
    QVERIFY(waitUntil([&] { return answerer.host.openPrompts.size() == 1; }));
    newer.send(kriam(1, "Newer"));
    QVERIFY(waitUntil([&] { return answerer.host.openPrompts.size() == 2; }));
    QCOMPARE(answerer.host.callPrompts, (QByteArrayList{"Older", "Newer"}));

    // The older prompt is answered first, while the newer one is still open.
    answerer.host.openPrompts[0](true);
    // Each answer goes to the connection whose prompt gave it. The newer caller has received
    // nothing yet.
    QVERIFY(waitUntil([&] { return older.received.size() >= 9; }));
    QCOMPARE(older.received, khkiv(1));
    QVERIFY(newer.received.isEmpty());
    answerer.host.openPrompts[1](false);
    QVERIFY(waitUntil([&] { return newer.received.size() >= 9; }));
    QCOMPARE(newer.received, khkiv(0));
    // A prompt answers once; a second answer changes nothing.
    answerer.host.openPrompts[1](true);
    // Gives any action from the second answer a chance to run before checking that no second
    // window opened.
    QCoreApplication::processEvents();
    QCOMPARE(answerer.host.remoteWindows.size(), 1);
}

// A peer that connects and resets at once, thousands of times: every connection leaves the table
// again, memory stays flat, and nothing but the close reaches the main frame for each.
void CallSetupTest::connectAndResetLoop() {
    // With a 60 s tag wait no time limit cleans up during the loop, so every connection must leave
    // through its own close.
    CallSetupSide answerer(kAnswererAddress, shortDurations(60s));
    const int slotsBefore = answerer.sockets->socketCount();
    // A loop fails if any connect fails, or if the table and the set-up count do not both return
    // to their starting values.
    const auto loop = [&](int count) {
        if (!connectAndResetMany(kAnswererAddress, kCallerAddress, count))
            return false;
        // Connections beyond the per-address limit are closed at once; the others by their
        // close.
        return waitUntil([&] {
            return answerer.sockets->socketCount() == slotsBefore &&
                   answerer.setup->connectionsInSetUp() == 0;
        });
    };
    // The first 500 connections come before the memory baseline is taken, so allocations they
    // cause are not counted against the next 3000.
    const bool firstLoop = loop(500);
    QVERIFY2(firstLoop, qPrintable(QStringLiteral("%1 accepted, %2 closed, %3 sockets, %4 errors")
                                       .arg(answerer.frame.countOf(ORV_SM_ACCEPTED))
                                       .arg(answerer.frame.countOf(ORV_SM_CLOSED))
                                       .arg(answerer.sockets->socketCount())
                                       .arg(answerer.frame.countOf(ORV_SM_ERROR))));
    const qint64 residentBefore = residentKiB();
    QVERIFY(loop(3000));
    // 500 + 3000 connections, each expected to give the main frame one accepted notice, including
    // those closed at once for the per-address limit.
    QCOMPARE(answerer.frame.countOf(ORV_SM_ACCEPTED), 3500);
    QVERIFY(answerer.frame.countOf(ORV_SM_CLOSED) > 0);
    // Allows 4 MiB of growth. The check is skipped when residentMemoryTellsLeaks() returns false.
    QVERIFY2(residentKiB() - residentBefore < 4096 || !residentMemoryTellsLeaks(),
             qPrintable(QStringLiteral("%1 KiB more").arg(residentKiB() - residentBefore)));
    // Polls until the CManagedSocket children under sockets match the starting slot count, so
    // removed connections are gone as objects too.
    QTRY_COMPARE(answerer.sockets->findChildren<CManagedSocket*>().size(), slotsBefore);
    QCOMPARE(answerer.setup->connectionsInSetUp(), 0);
    // Every error that reached the main frame was the end of a connection in set-up.
    QCOMPARE(answerer.frame.shownErrors, 0);

    // After the storm, a real call from another address still has to go through.
    CallSetupSide caller(kOtherCallerAddress, shortDurations(), "Bob");
    caller.call(kAnswererAddress);
    QVERIFY(caller.chatWindow.waitFor(KIV_KM_SETTITLE));
    QCOMPARE(titleForms(caller.chatWindow), QList<int>{0});
}

void CallSetupTest::junkIsSkippedWithoutSpinning_data() {
    QTest::addColumn<bool>("kriamFollows");
    QTest::newRow("junk, then a call") << true;
    QTest::newRow("junk alone times out") << false;
}

// 256 KiB with no zero byte and no tag: the scan moves on as the bytes come, and costs little.
void CallSetupTest::junkIsSkippedWithoutSpinning() {
    QFETCH(bool, kriamFollows);
    // The 1500 ms tag wait bounds the row without KRIAM, and the check allows 100 ms of slack
    // below it.
    CallSetupSide answerer(kAnswererAddress, shortDurations(1500ms));
    ScriptedCaller caller;
    QVERIFY(caller.connectTo(kAnswererAddress));
    QVERIFY(waitUntil([&] { return !caller.received.isEmpty(); }));
    caller.received.clear();
    const qint64 cpuBefore = processCpuMs();
    QElapsedTimer clock;
    clock.start();
    // The 'j' bytes hold neither a zero byte nor a tag. Where kriamFollows, the KRIAM comes in the
    // same write, right after the junk.
    caller.send(QByteArray(256 * 1024, 'j') + (kriamFollows ? kriam(1, "Cy") : QByteArray()));
    if (kriamFollows) {
        QVERIFY(waitUntil([&] { return caller.received.size() >= 9; }));
        QCOMPARE(caller.received, khkiv(1));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    } else {
        QVERIFY(waitUntil([&] { return caller.closedByPeer(); }));
        QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(answerer.host.statusTexts, QStringList{kUnable});
    }
    const qint64 cpu = processCpuMs() - cpuBefore;
    qInfo("256 KiB of junk%s: %lld ms of processor time over %lld ms",
          kriamFollows ? " then KRIAM" : " alone", cpu, clock.elapsed());
    // Under 500 ms of processor time, the junk does not trigger repeated rescans. The failure
    // message adds the main frame's data-notice count to help find the cause.
    QVERIFY2(cpu < 500, qPrintable(QStringLiteral("%1 ms of CPU, %2 notices")
                                       .arg(cpu)
                                       .arg(answerer.frame.countOf(ORV_SM_DATAREADY))));
}

// Callers that connect and send nothing: at most kMaxSetupsPerAddress of them from one address
// are kept, each only for the time limit; callers from elsewhere are greeted meanwhile.
void CallSetupTest::idleCallersAreLimitedAndClosed() {
    // A 1500 ms tag wait bounds how long idle callers are kept.
    const auto limit = 1500ms;
    CallSetupSide answerer(kAnswererAddress, shortDurations(limit));
    const int slotsBefore = answerer.sockets->socketCount();
    const int cap = CCallSetup::kMaxSetupsPerAddress;
    std::vector<std::unique_ptr<ScriptedCaller>> idle;
    QElapsedTimer sinceConnected;
    sinceConnected.start();
    // Eight callers more than the per-address cap come from one address. Exactly cap of them are
    // expected to be greeted, and the rest closed at once.
    for (int i = 0; i < cap + 8; ++i) {
        idle.push_back(std::make_unique<ScriptedCaller>());
        QVERIFY(idle.back()->connectTo(kAnswererAddress));
    }
    // Each caller has been settled once it has either been greeted or been closed.
    QVERIFY(waitUntil([&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto& peer) {
                   return !peer->received.isEmpty() || peer->closedByPeer();
               }) == cap + 8;
    }));
    const auto greeted = std::count_if(idle.begin(), idle.end(),
                                       [](const auto& peer) { return !peer->received.isEmpty(); });
    qInfo("%d idle callers from one address: %d greeted, %d closed at once", cap + 8, int(greeted),
          cap + 8 - int(greeted));
    QCOMPARE(int(greeted), cap);
    // Only the greeted callers hold slots.
    QCOMPARE(answerer.sockets->socketCount(), slotsBefore + cap);

    CallSetupSide caller(kOtherCallerAddress, shortDurations(), "Bob");
    caller.call(kAnswererAddress);
    QVERIFY(caller.chatWindow.waitFor(KIV_KM_SETTITLE));
    QCOMPARE(titleForms(caller.chatWindow), QList<int>{0});

    // Once the limit has passed with nothing sent, every idle connection is closed.
    QVERIFY(waitUntil([&] { return answerer.sockets->socketCount() == slotsBefore + 1; }, 10000));
    qInfo("idle callers closed %lld ms after they connected (limit %lld ms)",
          sinceConnected.elapsed(), qint64(std::chrono::milliseconds(limit).count()));
    // A 50 ms slack below the limit allows for timer granularity.
    QVERIFY(sinceConnected.elapsed() >= std::chrono::milliseconds(limit).count() - 50);
    QVERIFY(waitUntil([&] {
        return std::all_of(idle.begin(), idle.end(),
                           [](const auto& peer) { return peer->closedByPeer(); });
    }));
    QCOMPARE(answerer.setup->connectionsInSetUp(), 0);
}

// ---- the answering machine's time stamp --------------------------------------------------------

void CallSetupTest::answerHeader_data() {
    // The rows fix the header's form: a 12-hour clock whose hour is unpadded and preceded by two
    // spaces, with seconds dropped. For example, 0:00:59 gives 12:00 AM and 12:30 gives 12:30 PM.
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QByteArray>("header");

    QTest::newRow("morning") << QDateTime(QDate(2026, 12, 7), QTime(9, 5))
                             << QByteArray("Connection requested on Mon, Dec 07, 2026  9:05 AM");
    QTest::newRow("midnight") << QDateTime(QDate(2027, 1, 3), QTime(0, 0, 59))
                              << QByteArray("Connection requested on Sun, Jan 03, 2027  12:00 AM");
    QTest::newRow("noon") << QDateTime(QDate(2026, 2, 28), QTime(12, 30))
                          << QByteArray("Connection requested on Sat, Feb 28, 2026  12:30 PM");
    QTest::newRow("evening") << QDateTime(QDate(2026, 9, 16), QTime(23, 59))
                             << QByteArray("Connection requested on Wed, Sep 16, 2026  11:59 PM");
}

void CallSetupTest::answerHeader() {
    QFETCH(QDateTime, when);
    QFETCH(QByteArray, header);
    const QLocale before;
    // A German default locale is set to show that the day and month names do not follow the
    // default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // names stay English
    const QByteArray made = CCallSetup::answerHeader(when);
    // The locale is restored before QCOMPARE, which returns on failure, so a failing row cannot
    // leave the locale changed for later tests.
    QLocale::setDefault(before);
    // The header ends with a blank line, "\r\n\r\n", before whatever follows it.
    QCOMPARE(made, header + "\r\n\r\n");
}

// Runs with a QCoreApplication and no GUI. That is enough here, since the windows are recorders.
QTEST_GUILESS_MAIN(CallSetupTest)
#include "tst_callsetup.moc"
