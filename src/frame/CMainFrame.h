#pragma once

#include "net/CCallSetup.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class CKivApp;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

// The program's one top-level window: the MDI frame with menus, toolbar and status bar. It
// remembers its placement, tiles its child windows, is the default window for socket events
// (it runs the call set-up), shows socket errors and publishes the local address.
class CMainFrame : public QMainWindow, public CCallSetupHost {
    Q_OBJECT

public:
    explicit CMainFrame(CKivApp& app);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return area; }
    QAction* action(int command) const { return actions.value(command); }

    // Puts a child window into the MDI area and shows it.
    QMdiSubWindow* addChildWindow(QMdiSubWindow* child);

    // Windows one above another at full width (horizontal) or side by side (vertical).
    void tile(bool horizontal);
    void arrangeIcons();
    // The status bar's message pane.
    void setMessageText(const QString& text);
    QString messageText() const;

    // Starts running the call set-up for the connections whose events come here; called once the
    // socket manager exists. `clock` gives the time of answered calls (tests fix it).
    void startCallSetup(CCallSetup::Clock clock = {});
    CCallSetup* callSetup() const { return callSetupRunner.get(); }

    // What the call set-up asks of the main window.
    bool askIncomingCall(const QByteArray& callerName) override;
    void openRemoteWindow(SocketId connection) override;
    void showStatusText(const QString& text) override;
    bool answeringMachineOn() const override;
    bool answeringMachineBusy() const override;
    void startAnswering(const QByteArray& header) override;
    // Replaces the incoming call prompt (tests).
    void setIncomingCallQuestion(std::function<bool(const QByteArray&)> question) {
        incomingCallQuestion = std::move(question);
    }

    // Enables, disables and checks every command as the program's state says.
    void updateCommandStates();

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    QAction* addCommand(int command, const QString& text, const QString& prompt,
                        const QList<QKeySequence>& keys = {});
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void switchMenus();
    void updateRecentFileItems();
    void savePlacement();
    void restorePlacement();
    void onActivated();
    void showSocketError(int code, qintptr socket);
    void publishLocalAddress();

    CKivApp& app;
    QMdiArea* area = nullptr;
    QToolBar* toolBar = nullptr;
    QLabel* messagePane = nullptr;
    QHash<int, QAction*> actions;
    QList<QMenu*> menusWithoutChild;
    QList<QMenu*> menusWithChild;
    bool placementRestored = false;
    bool hasBeenActive = false;
    std::unique_ptr<CCallSetup> callSetupRunner;
    std::function<bool(const QByteArray&)> incomingCallQuestion;
};
