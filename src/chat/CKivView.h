#pragma once

#include "app/WindowKind.h"
#include "chat/CKivDoc.h"
#include "net/SocketId.h"

#include <QPlainTextEdit>

class CKivApp;

// The one view behind every child window. Its kind, fixed at construction from the
// application's next window kind, decides what the window is: the Local Broadcast Window, a
// Remote Chat Window, a text document, or a finger or whois window.
class CKivView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CKivView(CKivApp& app, QWidget* parent = nullptr);
    ~CKivView() override;

    WindowKind kind() const { return windowKind; }
    CKivDoc& kivDocument() { return doc; }
    QString title() const { return doc.title(); }
    SocketId connection() const { return socketId; }

    // Positions below this may not be edited (Local Broadcast Window).
    int protectedStart() const { return protectedFrom; }
    void setProtectedStart(int position) { protectedFrom = position; }

    // The text's length as peers count it: a line break is two characters, CR LF.
    int textLength() const;

    // Sets the title and the window's starting state; called once the window is in its frame.
    void OnInitialUpdate();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void initialUpdateRemote();
    void retitle(int form);
    void handleSocketEvent(QEvent::Type type, int code, SocketId socket);
    QString peerName() const;

    CKivApp& app;
    const WindowKind windowKind;
    CKivDoc doc;
    SocketId socketId = kNoSocket;
    int protectedFrom = 0;
};
