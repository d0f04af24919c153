#pragma once

#include <QObject>

class QLabel;
class QStatusBar;

// The status bar's CAP, NUM and SCRL indicators. They read the X keyboard's lock state whenever
// a key goes down or up, or the program becomes active; where the platform offers no such state
// (not X11) they are hidden.
class CKeyboardIndicators : public QObject {
    Q_OBJECT

public:
    explicit CKeyboardIndicators(QStatusBar* statusBar);
    ~CKeyboardIndicators() override;

    // Reads the lock state and shows it.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* caps = nullptr;
    QLabel* num = nullptr;
    QLabel* scroll = nullptr;
    bool available = false;
};
