#pragma once

#include "net/SocketId.h"

#include <QString>

class CKivView;
class CSocketManager;

// What a view needs from the application around it. The application implements it; a test can
// implement it to build a view on its own.
class CViewHost {
public:
    virtual ~CViewHost() = default;

    // A view enters the window table when it is made and leaves it when it is destroyed.
    virtual void viewCreated(CKivView* view) = 0;
    virtual void viewDestroyed(CKivView* view) = 0;
    // The view took the keyboard focus: it is now the active view.
    virtual void viewActivated(CKivView* view) = 0;

    // The socket manager; none while Kiv starts or ends.
    virtual CSocketManager* socketManager() const = 0;
    virtual void PlayEventSound(const QString& eventName) = 0;
    // Asks the main frame to rearrange the child windows (posted).
    virtual void RequestArrange(bool activateNext) = 0;
    // Shows a socket error in a message box, or in the status bar while a box is already up.
    virtual void reportSocketError(const QString& caption, int code, SocketId socket) = 0;

    // The local address, once the lookup has found it.
    virtual bool localAddressKnown() const = 0;
    virtual QString localAddressText() const = 0;
    // The Local Broadcast Window's view, when it is open.
    virtual CKivView* localView() const = 0;
};
