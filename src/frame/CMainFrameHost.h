#pragma once

#include "base/CommandIds.h"
#include "net/SocketId.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class CSocketManager;

// What the main frame needs from the application: the commands it does not handle itself, the
// shared state they depend on, and the application's part in call set-up. The application
// implements it; the main frame never sees the application itself.
class CMainFrameHost {
public:
    virtual ~CMainFrameHost() = default;

    // Commands that neither the main frame nor (through the application) the active view handle.
    virtual CommandState commandState(int command) const = 0;
    virtual void OnCommand(int command) = 0;
    // The recently opened files, newest first, each shortened as the File menu shows it.
    virtual QStringList recentFileNames() const = 0;
    // Opens a file dropped on the main window as a Document window.
    virtual void openDroppedFile(const QString& path) = 0;

    // Arranges the child windows now (KIV_KM_AUTOTILE), or asks for it to happen soon.
    virtual void Arrange(bool activateNext) = 0;
    virtual void RequestArrange(bool activateNext) = 0;
    // Every activation change of the main frame, and every click into it: closes the splash.
    virtual void CloseSplash() = 0;

    // The socket manager found the local address (ORV_SM_GETLOCALINFO).
    virtual void localAddressFound() = 0;
    virtual CSocketManager* socketManager() const = 0;

    // Call set-up: opens a Remote window that adopts an accepted chat connection.
    virtual void openRemoteWindow(SocketId connection) = 0;
    // Opens the receiving transfer window for an accepted file connection, which adopts it.
    virtual void openTransferWindow(SocketId connection) = 0;
    // The answering machine: switched on, already answering a call, and taking a call.
    virtual bool answeringMachineOn() const = 0;
    virtual bool answeringMachineBusy() const = 0;
    virtual void startAnswering(const QByteArray& header) = 0;
};
