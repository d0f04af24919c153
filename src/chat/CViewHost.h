#pragma once

#include "net/SocketId.h"

#include <QByteArray>
#include <QString>

#include <chrono>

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

    // The answering machine: switched on, and taking a call (from the moment it accepted one).
    virtual bool answeringMachineOn() const = 0;
    virtual bool answeringMachineBusy() const = 0;
    // The time stamp of the call it took, CR LF CR LF at its end.
    virtual QByteArray answerHeader() const = 0;
    // The Remote Chat Window of the call it is taking; none until that window starts answering.
    virtual CKivView* answeringView() const = 0;
    virtual void setAnsweringView(CKivView* view) = 0;
    // The call is over: the machine waits for the next one.
    virtual void answeringFinished() = 0;
    // How long the machine keeps a call open for the caller's message.
    virtual std::chrono::milliseconds answeringMachineDuration() const = 0;
    // The name the automated response gives: the stored user name, or "The party you are
    // calling" when none is stored.
    virtual QByteArray answeringMachineUserName() const = 0;

    // Asks for a file and sends it to the copy at `peerAddress`, in a transfer window of its own.
    virtual void sendFileTo(const QString& peerAddress) = 0;

    // Documents. A new, untitled Document window (Snapshot puts a copy of a window's text there).
    virtual CKivView* newDocumentWindow() = 0;
    // Asks where to save a window's text, starting at `suggestedPath`; empty when cancelled.
    virtual QString askSaveAsPath(const QString& suggestedPath) = 0;
    // A window's text was saved to `path`: it joins the recent files.
    virtual void documentSaved(const QString& path) = 0;
};
