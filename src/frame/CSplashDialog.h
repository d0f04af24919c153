#pragma once

#include <QDialog>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>

// The picture shown for a few seconds at start-up over the freshly shown main window. It closes
// when its time runs out, on any key or left, right or middle button pressed on it (the input is
// used up), when a button is pressed in any other window of Kiv (that click goes on to its
// window), or when the main frame's activation changes; then it deletes itself, so holders keep
// it in a QPointer.
class CSplashDialog : public QDialog {
    Q_OBJECT

public:
    // A splash that stays up for `duration` once shown. Its picture is drawn at once, for the
    // primary screen, on a worker thread: made early, the splash has it ready when it shows.
    explicit CSplashDialog(std::chrono::milliseconds duration);
    ~CSplashDialog() override;

    // Starts the splash's time, shows it centred on the screen and paints it at once.
    void present();
    // Creates the splash without an owner and presents it.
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
    // The picture drawn ahead, when it was drawn for `ratio`; null otherwise.
    QPixmap takeDrawnPicture(qreal ratio);

    // Timer 101 of the splash: one shot after the splash's time.
    QTimer splashTimer;
    // The picture as last rendered, for the device pixel ratio it was rendered at.
    QPixmap picture;
    // Draws the picture ahead; drawnPicture is the worker's until it has finished.
    std::unique_ptr<QThread> pictureDrawing;
    QImage drawnPicture;
};
