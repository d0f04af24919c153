/*
 * Joins one CFileTransfer to its status window and serves as the transfer's host for overwrite
 * questions and error boxes. The status window is this object's parent, so deleting the window
 * deletes this object, which deletes the transfer first. The transfer's signals refresh the
 * window's status and figures; the window's signals cancel the transfer or switch the rate unit.
 */
#include "transfer/CTransferWindow.h"

#include "transfer/CFileExistsDialog.h"
#include "transfer/CFileTransfer.h"
#include "transfer/CTransferStatusDialog.h"
#include "widgets/CMessageBox.h"

#include <QDateTime>

namespace {

// The clock, in whole seconds, that TransferProgress is given on each update and unit switch.
qint64 nowInSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

CTransferWindow::CTransferWindow(const TransferServices& services)
    : statusWindow(new CTransferStatusDialog) {
    // As a QObject child of the window, this object is deleted whenever the window is.
    setParent(statusWindow);
    statusWindow->setAttribute(Qt::WA_QuitOnClose, false);
    engine = new CFileTransfer(services.sockets, services.settings, services.sounds, *this,
                               services.durations, this);
    connect(engine, &CFileTransfer::statusChanged, this, &CTransferWindow::showStatus);
    connect(engine, &CFileTransfer::progressChanged, this, &CTransferWindow::showProgress);
    connect(statusWindow, &CTransferStatusDialog::cancelRequested, engine, &CFileTransfer::cancel);
    connect(statusWindow, &CTransferStatusDialog::unitSwitchRequested, this,
            &CTransferWindow::switchUnit);
}

CTransferWindow::~CTransferWindow() {
    // The transfer goes first: its destructor waits for the worker, which may still report.
    delete engine;
    engine = nullptr;
}

CTransferWindow* CTransferWindow::send(const TransferServices& services, const QString& peerAddress,
                                       const QString& filePath) {
    auto* transferWindow = new CTransferWindow(services);
    CTransferStatusDialog* window = transferWindow->statusWindow;
    window->setDirection(CTransferStatusDialog::Direction::Sending);
    if (!transferWindow->engine->startSend(peerAddress, filePath)) {
        // Deleting the window also deletes `transferWindow` and its transfer, so nothing is left
        // behind.
        delete window; // never shown
        return nullptr;
    }
    // Fills in the status and figures before the window is first seen.
    transferWindow->showStatus();
    transferWindow->showProgress();
    window->show();
    return transferWindow;
}

CTransferWindow* CTransferWindow::receive(const TransferServices& services, SocketId accepted) {
    auto* transferWindow = new CTransferWindow(services);
    transferWindow->statusWindow->setDirection(CTransferStatusDialog::Direction::Receiving);
    transferWindow->engine->startReceive(accepted);
    transferWindow->showStatus();
    transferWindow->showProgress();
    transferWindow->statusWindow->show();
    return transferWindow;
}

void CTransferWindow::discard() {
    delete statusWindow;
}

void CTransferWindow::askOverwrite(const QString& path, DestinationAnswer answer) {
    CFileExistsDialog::askFileExists(statusWindow, path, std::move(answer));
}

void CTransferWindow::showError(const QString& text, const QString& caption) {
    // Not modal for the rest of Kiv: chat and other transfers go on while the box is up.
    CMessageBox::Open({statusWindow->isVisible() ? statusWindow : nullptr, text, caption,
                       QMessageBox::Ok, QMessageBox::Critical});
}

void CTransferWindow::showStatus() {
    statusWindow->setStatus(engine->statusText());
    // Added only on a change, because each call to `addTitlePrefix` stacks another copy in the
    // title.
    if (engine->titlePrefix() != shownPrefix) {
        shownPrefix = engine->titlePrefix();
        statusWindow->addTitlePrefix(shownPrefix);
    }
    // When the transfer is neither running nor ended, the buttons are left as they were.
    if (engine->running())
        statusWindow->setRunning();
    else if (engine->ended())
        statusWindow->setFinished();
    showProgress();
}

TransferCounters CTransferWindow::counters() const {
    TransferCounters now;
    now.totalBytes = engine->totalBytes();
    now.bytesDone = engine->bytesDone();
    now.bytesRemaining = engine->bytesRemaining();
    // A start time of 0 means not started, and it leaves the counters' own start time untouched.
    if (engine->startTime() > 0)
        now.startTime = engine->startTime();
    return now;
}

void CTransferWindow::showProgress() {
    // The path is given to the window only once, when the transfer first reports its file open.
    if (engine->fileOpen() && !fileShown) {
        fileShown = true;
        statusWindow->setFilePath(engine->filePath(), engine->shownName());
    }
    // Until the transfer has a start time, the figures are cleared, unless it has already ended.
    if (engine->startTime() > 0 || engine->ended())
        progress.update(counters(), nowInSeconds());
    else
        progress.clear();
    statusWindow->showProgress(progress);
}

void CTransferWindow::switchUnit() {
    progress.switchUnit(nowInSeconds());
    statusWindow->showProgress(progress);
}
