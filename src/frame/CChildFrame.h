#pragma once

#include <QMdiSubWindow>

class CKivView;
class CViewHost;

// The MDI child window around one view. It shows the view's document title, asks whether to
// save a modified text before it closes, and once it is gone asks for the windows that remain to
// be arranged.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    CChildFrame(CViewHost& host, CKivView* view);
    ~CChildFrame() override;

    CKivView* view() const { return kivView; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CViewHost& host;
    CKivView* kivView;
};
