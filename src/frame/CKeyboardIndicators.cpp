#include "frame/CKeyboardIndicators.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>

#include <X11/XKBlib.h>
// Xlib's event names would hide Qt's.
#undef KeyPress
#undef KeyRelease

namespace {

Display* x11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

QLabel* newIndicator(QStatusBar* bar, const QString& text) {
    auto* label = new QLabel(text, bar);
    label->setAlignment(Qt::AlignCenter);
    // Wide enough for the text whether it is shown or not, so the bar does not jump.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addPermanentWidget(label);
    return label;
}

} // namespace

CKeyboardIndicators::CKeyboardIndicators(QStatusBar* bar) : QObject(bar) {
    caps = newIndicator(bar, QStringLiteral("CAP"));
    num = newIndicator(bar, QStringLiteral("NUM"));
    scroll = newIndicator(bar, QStringLiteral("SCRL"));
    available = x11Display() != nullptr;
    for (QLabel* label : {caps, num, scroll})
        label->setVisible(available);
    if (available) {
        qGuiApp->installEventFilter(this);
        refresh();
    }
}

CKeyboardIndicators::~CKeyboardIndicators() {
    if (qGuiApp)
        qGuiApp->removeEventFilter(this);
}

void CKeyboardIndicators::refresh() {
    Display* display = x11Display();
    unsigned int state = 0;
    if (!display || XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success)
        return;
    // An indicator shows its text while its lock is on, and an empty panel while it is off.
    caps->setText(state & 0x1 ? QStringLiteral("CAP") : QString());
    num->setText(state & 0x2 ? QStringLiteral("NUM") : QString());
    scroll->setText(state & 0x4 ? QStringLiteral("SCRL") : QString());
}

bool CKeyboardIndicators::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Key events reach the window first and then its widgets: read the state once per key.
    const bool keyAtWindow =
        (type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType();
    if (keyAtWindow || (type == QEvent::ApplicationActivate && watched == qGuiApp))
        refresh();
    return QObject::eventFilter(watched, event);
}
