#pragma once

#include <QMdiSubWindow>

class CKivApp;
class CKivView;

// The MDI child window around one view. It shows the view's document title, and once it is
// gone asks the application to arrange the windows that remain.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    CChildFrame(CKivApp& app, CKivView* view);
    ~CChildFrame() override;

    CKivView* view() const { return kivView; }

private:
    CKivApp& app;
    CKivView* kivView;
};
