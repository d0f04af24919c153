#pragma once

#include "base/CommandIds.h"
#include "base/KivDurations.h"
#include "net/CCallSetup.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class CMainFrameHost;
class CSettingsStore;
class CSoundEvents;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMessageBox;
class QToolBar;

// The program's one top-level window: the MDI frame with menus, toolbar and status bar. It
// remembers its placement, tiles its child windows, is the default window for socket events
// (it runs the call set-up), shows socket errors and publishes the local address. What it cannot
// do alone it asks of its host, the application.
class CMainFrame : public QMainWindow, public CCallSetupHost {
    Q_OBJECT

public:
    CMainFrame(CMainFrameHost& host, CSettingsStore& settings);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return area; }
    QAction* action(int command) const { return actions.value(command); }
    // The Window menu's entries for the open child windows, in their order.
    QList<QAction*> windowListActions() const { return windowList; }

    // Puts a child window into the MDI area and shows it.
    QMdiSubWindow* addChildWindow(QMdiSubWindow* child);

    // Windows one above another at full width (horizontal) or side by side (vertical).
    void tile(bool horizontal);
    void cascade();
    void arrangeIcons();
    // The status bar's message pane.
    void setMessageText(const QString& text);
    QString messageText() const;

    // Shows a socket error in a message box. While one box is open, further errors go to the
    // status bar instead of piling up, so that a peer cannot bury the window under boxes.
    void reportSocketError(const QString& caption, int code, qintptr socket);

    // Starts running the call set-up for the connections whose events come here; called once the
    // socket manager exists. `clock` gives the time of answered calls (tests fix it).
    void startCallSetup(CSocketManager& sockets, CSoundEvents& sounds,
                        const KivDurations& durations, CCallSetup::Clock clock = {});
    CCallSetup* callSetup() const { return callSetupRunner.get(); }

    // What the call set-up asks of the main window.
    void askIncomingCall(const QByteArray& callerName, Answer answer) override;
    void openRemoteWindow(SocketId connection) override;
    void askIncomingFile(const QByteArray& callerName, Answer answer) override;
    void openTransferWindow(SocketId connection) override;
    void showStatusText(const QString& text) override;
    bool answeringMachineOn() const override;
    bool answeringMachineBusy() const override;
    void startAnswering(const QByteArray& header) override;
    // Replaces the incoming call prompt with a question answered at once (tests).
    // Tests answer the incoming file prompt in place of a user.
    void setIncomingFileQuestion(std::function<bool(const QByteArray&)> question) {
        incomingFileQuestion = std::move(question);
    }
    void setIncomingCallQuestion(std::function<bool(const QByteArray&)> question) {
        incomingCallQuestion = std::move(question);
    }

    // Enables, disables and checks every command as the program's state says.
    void updateCommandStates();

Q_SIGNALS:
    // A command was chosen: from a menu, the toolbar or its accelerator.
    void commandRun(int command);
    // The main window closed: Kiv ends, whatever windows of its own (transfers) are still open.
    void frameClosed();

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void switchMenus();
    void runCommand(int command);
    bool handlesCommand(int command) const;
    CommandState frameCommandState(int command) const;
    void updateRecentFileItems();
    void updateWindowList();
    void chooseFromAllWindows();
    void updateCaption();
    void savePlacement();
    void restorePlacement();
    void onActivated();
    void publishLocalAddress();

    CMainFrameHost& host;
    CSettingsStore& settings;
    QMdiArea* area = nullptr;
    QToolBar* toolBar = nullptr;
    QLabel* messagePane = nullptr;
    QHash<int, QAction*> actions;
    QList<QMenu*> menusWithoutChild;
    QList<QMenu*> menusWithChild;
    QMenu* windowMenu = nullptr;
    QAction* windowListSeparator = nullptr;
    QList<QAction*> windowList;
    bool placementRestored = false;
    bool hasBeenActive = false;
    QPointer<QMessageBox> errorBox;
    int errorsWhileBoxOpen = 0;
    std::unique_ptr<CCallSetup> callSetupRunner;
    std::function<bool(const QByteArray&)> incomingCallQuestion;
    std::function<bool(const QByteArray&)> incomingFileQuestion;
    KivDurations callDurations;
};
