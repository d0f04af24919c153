#include "frame/CChildFrame.h"

#include "chat/CKivView.h"
#include "chat/CViewHost.h"
#include "widgets/CommandTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>

#include <utility>

CChildFrame::CChildFrame(CViewHost& viewHost, CKivView* view) : host(viewHost), kivView(view) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    setWindowTitle(view->title());
    // Screen readers name the text by its window's title.
    view->setAccessibleName(view->title());
    connect(&view->kivDocument(), &CKivDoc::titleChanged, this, &QWidget::setWindowTitle);
    connect(&view->kivDocument(), &CKivDoc::titleChanged, view, &QWidget::setAccessibleName);
    // The window chosen in the MDI area is the active view, wherever the keyboard focus is.
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
                    host.viewActivated(kivView);
            });
    // The window menu's keys must not take Kiv's accelerators: on X11 its Close answers to Ctrl+W,
    // which is the Whois Window command's key. Ctrl+F4 closes the window, as in every MDI program.
    for (QAction* action : systemMenu()->actions()) {
        QList<QKeySequence> keys = action->shortcuts();
        const bool closes = keys.contains(QKeySequence(QKeySequence::Close));
        keys.removeIf([](const QKeySequence& key) { return IsAccelerator(key[0]); });
        if (closes && !keys.contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
            keys.append(QKeySequence(Qt::CTRL | Qt::Key_F4));
        action->setShortcuts(keys);
    }
}

// However the window is closed (its close box, Close, Ctrl+F4, a Close All command, Exit), a
// modified text is offered to be saved first, unless the closing command asked already; Cancel
// keeps the window.
void CChildFrame::closeEvent(QCloseEvent* event) {
    if (!std::exchange(answered, false) && !SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

bool CChildFrame::SaveModified() {
    return kivView->kivDocument().SaveModified();
}

void CChildFrame::closeAsAnswered() {
    answered = true;
    close();
}

bool CChildFrame::CloseAll(const QList<QPointer<CChildFrame>>& frames) {
    for (const QPointer<CChildFrame>& frame : frames)
        if (frame && !frame->SaveModified())
            return false;
    for (const QPointer<CChildFrame>& frame : frames)
        if (frame)
            frame->closeAsAnswered();
    return true;
}

CChildFrame::~CChildFrame() {
    host.RequestArrange(false);
}
