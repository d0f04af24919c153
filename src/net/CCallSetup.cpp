#include "net/CCallSetup.h"

#include "base/KivMessages.h"
#include "base/RegisteredMessage.h"
#include "identity/LocalUserName.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"
#include "net/WinsockError.h"
#include "sound/SoundEvents.h"

#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

namespace {

using Type = HandshakeMessage::Type;

enum CallState : int {
    kStateAnswererWaitsForKriam = 1,
    kStateCallerWaitsForKhiam = 2,
    kStateCallerWaitsForKhkiv = 3,
    kStateEstablished = kCallEstablished,
};

constexpr qint32 kAnswerRefused = 0;
constexpr qint32 kAnswerAccepted = 1;

} // namespace

const QString CCallSetup::kUnableToConnectText =
    QStringLiteral("Unable to establish remote connection");
const QString CCallSetup::kRefusedText = QStringLiteral("Remote user refused connection");
const QByteArray CCallSetup::kAnswererDefaultName(kAnsweringUserNameDefault);
const QByteArray CCallSetup::kCallerDefaultName(kCallingUserNameDefault);

void CCallSetupHost::askIncomingFile(const QByteArray&, Answer answer) {
    answer(false);
}

void CCallSetupHost::openTransferWindow(SocketId) {}

CCallSetup::CCallSetup(CSocketManager& sockets, CSettingsStore& settings, CSoundEvents& sounds,
                       CCallSetupHost& host, QObject* mainFrame, const KivDurations& durations,
                       Clock clock)
    : sockets(sockets), settings(settings), sounds(sounds), host(host), mainFrame(mainFrame),
      durations(durations),
      clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

CCallSetup::~CCallSetup() = default;

bool CCallSetup::handleSocketEvent(QEvent* event) {
    const auto* message = dynamic_cast<const CRegisteredMessage*>(event);
    if (!message)
        return false;
    const auto id = static_cast<SocketId>(message->secondParam());
    const QEvent::Type type = event->type();
    if (type == ORV_SM_ACCEPTED)
        onAccepted(id);
    else if (type == ORV_SM_CONNECTED)
        onConnected(id);
    else if (type == ORV_SM_DATAREADY)
        onDataReady(id);
    else if (type == ORV_SM_CLOSED || type == ORV_SM_NOTCONNECTED)
        onClosed(id);
    else
        return false;
    return true;
}

QByteArray CCallSetup::answerHeader(const QDateTime& when) {
    // Fixed English names: the caller reads this text, whatever language this computer speaks.
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = when.date();
    const QTime time = when.time();
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::asprintf("Connection requested on %s, %s %02d, %d  %d:%02d %s\r\n\r\n",
                             kDays[date.dayOfWeek() - 1], kMonths[date.month() - 1], date.day(),
                             date.year(), hour12, time.minute(), time.hour() < 12 ? "AM" : "PM")
        .toLatin1();
}

QByteArray CCallSetup::effectiveUserName(CSettingsStore& settings, const QByteArray& defaultName) {
    // A peer takes a longer name for a broken connection, so a name that long never goes out.
    return EffectiveUserName(settings, defaultName).left(kMaxPeerNameLength);
}

bool CCallSetup::isEndOfCallSetup(int code, SocketId connection) const {
    return WinsockError::endsConnection(code) && setups.contains(connection);
}

// ---- events ----------------------------------------------------------------------------------

void CCallSetup::onAccepted(SocketId id) {
    CManagedSocket* s = sockets.socket(id);
    if (!s || s->kind() != kSocketConnection)
        return;
    const QHostAddress peer = s->peerHostAddress();
    if (setupsFrom(peer) >= kMaxSetupsPerAddress) {
        // One host already holds enough half-open calls: this one is not even greeted.
        closeConnection(id);
        return;
    }
    Setup& setup = setups[id];
    setup.answering = true;
    setup.peer = peer;
    setup.reader.expect(Type::Kriam, kMaxPeerNameLength);
    s->setCallState(kStateAnswererWaitsForKriam);
    // A real caller sends KRIAM at once; one that sends nothing is not kept for ever.
    startLimit(setup, false);
    send(id, {Type::Khiam, 0, effectiveUserName(settings, kAnswererDefaultName)});
}

void CCallSetup::onConnected(SocketId id) {
    CManagedSocket* s = sockets.socket(id);
    if (!s || s->kind() != kSocketConnection)
        return;
    s->setCallState(kStateCallerWaitsForKhiam);
    setups[id].reader.expect(Type::Khiam, kMaxPeerNameLength);
}

void CCallSetup::onDataReady(SocketId id) {
    CManagedSocket* s = sockets.socket(id);
    if (!s)
        return;
    if (s->kind() != kSocketConnection || !setups.contains(id)) {
        sockets.RearmDataReady(id);
        return;
    }
    s->readAvailable(kReadPerNotice);
    readMessages(id);
}

// The connection ended, or could not be made, while its events still come here.
void CCallSetup::onClosed(SocketId id) {
    // A connection that is already closed was dealt with when it was closed; the end it
    // announced then is not reported a second time.
    if (!sockets.IsOpen(id)) {
        endSetup(id);
        return;
    }
    sounds.PlayEventSound(SoundEvent::ConnectFailed);
    postSetTitle(id, TitleForm::CallEnded);
    closeConnection(id);
}

void CCallSetup::timerEvent(QTimerEvent* event) {
    for (auto it = setups.begin(); it != setups.end(); ++it) {
        if (it->limitTimer == event->timerId()) {
            const SocketId id = it.key();
            stopLimit(*it);
            onTimeOut(id);
            return;
        }
    }
    QObject::timerEvent(event);
}

// The awaited message did not come whole in time, or the caller sent nothing at all.
void CCallSetup::onTimeOut(SocketId id) {
    const auto it = setups.constFind(id);
    if (it == setups.cend())
        return;
    if (!it->answering) {
        failCall(id);
        return;
    }
    sounds.PlayEventSound(SoundEvent::ConnectFailed);
    closeConnection(id);
    host.showStatusText(kUnableToConnectText);
}

// ---- messages --------------------------------------------------------------------------------

// Acts on every whole message that has arrived, then re-arms, unless a prompt holds the
// connection: its notice then stays out until the answer, and what arrives meanwhile waits.
void CCallSetup::readMessages(SocketId id) {
    for (;;) {
        auto it = setups.find(id);
        CManagedSocket* s = sockets.socket(id);
        if (it == setups.end() || !s || it->phase == Phase::Asking)
            break;
        if (it->phase == Phase::Draining) {
            s->inbound().clear();
            break;
        }
        const CHandshakeReader::Status status = it->reader.take(s->inbound());
        if (status == CHandshakeReader::Status::Incomplete) {
            // The 90 seconds count from the first byte of the awaited message.
            if (it->reader.begun() && !it->limitIsTagWait)
                startLimit(*it, true);
            break;
        }
        stopLimit(*it);
        if (status == CHandshakeReader::Status::TooLong)
            onNameTooLong(id);
        else
            onMessage(id, HandshakeMessage(it->reader.message())); // handling may end the set-up
    }
    const auto it = setups.constFind(id);
    if (it == setups.cend() || it->phase != Phase::Asking)
        sockets.RearmDataReady(id);
}

void CCallSetup::onMessage(SocketId id, const HandshakeMessage& message) {
    if (CManagedSocket* s = sockets.socket(id); s && message.type != Type::Khkiv)
        s->setPeerName(message.name);
    switch (message.type) {
    case Type::Kriam:
        onCallerIntroduced(id, message.number, message.name);
        break;
    case Type::Khiam:
        onAnswererIntroduced(id);
        break;
    case Type::Khkiv:
        onAnswer(id, message.number);
        break;
    }
}

// A name longer than any Kiv sends: the answering side refuses the call and reads no further,
// the calling side fails it.
void CCallSetup::onNameTooLong(SocketId id) {
    const auto it = setups.find(id);
    if (it == setups.end())
        return;
    if (!it->answering) {
        failCall(id);
        return;
    }
    it->phase = Phase::Draining;
    send(id, {Type::Khkiv, kAnswerRefused, {}});
    lingerAfterRefusal(id);
}

// ---- the answering side ----------------------------------------------------------------------

void CCallSetup::onCallerIntroduced(SocketId id, qint32 callKind, const QByteArray& callerName) {
    if (callKind == kChatCall) {
        if (!host.answeringMachineOn()) {
            sounds.PlayEventSound(SoundEvent::IncomingCall);
            ask(id, callKind, callerName);
            return;
        }
        // The machine answers one call at a time; it is marked busy when the call is answered.
        const bool machineFree = !host.answeringMachineBusy();
        answerCall(id, callKind, machineFree, machineFree);
        return;
    }
    if (callKind == kFileCall && !host.answeringMachineOn()) {
        sounds.PlayEventSound(SoundEvent::IncomingFile);
        ask(id, callKind, callerName);
        return;
    }
    answerCall(id, callKind, false, false);
}

// Opens the prompt. Its answer is handled from the event loop, never inside the host's call,
// and at most once; it is dropped if the call set-up is gone by then.
void CCallSetup::ask(SocketId id, qint32 callKind, const QByteArray& callerName) {
    setups[id].phase = Phase::Asking;
    QPointer<CCallSetup> self(this);
    auto answered = std::make_shared<bool>(false);
    CCallSetupHost::Answer answer = [self, id, callKind, answered](bool accept) {
        if (*answered || !self)
            return;
        *answered = true;
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, callKind, accept] {
                if (self)
                    self->onPromptAnswered(id, callKind, accept);
            },
            Qt::QueuedConnection);
    };
    if (callKind == kChatCall)
        host.askIncomingCall(callerName, std::move(answer));
    else
        host.askIncomingFile(callerName, std::move(answer));
}

void CCallSetup::onPromptAnswered(SocketId id, qint32 callKind, bool accept) {
    const auto it = setups.find(id);
    if (it != setups.end() && it->phase == Phase::Asking)
        it->phase = Phase::Reading;
    answerCall(id, callKind, accept, false);
    // The notice that the prompt held: what came meanwhile is read now, or goes to the window
    // that took the call.
    readMessages(id);
}

// The answer to KRIAM. The connection's state is read now, when the answer is given: a caller
// that hung up while the prompt was open cannot be accepted.
void CCallSetup::answerCall(SocketId id, qint32 callKind, bool accept, bool byMachine) {
    const bool open = setups.contains(id) && sockets.IsOpen(id);
    if (!accept) {
        // The caller closes the connection on reading the refusal.
        if (open) {
            send(id, {Type::Khkiv, kAnswerRefused, {}});
            expect(id, Type::Kriam);
            lingerAfterRefusal(id);
        }
        return;
    }
    if (!open) {
        sounds.PlayEventSound(SoundEvent::ConnectFailed);
        host.showStatusText(kUnableToConnectText);
        return;
    }
    // The machine takes the call only once it is certain to be answered, so that a call that
    // ended meanwhile cannot leave it busy for good.
    if (byMachine)
        host.startAnswering(answerHeader(clock()));
    send(id, {Type::Khkiv, kAnswerAccepted, {}});
    endSetup(id);
    if (CManagedSocket* s = sockets.socket(id))
        s->setCallState(kStateEstablished);
    if (callKind == kChatCall)
        host.openRemoteWindow(id);
    else
        host.openTransferWindow(id);
}

void CCallSetup::lingerAfterRefusal(SocketId id) {
    lingering.insert(id);
    QTimer::singleShot(durations.refusedCallLinger, this, [this, id] {
        if (!lingering.remove(id))
            return;
        const CManagedSocket* s = sockets.socket(id);
        if (s && s->eventWindow() == mainFrame && s->callState() == kStateAnswererWaitsForKriam)
            closeConnection(id);
    });
}

// ---- the calling side ------------------------------------------------------------------------

void CCallSetup::onAnswererIntroduced(SocketId id) {
    send(id, {Type::Kriam, kChatCall, effectiveUserName(settings, kCallerDefaultName)});
    if (CManagedSocket* s = sockets.socket(id))
        s->setCallState(kStateCallerWaitsForKhkiv);
    expect(id, Type::Khkiv);
}

void CCallSetup::onAnswer(SocketId id, qint32 answer) {
    CManagedSocket* s = sockets.socket(id);
    if (!s)
        return;
    if (answer == kAnswerRefused) {
        sounds.PlayEventSound(SoundEvent::ConnectionRefused);
        postSetTitle(id, TitleForm::CallEnded);
        closeConnection(id);
        host.showStatusText(kRefusedText);
    } else if (answer == kAnswerAccepted) {
        QObject* chatWindow = s->clientWindow();
        if (!chatWindow || chatWindow == mainFrame) {
            // The chat window that placed the call is gone: nobody would ever read or close
            // the connection.
            closeConnection(id);
            return;
        }
        endSetup(id);
        sounds.PlayEventSound(SoundEvent::ConnectSuccess);
        postSetTitle(id, TitleForm::CallAccepted);
        s->setCallState(kStateEstablished);
        // From now on the chat window reads the connection, bytes already buffered included.
        s->setEventWindow(chatWindow);
        sockets.FindRemoteAddress(id);
    } else {
        // Any other answer is not understood and changes nothing.
        expect(id, Type::Khkiv);
    }
}

void CCallSetup::failCall(SocketId id) {
    sounds.PlayEventSound(SoundEvent::ConnectFailed);
    postSetTitle(id, TitleForm::CallEnded);
    closeConnection(id);
    host.showStatusText(kUnableToConnectText);
}

// ---- both sides ------------------------------------------------------------------------------

// Sends one handshake message through the connection's send queue: nothing waits for the peer,
// and no other event is handled meanwhile. A write that fails breaks the connection off, and its
// ORV_SM_CLOSED ends the call like any other close.
void CCallSetup::send(SocketId id, const HandshakeMessage& message) {
    sockets.QueueSend(id, message.encode());
}

void CCallSetup::expect(SocketId id, HandshakeMessage::Type type) {
    const auto it = setups.find(id);
    if (it != setups.end()) {
        it->reader.expect(type, kMaxPeerNameLength);
        it->phase = Phase::Reading;
    }
}

void CCallSetup::startLimit(Setup& setup, bool tagWait) {
    stopLimit(setup);
    setup.limitTimer = startTimer(durations.tagWait, Qt::PreciseTimer); // never early
    setup.limitIsTagWait = tagWait;
}

void CCallSetup::stopLimit(Setup& setup) {
    if (setup.limitTimer)
        killTimer(setup.limitTimer);
    setup.limitTimer = 0;
    setup.limitIsTagWait = false;
}

int CCallSetup::setupsFrom(const QHostAddress& peer) const {
    return static_cast<int>(std::count_if(setups.cbegin(), setups.cend(), [&](const Setup& s) {
        return s.answering && s.peer == peer;
    }));
}

// The connection's handshake is over, one way or the other.
void CCallSetup::endSetup(SocketId id) {
    const auto it = setups.find(id);
    if (it == setups.end())
        return;
    stopLimit(*it);
    setups.erase(it);
}

bool CCallSetup::ownedByMainFrame(SocketId id) const {
    const CManagedSocket* s = sockets.socket(id);
    return s && (!s->clientWindow() || s->clientWindow() == mainFrame);
}

void CCallSetup::postSetTitle(SocketId id, TitleForm form) {
    const CManagedSocket* s = sockets.socket(id);
    // An incoming connection's client window is the main frame, which has no title to change.
    if (s && s->clientWindow() && s->clientWindow() != mainFrame)
        PostSetTitle(s->clientWindow(), form);
}

// Closes the connection; when no window but the main frame holds it, it also leaves the socket
// table, so that its slot is free again. A chat window that placed a call keeps its connection
// and removes it itself when it closes.
void CCallSetup::closeConnection(SocketId id) {
    endSetup(id);
    lingering.remove(id);
    const bool unowned = ownedByMainFrame(id);
    sockets.CloseSocket(id);
    if (unowned)
        sockets.RemoveSocket(id);
}
