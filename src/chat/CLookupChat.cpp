/*
 * Runs one finger or whois lookup in a window. OnInitialUpdate opens a socket to the server; the
 * query line is sent once it connects, and each chunk of the answer is appended to the editor.
 * When the server closes, a whois referral may lead to a fresh socket; otherwise the lookup ends.
 * handleSocketEvent drops events for any other socket and everything after `over` is set.
 * CLookupAnswer holds the answer's text state, CWhoisReferrals chooses the next server, and end
 * titles the window finished or failed.
 */
#include "chat/CLookupChat.h"

#include "base/KivMessages.h"
#include "chat/CKivDoc.h"
#include "chat/CViewHost.h"
#include "lookup/LookupAddress.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"

#include <QPlainTextEdit>

namespace {

WhoisServer firstServer(WindowKind kind, const QString& host) {
    WhoisServer first;
    first.host = host;
    // Finger windows use the finger port; every other kind uses the whois port.
    first.port = kind == WindowKind::Finger ? Lookup::kFingerPort : Lookup::kWhoisPort;
    return first;
}

} // namespace

CLookupChat::CLookupChat(QPlainTextEdit& textEditor, CKivDoc& document, CViewHost& viewHost,
                         WindowKind kind, const QString& peerAddress, bool followReferrals)
    : editor(textEditor), doc(document), host(viewHost), windowKind(kind),
      query(LookupAddress::fromJoined(peerAddress).first),
      server(firstServer(kind, LookupAddress::fromJoined(peerAddress).second)),
      referrals(server, kind == WindowKind::Whois && followReferrals) {}

CLookupChat::~CLookupChat() {
    discardConnection();
}

void CLookupChat::OnInitialUpdate() {
    // A failed connect still leaves the window titled; no end follows it.
    connectTo(server);
    const QString form = windowKind == WindowKind::Finger ? QStringLiteral("Finger Lookup: %1@%2")
                                                          : QStringLiteral("Whois Lookup: %1@%2");
    doc.setTitle(form.arg(query, server.host));
    host.RequestArrange(true);
}

// A connection that cannot even be made leaves the window as it is; the socket manager reports
// why.
bool CLookupChat::connectTo(const WhoisServer& target) {
    CSocketManager* sockets = host.socketManager();
    if (!sockets)
        return false;
    socketId =
        sockets->CreateSocket(kSocketConnection, target.port, target.host, &editor, &editor, false);
    return socketId != kNoSocket;
}

void CLookupChat::handleSocketEvent(QEvent::Type type, int code, SocketId socket) {
    // Errors are reported before the `over` check, so they still show after the lookup has ended.
    if (type == ORV_SM_ERROR) {
        host.reportSocketError(QStringLiteral("Socket Error"), code, socket);
        return;
    }
    CSocketManager* sockets = host.socketManager();
    if (!sockets || over)
        return;
    // Events from a connection dropped for a referral no longer match `socketId`.
    if (socket != socketId || !sockets->IsInTable(socketId))
        return;
    if (type == ORV_SM_CONNECTED)
        sockets->QueueSend(socketId, query.toUtf8() + "\r\n");
    else if (type == ORV_SM_DATAREADY)
        readAnswer();
    else if (type == ORV_SM_CLOSED)
        serverClosed(code);
    else if (type == ORV_SM_NOTCONNECTED)
        end(false);
}

void CLookupChat::readAnswer() {
    CSocketManager* sockets = host.socketManager();
    CManagedSocket* s = sockets->socket(socketId);
    s->readAvailable(Lookup::kReadPerNotice);
    // Exchanging empties the inbound buffer, so each byte is shown only once.
    show(answer.take(std::exchange(s->inbound(), QByteArray())));
    if (answer.cut()) {
        // The window holds no more: what came is shown, the rest is not read.
        end(false);
        return;
    }
    // Re-armed only while reading goes on.
    sockets->RearmDataReady(socketId);
}

// The server closed after its answer (a connection broken off, code not 0, did not finish). A
// whois answer may name the server that knows more; it is asked next, in this window.
void CLookupChat::serverClosed(int code) {
    show(answer.finish());
    // A nonzero close code fails the lookup even when text was shown.
    if (code != 0) {
        end(false);
        return;
    }
    const std::optional<WhoisServer> next = referrals.next(answer.referral());
    if (!next) {
        end(true);
        return;
    }
    // The old socket is closed and removed before the next is made; its late events then miss the
    // id check.
    discardConnection();
    show(answer.startNextServer(*next));
    if (!connectTo(*next))
        end(false);
}

void CLookupChat::end(bool finished) {
    over = true;
    // `over` is set first, so events that arrive while closing are ignored.
    PostSetTitle(&editor, finished ? TitleForm::LookupFinished : TitleForm::LookupFailed);
    if (CSocketManager* sockets = host.socketManager())
        sockets->CloseSocket(socketId);
}

void CLookupChat::show(const QString& text) {
    if (text.isEmpty())
        return;
    // Moving to the end first means the text is appended even after the user moved the caret.
    editor.moveCursor(QTextCursor::End);
    editor.ensureCursorVisible();
    editor.insertPlainText(text);
}

void CLookupChat::discardConnection() {
    CSocketManager* sockets = host.socketManager();
    if (sockets && socketId != kNoSocket) {
        sockets->CloseSocket(socketId);
        sockets->RemoveSocket(socketId);
    }
    socketId = kNoSocket;
}
