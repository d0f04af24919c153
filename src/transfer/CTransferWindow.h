#pragma once

#include "base/KivDurations.h"
#include "net/SocketId.h"
#include "transfer/CFileTransferHost.h"
#include "transfer/TransferProgress.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CFileTransfer;
class CSettingsStore;
class CSocketManager;
class CSoundEvents;
class CTransferStatusDialog;

// What every transfer of a copy shares.
struct TransferServices {
    CSocketManager& sockets;
    CSettingsStore& settings;
    CSoundEvents& sounds;
    KivDurations durations;
};

// One transfer as the user sees it: the transfer itself, its status window, and the questions
// and messages it brings up. It lives as long as its window: Close deletes both, after the
// transfer's worker has stopped. The window is a top-level window of its own (not owned by the
// main window) and does not keep Kiv running once the main window has closed.
class CTransferWindow : public QObject, public CFileTransferHost {
    Q_OBJECT

public:
    // Sends `filePath` to the copy at `peerAddress` and shows the window. Null when the transfer
    // did not begin (the file could not be opened or is too large): the user has been told why.
    static CTransferWindow* send(const TransferServices& services, const QString& peerAddress,
                                 const QString& filePath);
    // Receives a file on a connection the user has accepted, and shows the window.
    static CTransferWindow* receive(const TransferServices& services, SocketId accepted);

    ~CTransferWindow() override;

    // Stops the transfer and deletes its window, and with it this object (Kiv is ending).
    void discard();

    CTransferStatusDialog* window() const { return statusWindow; }
    CFileTransfer& transfer() const { return *engine; }

    void askOverwrite(const QString& path, DestinationAnswer answer) override;
    void showError(const QString& text, const QString& caption) override;

private:
    explicit CTransferWindow(const TransferServices& services);

    void showStatus();
    void showProgress();
    void switchUnit();
    TransferCounters counters() const;

    CTransferStatusDialog* statusWindow = nullptr; // owns this object
    CFileTransfer* engine = nullptr;               // owned by this object
    TransferProgress progress;
    QString shownPrefix; // the title prefix the window has been given
    bool fileShown = false;
};
