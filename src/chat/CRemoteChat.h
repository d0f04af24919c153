#pragma once

#include "chat/CChatReader.h"
#include "chat/CRemoteMirror.h"
#include "net/SocketId.h"

#include <QByteArray>
#include <QString>

class CViewHost;
class QPlainTextEdit;

// The receiving side of one chat connection, for the Remote Chat Window that owns it: reads what
// has arrived without ever waiting, applies every whole message to the mirror and shows it in
// the window's editor, and answers what the peer asks (KCMOS, KCSTH).
class CRemoteChat {
public:
    // Bytes moved from the system per data-ready notice, so that one fast peer does not keep the
    // others waiting.
    static constexpr int kReadPerNotice = 64 * 1024;

    CRemoteChat(QPlainTextEdit& editor, CViewHost& host);

    // The answering machine's greeting for a call taken at the time in `header`.
    static QByteArray automatedResponse(const QByteArray& header, const QByteArray& userName);

    // This window placed the call: it joins the broadcast, and protects the Local Broadcast
    // Window's text so far, when it answers the peer's KCMOS.
    void setPlacedCall(bool placed) { placedCall = placed; }

    // ORV_SM_DATAREADY: reads, applies every whole message, re-arms. A message that breaks the
    // bounds aborts the connection (its ORV_SM_CLOSED follows) and nothing more is read.
    void readMessages(SocketId connection);
    // Applies one whole message from `connection` to the mirror and the editor, and answers
    // it; false when the message breaks the bounds (the connection must then end).
    bool applyMessage(SocketId connection, const ChatMessage& message);
    // Shows Kiv's own bytes at the start of the window (the answering machine's time stamp).
    void prepend(const QByteArray& bytes);

    const CRemoteMirror& mirror() const { return remote; }
    // The characters shown from `displayStart` to `displayEnd`, without soft breaks.
    QString plainText(int displayStart, int displayEnd) const;

private:
    void show(const CRemoteMirror::Outcome& outcome);
    void answerOffset(SocketId connection);

    QPlainTextEdit& editor;
    CViewHost& host;
    CRemoteMirror remote;
    CChatReader reader;
    bool placedCall = false;
    bool broken = false;
};
