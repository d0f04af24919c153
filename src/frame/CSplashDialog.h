#pragma once

#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include <chrono>

// The picture shown for a few seconds at start-up over the freshly shown main window. It closes
// when its time runs out, on any key or left, right or middle button pressed on it (the input is
// used up), when a button is pressed in any other window of Kiv (that click goes on to its
// window), or when the main frame's activation changes; then it deletes itself, so holders keep
// it in a QPointer.
class CSplashDialog : public QDialog {
    Q_OBJECT

public:
    // A splash that stays up for `duration` once shown.
    explicit CSplashDialog(std::chrono::milliseconds duration);

    // Creates the splash without an owner, starts its time, shows it centred on the screen and
    // paints it at once.
    static CSplashDialog* showSplash(std::chrono::milliseconds duration);

    // Closes the splash; it deletes itself afterwards.
    void dismiss();

    // For the main frame, on every activation change it receives. Closes the splash, except when
    // the change is the splash itself taking activation as it appears: window systems report that
    // late, after the application already holds the splash.
    void mainFrameActivationChanged();

    // The time the splash stays up once shown.
    std::chrono::milliseconds duration() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Timer 101 of the splash: one shot after the splash's time.
    QTimer splashTimer;
    // The picture as last rendered, for the device pixel ratio it was rendered at.
    QPixmap picture;
};
