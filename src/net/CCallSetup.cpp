#include "net/CCallSetup.h"

#include "base/KivMessages.h"
#include "base/RegisteredMessage.h"
#include "identity/LocalUserName.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"
#include "net/WireFormat.h"
#include "sound/SoundEvents.h"

#include <QTimer>

namespace {

const QByteArray kTagKhiam = QByteArrayLiteral("KHIAM");
const QByteArray kTagKriam = QByteArrayLiteral("KRIAM");
const QByteArray kTagKhkiv = QByteArrayLiteral("KHKIV");

constexpr int kStateAnswererWaitsForKriam = 1;
constexpr int kStateCallerWaitsForKhiam = 2;
constexpr int kStateCallerWaitsForKhkiv = 3;
constexpr int kStateEstablished = 4;

constexpr qint32 kAnswerRefused = 0;
constexpr qint32 kAnswerAccepted = 1;

} // namespace

const QString CCallSetup::kUnableToConnectText =
    QStringLiteral("Unable to establish remote connection");
const QString CCallSetup::kRefusedText = QStringLiteral("Remote user refused connection");
const QByteArray CCallSetup::kAnswererDefaultName(kAnsweringUserNameDefault);
const QByteArray CCallSetup::kCallerDefaultName(kCallingUserNameDefault);

bool CCallSetupHost::askIncomingFile(const QByteArray&) {
    return false;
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

// Reads an integer; false when the connection ended before all four bytes came, which is the
// connection's end and not a value.
bool CCallSetup::readInteger(SocketId id, qint32* value) {
    char bytes[4] = {};
    const bool complete = sockets.ReceiveBytes(id, bytes, 4, true) == 4;
    *value = WireFormat::decodeInteger(bytes);
    return complete;
}

// ---- the answering side -------------------------------------------------------------------

void CCallSetup::onAccepted(SocketId id) {
    CManagedSocket* s = sockets.socket(id);
    if (!s || s->kind() != kSocketConnection)
        return;
    const QByteArray name = effectiveUserName(settings, kAnswererDefaultName);
    sockets.SendText(id, kTagKhiam + WireFormat::encodeText(name), false);
    if (CManagedSocket* sent = sockets.socket(id)) // a send may wait, and events run meanwhile
        sent->setCallState(kStateAnswererWaitsForKriam);
}

void CCallSetup::answerCall(SocketId id) {
    QPointer<CCallSetup> self(this);
    if (!sockets.WaitForTag(id, kTagKriam, durations.tagWait)) {
        if (!self)
            return;
        sounds.PlayEventSound(SoundEvent::ConnectFailed);
        closeConnection(id);
        host.showStatusText(kUnableToConnectText);
        sockets.RearmDataReady(id);
        return;
    }
    qint32 callKind = 0;
    const bool kindComplete = readInteger(id, &callKind);
    bool nameFits = true;
    const QByteArray callerName =
        kindComplete ? sockets.ReceiveTextField(id, kMaxPeerNameLength, &nameFits) : QByteArray();
    if (!self)
        return;
    CManagedSocket* s = sockets.socket(id);
    if (!s)
        return;
    if (!kindComplete || !nameFits) {
        // The connection ended inside the message, or the peer broke the protocol: its
        // ORV_SM_CLOSED follows and ends the call.
        sockets.RearmDataReady(id);
        return;
    }
    s->setPeerName(callerName);

    bool byMachine = false;
    const bool accept = decide(callKind, callerName, &byMachine);
    if (!self)
        return;
    if (accept) {
        if (sockets.IsOpen(id)) {
            // The machine takes the call only once it is certain to be answered, so that a call
            // that ended meanwhile cannot leave it busy for good.
            if (byMachine)
                host.startAnswering(answerHeader(clock()));
            sockets.SendText(id, kTagKhkiv + WireFormat::encodeInteger(kAnswerAccepted), false);
            if (!self)
                return;
            if (CManagedSocket* answered = sockets.socket(id))
                answered->setCallState(kStateEstablished);
            if (callKind == kChatCall)
                host.openRemoteWindow(id);
            else
                host.openTransferWindow(id);
        } else {
            // The caller gave up while the prompt was shown.
            sounds.PlayEventSound(SoundEvent::ConnectFailed);
            host.showStatusText(kUnableToConnectText);
        }
    } else {
        // The caller closes the connection on reading the refusal.
        sockets.SendText(id, kTagKhkiv + WireFormat::encodeInteger(kAnswerRefused), false);
        if (!self)
            return;
        if (sockets.IsOpen(id))
            lingerAfterRefusal(id);
    }
    sockets.RearmDataReady(id);
}

bool CCallSetup::decide(int callKind, const QByteArray& callerName, bool* byMachine) {
    if (callKind == kChatCall) {
        if (!host.answeringMachineOn()) {
            sounds.PlayEventSound(SoundEvent::IncomingCall);
            return host.askIncomingCall(callerName);
        }
        // The machine answers one call at a time; it is marked busy when the call is answered.
        *byMachine = !host.answeringMachineBusy();
        return *byMachine;
    }
    if (callKind == kFileCall) {
        if (host.answeringMachineOn())
            return false;
        sounds.PlayEventSound(SoundEvent::IncomingFile);
        return host.askIncomingFile(callerName);
    }
    return false;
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

// ---- the calling side ---------------------------------------------------------------------

void CCallSetup::onConnected(SocketId id) {
    CManagedSocket* s = sockets.socket(id);
    if (s && s->kind() == kSocketConnection)
        s->setCallState(kStateCallerWaitsForKhiam);
}

void CCallSetup::readAnswererName(SocketId id) {
    QPointer<CCallSetup> self(this);
    if (!sockets.WaitForTag(id, kTagKhiam, durations.tagWait)) {
        if (self)
            failCall(id);
        return;
    }
    bool nameFits = true;
    const QByteArray answererName = sockets.ReceiveTextField(id, kMaxPeerNameLength, &nameFits);
    if (!self)
        return;
    CManagedSocket* s = sockets.socket(id);
    if (!s)
        return;
    if (!nameFits) {
        sockets.RearmDataReady(id); // the broken connection's ORV_SM_CLOSED ends the call
        return;
    }
    s->setPeerName(answererName);
    const QByteArray name = effectiveUserName(settings, kCallerDefaultName);
    sockets.SendText(
        id, kTagKriam + WireFormat::encodeInteger(kChatCall) + WireFormat::encodeText(name), false);
    if (!self)
        return;
    if (CManagedSocket* sent = sockets.socket(id))
        sent->setCallState(kStateCallerWaitsForKhkiv);
    sockets.RearmDataReady(id);
}

void CCallSetup::readAnswer(SocketId id) {
    QPointer<CCallSetup> self(this);
    if (!sockets.WaitForTag(id, kTagKhkiv, durations.tagWait)) {
        if (self)
            failCall(id);
        return;
    }
    qint32 answer = 0;
    const bool complete = readInteger(id, &answer);
    if (!self)
        return;
    CManagedSocket* s = sockets.socket(id);
    if (!s)
        return;
    if (!complete) {
        // The answer was cut off by the connection's end, which is a failure and not a refusal:
        // the ORV_SM_CLOSED that follows reports it.
        sockets.RearmDataReady(id);
        return;
    }
    if (answer == kAnswerRefused) {
        sounds.PlayEventSound(SoundEvent::ConnectionRefused);
        postSetTitle(id, 1);
        closeConnection(id);
        host.showStatusText(kRefusedText);
    } else if (answer == kAnswerAccepted) {
        QObject* chatWindow = s->clientWindow();
        if (!chatWindow || chatWindow == mainFrame) {
            // The chat window that placed the call is gone: nobody would ever read or close
            // the connection.
            closeConnection(id);
        } else {
            sounds.PlayEventSound(SoundEvent::ConnectSuccess);
            postSetTitle(id, 0);
            s->setCallState(kStateEstablished);
            s->setEventWindow(chatWindow);
            sockets.FindRemoteAddress(id);
        }
    }
    // Any other answer is not understood and changes nothing.
    sockets.RearmDataReady(id);
}

void CCallSetup::failCall(SocketId id) {
    sounds.PlayEventSound(SoundEvent::ConnectFailed);
    postSetTitle(id, 1);
    closeConnection(id);
    host.showStatusText(kUnableToConnectText);
    sockets.RearmDataReady(id);
}

// ---- both sides ---------------------------------------------------------------------------

void CCallSetup::onDataReady(SocketId id) {
    CManagedSocket* s = sockets.socket(id);
    if (!s)
        return;
    if (s->kind() != kSocketConnection) {
        sockets.RearmDataReady(id);
        return;
    }
    switch (s->callState()) {
    case kStateAnswererWaitsForKriam:
        answerCall(id);
        break;
    case kStateCallerWaitsForKhiam:
        readAnswererName(id);
        break;
    case kStateCallerWaitsForKhkiv:
        readAnswer(id);
        break;
    default:
        sockets.RearmDataReady(id);
        break;
    }
}

// The connection ended, or could not be made, while its events still come here.
void CCallSetup::onClosed(SocketId id) {
    // A connection that is already closed was dealt with when it was closed; the end it
    // announced then is not reported a second time.
    if (!sockets.IsOpen(id))
        return;
    lingering.remove(id);
    sounds.PlayEventSound(SoundEvent::ConnectFailed);
    postSetTitle(id, 1);
    closeConnection(id);
}

bool CCallSetup::ownedByMainFrame(SocketId id) const {
    const CManagedSocket* s = sockets.socket(id);
    return s && (!s->clientWindow() || s->clientWindow() == mainFrame);
}

void CCallSetup::postSetTitle(SocketId id, int form) {
    const CManagedSocket* s = sockets.socket(id);
    // An incoming connection's client window is the main frame, which has no title to change.
    if (s && s->clientWindow() && s->clientWindow() != mainFrame)
        PostRegisteredMessage(s->clientWindow(), KIV_KM_SETTITLE, 0, form);
}

// Closes the connection; when no window but the main frame holds it, it also leaves the socket
// table, so that its slot is free again. A chat window that placed a call keeps its connection
// and removes it itself when it closes.
void CCallSetup::closeConnection(SocketId id) {
    const bool unowned = ownedByMainFrame(id);
    sockets.CloseSocket(id);
    if (unowned)
        removeFromTable(id);
}

void CCallSetup::removeFromTable(SocketId id) {
    lingering.remove(id);
    // Out of the table at once; the manager deletes the socket only once no wait or read that a
    // handler further up the stack started on it is still using it.
    sockets.RemoveSocket(id);
}
