#pragma once

#include <QList>
#include <QMdiSubWindow>
#include <QPointer>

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

    // Asks whether to save a modified text, as closing the window would. True when the window
    // may close: its text was saved, was not modified, or the user chose not to save it.
    bool SaveModified();
    // Closes the window once SaveModified() said it may, without asking again.
    void closeAsAnswered();
    // Closes several windows as one command: every modified one asks first, in the order given;
    // Cancel at one keeps them all open (false), and no later one asks.
    static bool CloseAll(const QList<QPointer<CChildFrame>>& frames);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CViewHost& host;
    CKivView* kivView;
    bool answered = false;
};
