#include "frame/CSplashDialog.h"

#include "res/KivIcons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <qdrawutil.h>

namespace {
// Where the picture sits inside the dialog frame, in pixels.
constexpr int kMarginX = 10;
constexpr int kMarginY = 11;
} // namespace

CSplashDialog::CSplashDialog(std::chrono::milliseconds duration)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kiv"));
    setFixedSize(KivIcons::splashPictureSize() + QSize(2 * kMarginX, 2 * kMarginY));

    splashTimer.setObjectName(QStringLiteral("splashTimer"));
    splashTimer.setSingleShot(true);
    // Precise, so that the splash never leaves before its time.
    splashTimer.setTimerType(Qt::PreciseTimer);
    splashTimer.setInterval(duration);
    connect(&splashTimer, &QTimer::timeout, this, &CSplashDialog::dismiss);
    // A click into the main window must close the splash even where the window system reports
    // no activation change for it (the frame was already active, or no window manager runs).
    qApp->installEventFilter(this);

    // The picture takes milliseconds to draw; the worker draws it while Kiv builds its main
    // window. It needs no font, so it may.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    pictureDrawing.reset(
        QThread::create([this, ratio] { drawnPicture = KivIcons::splashImage(ratio); }));
    pictureDrawing->setObjectName(QStringLiteral("splashPicture"));
    pictureDrawing->start();
}

CSplashDialog::~CSplashDialog() {
    if (pictureDrawing)
        pictureDrawing->wait();
}

void CSplashDialog::present() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    splashTimer.start();
    show();
    activateWindow();
    repaint();
}

CSplashDialog* CSplashDialog::showSplash(std::chrono::milliseconds duration) {
    auto* splash = new CSplashDialog(duration);
    splash->present();
    return splash;
}

QPixmap CSplashDialog::takeDrawnPicture(qreal ratio) {
    if (!pictureDrawing)
        return QPixmap();
    pictureDrawing->wait();
    pictureDrawing.reset();
    const QImage drawn = std::exchange(drawnPicture, QImage());
    if (drawn.isNull() || !qFuzzyCompare(drawn.devicePixelRatio(), ratio))
        return QPixmap(); // drawn for another screen
    return QPixmap::fromImage(drawn);
}

void CSplashDialog::dismiss() {
    splashTimer.stop();
    close();
}

void CSplashDialog::mainFrameActivationChanged() {
    if (QApplication::activeWindow() == this)
        return;
    dismiss();
}

std::chrono::milliseconds CSplashDialog::duration() const {
    return splashTimer.intervalAsDuration();
}

bool CSplashDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() != this && isVisible())
            dismiss();
    }
    return false;
}

bool CSplashDialog::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        event->accept();
        dismiss();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton) {
            event->accept();
            dismiss();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::event(event);
}

void CSplashDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    qDrawWinPanel(&painter, rect(), palette(), false);
    const qreal ratio = devicePixelRatioF();
    if (picture.isNull() || !qFuzzyCompare(picture.devicePixelRatio(), ratio)) {
        picture = takeDrawnPicture(ratio);
        if (picture.isNull())
            picture = KivIcons::splashPicture(ratio);
    }
    painter.drawPixmap(QPoint(kMarginX, kMarginY), picture);
}
