#include "chat/CRemoteChat.h"

#include "chat/CKivView.h"
#include "chat/CViewHost.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "sound/SoundEvents.h"

#include <QPlainTextEdit>
#include <QTextCursor>

CRemoteChat::CRemoteChat(QPlainTextEdit& textEditor, CViewHost& viewHost)
    : editor(textEditor), host(viewHost) {}

QByteArray CRemoteChat::automatedResponse(const QByteArray& header, const QByteArray& userName) {
    return header + "This is an automated response.  " + userName + " is currently unavailable.  " +
           "You have 5 minutes to type a message before this " +
           "connection is automatically closed." + "\r\n\r\n";
}

void CRemoteChat::readMessages(SocketId connection) {
    CSocketManager* sockets = host.socketManager();
    CManagedSocket* s = sockets ? sockets->socket(connection) : nullptr;
    if (!s || broken)
        return;
    s->readAvailable(kReadPerNotice);
    for (;;) {
        const CChatReader::Status status = reader.take(s->inbound());
        if (status == CChatReader::Status::Incomplete)
            break;
        if (status == CChatReader::Status::TooLong || !applyMessage(connection, reader.message())) {
            // The peer broke the bounds: the close that follows ends the call as any close does.
            broken = true;
            s->Abort();
            break;
        }
        // Answering a message may have closed the connection (a send that failed).
        s = sockets->socket(connection);
        if (!s)
            return;
    }
    sockets->RearmDataReady(connection);
}

bool CRemoteChat::applyMessage(SocketId connection, const ChatMessage& message) {
    const CRemoteMirror::Outcome outcome = remote.apply(message);
    if (outcome.broken)
        return false;
    show(outcome);
    if (outcome.playStillThere)
        host.PlayEventSound(SoundEvent::StillThere);
    if (outcome.replyWithOffset)
        answerOffset(connection);
    return true;
}

// KCMOA with the Local Broadcast Window's length, on this connection only. On the calling side
// this is when the peer starts to receive the broadcast: what was typed before (while the call
// rang, too) is the text the peer never sees, now protected.
void CRemoteChat::answerOffset(SocketId connection) {
    CSocketManager* sockets = host.socketManager();
    if (!sockets)
        return;
    CKivView* local = host.localView();
    const int length = local ? local->textLength() : 0;
    sockets->QueueSend(connection,
                       ChatMessage::withOffset(ChatMessage::Type::Kcmoa, length).encode());
    if (!placedCall)
        return;
    if (local)
        local->setProtectedStart(length);
    if (CManagedSocket* s = sockets->socket(connection))
        s->setBroadcastMember(true);
}

void CRemoteChat::prepend(const QByteArray& bytes) {
    show(remote.prepend(bytes));
}

void CRemoteChat::show(const CRemoteMirror::Outcome& outcome) {
    QTextDocument* document = editor.document();
    // One edit block for the message: inside it a cursor does not work out where its position
    // lies on the screen, which would lay out and shape the line for every position set; the
    // document reports the change once the block ends.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const CRemoteMirror::DisplayEdit& edit : outcome.edits) {
        cursor.setPosition(edit.position);
        cursor.setPosition(edit.position + edit.removed, QTextCursor::KeepAnchor);
        if (edit.inserted.isEmpty())
            cursor.removeSelectedText();
        else
            cursor.insertText(edit.inserted);
    }
    QTextCursor selection(document);
    if (outcome.selects) {
        selection.setPosition(outcome.anchor);
        selection.setPosition(outcome.caret, QTextCursor::KeepAnchor);
    }
    cursor.endEditBlock();
    if (!outcome.selects)
        return;
    editor.setTextCursor(selection);
    editor.ensureCursorVisible();
}

QString CRemoteChat::plainText(int displayStart, int displayEnd) const {
    return remote.plainText(displayStart, displayEnd);
}
