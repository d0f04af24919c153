#pragma once

#include "base/WindowKind.h"
#include "lookup/CLookupAnswer.h"
#include "lookup/CWhoisReferrals.h"
#include "net/SocketId.h"

#include <QEvent>
#include <QString>

#include <optional>

class CKivDoc;
class CViewHost;
class QPlainTextEdit;

// A finger or whois window's lookup: connects to the server, sends the query as one line and
// shows everything the server sends until it closes; a whois lookup whose entry named no server
// then goes on to the server the answer refers to. The title tells how it ended: " - Finished"
// or " - Failed".
class CLookupChat {
public:
    // `peerAddress` is the query and the host joined by an at sign. `followReferrals`: whois
    // only, for an entry that named no server.
    CLookupChat(QPlainTextEdit& editor, CKivDoc& doc, CViewHost& host, WindowKind kind,
                const QString& peerAddress, bool followReferrals);
    // The connection goes with the window.
    ~CLookupChat();
    CLookupChat(const CLookupChat&) = delete;
    CLookupChat& operator=(const CLookupChat&) = delete;

    // The window is in its frame: connect, and title it.
    void OnInitialUpdate();
    void handleSocketEvent(QEvent::Type type, int code, SocketId socket);

    QString lookupUser() const { return query; }
    QString lookupHost() const { return server.host; }
    // The connection to the server asked now; none before the start and once it is over.
    SocketId connection() const { return socketId; }

private:
    bool connectTo(const WhoisServer& target);
    void readAnswer();
    void serverClosed(int code);
    void end(bool finished);
    void show(const QString& text);
    void discardConnection();

    QPlainTextEdit& editor;
    CKivDoc& doc;
    CViewHost& host;
    const WindowKind windowKind;
    const QString query;
    WhoisServer server;
    CLookupAnswer answer;
    CWhoisReferrals referrals;
    SocketId socketId = kNoSocket;
    bool over = false;
};
