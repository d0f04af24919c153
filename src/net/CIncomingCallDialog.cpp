/*
 * Lays out the incoming-call prompt at fixed, font-scaled positions and routes Accept, Refuse and
 * a single-shot timer to accept and reject. askIncomingCall builds a dialog and hands it to
 * present, which makes it delete itself on close, turns finished into the bool answer and shows
 * it. showEvent places the prompt and starts the countdown, done stops it, and accept also
 * restores a minimised main window.
 */
#include "net/CIncomingCallDialog.h"

#include "res/KivIcons.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

const QString CIncomingCallDialog::kTitle = QStringLiteral("Kiv - Incoming Call");
const QString CIncomingCallDialog::kCallLabel = QStringLiteral("Incoming call from:");

namespace {

// Places a control given in dialog units, which scale with the dialog's font: a horizontal unit
// is a quarter of the average character width, a vertical one an eighth of the line height.
class DialogUnits {
public:
    // The average character width is the advance of the 52 letters divided by 52: a run 364 pixels
    // wide gives baseX 7.
    explicit DialogUnits(const QFontMetrics& metrics)
        : baseX(metrics.horizontalAdvance(
                    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                52.0),
          baseY(metrics.height()) {}

    // With baseX 7 and baseY 16, rect(28, 10, 110, 8) becomes x 49, y 20, width qRound(192.5) =
    // 193 and height 16.
    QRect rect(int x, int y, int width, int height) const {
        return {qRound(x * baseX / 4), qRound(y * baseY / 8), qRound(width * baseX / 4),
                qRound(height * baseY / 8)};
    }

private:
    double baseX;
    double baseY;
};

} // namespace

CIncomingCallDialog::CIncomingCallDialog(QWidget* mainWindow, std::chrono::milliseconds timeout)
    : QDialog(mainWindow), mainWindow(mainWindow) {
    // A caption but no close box: the prompt ends only by Accept, Refuse, Esc or the time-out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(kTitle);

    const DialogUnits units(fontMetrics());
    setFixedSize(units.rect(0, 0, 167, 67).size());

    iconLabel = new QLabel(this);
    iconLabel->setGeometry(units.rect(5, 5, 18, 20));
    iconLabel->setAlignment(Qt::AlignCenter);
    // setIcon sizes its pixmap from the label's geometry, so it must follow setGeometry; with the
    // figures above the label is 32 by 40 and the pixmap 32 by 32.
    setIcon(KivIcons::incomingCall());

    labelText = new QLabel(this);
    labelText->setGeometry(units.rect(28, 10, 110, 8));
    labelText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    nameText = new QLabel(this);
    nameText->setGeometry(units.rect(28, 25, 110, 10));
    nameText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Plain text keeps a caller's name from being read as markup.
    nameText->setTextFormat(Qt::PlainText);

    acceptPushButton = new QPushButton(QStringLiteral("Accept"), this);
    acceptPushButton->setGeometry(units.rect(30, 45, 50, 14));
    acceptPushButton->setDefault(true);
    connect(acceptPushButton, &QPushButton::clicked, this, &CIncomingCallDialog::accept);

    refusePushButton = new QPushButton(QStringLiteral("Refuse"), this);
    refusePushButton->setGeometry(units.rect(88, 45, 50, 14));
    connect(refusePushButton, &QPushButton::clicked, this, &CIncomingCallDialog::reject);

    // Unanswered, the prompt ends exactly as Refuse does.
    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer); // a coarse timer may end the prompt early
    timer->setInterval(timeout);
    connect(timer, &QTimer::timeout, this, &CIncomingCallDialog::reject);
}

void CIncomingCallDialog::setCallerName(const QByteArray& name) {
    // A long name is cut short on screen; the whole name stays in the tool tip.
    fullCallerName = QString::fromLatin1(name);
    nameText->setToolTip(fullCallerName);
    // The eliding width is the label's own, so nameText's geometry must already be set when this
    // runs.
    nameText->setText(
        nameText->fontMetrics().elidedText(fullCallerName, Qt::ElideRight, nameText->width()));
}

void CIncomingCallDialog::setIcon(const QIcon& icon) {
    const int iconSize = std::min(iconLabel->width(), iconLabel->height());
    iconLabel->setPixmap(icon.pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
}

void CIncomingCallDialog::setLabel(const QString& label) {
    labelText->setText(label);
}

QString CIncomingCallDialog::callerName() const {
    return fullCallerName;
}

QString CIncomingCallDialog::label() const {
    return labelText->text();
}

CIncomingCallDialog* CIncomingCallDialog::askIncomingCall(QWidget* mainWindow,
                                                          const QByteArray& callerName,
                                                          std::chrono::milliseconds timeout,
                                                          std::function<void(bool)> answer) {
    auto* dialog = new CIncomingCallDialog(mainWindow, timeout);
    dialog->setLabel(kCallLabel);
    present(dialog, callerName, std::move(answer));
    return dialog;
}

void CIncomingCallDialog::present(CIncomingCallDialog* dialog, const QByteArray& callerName,
                                  std::function<void(bool)> answer) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setCallerName(callerName);
    // Refuse, Esc and the time-out all end as Rejected, so answer gets false for each; with the
    // dialog as context, the connection goes away with it.
    connect(dialog, &QDialog::finished, dialog,
            [answer = std::move(answer)](int result) { answer(result == QDialog::Accepted); });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CIncomingCallDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system; those, and any show while the countdown runs,
    // neither move the prompt nor restart the timer.
    if (!event->spontaneous() && !timer->isActive()) {
        // Over the main window while it is on screen, else in the middle of the screen.
        if (mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized()) {
            move(mainWindow->frameGeometry().center() - rect().center());
        } else if (QScreen* screen =
                       this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
        // The time-out is counted from when the prompt is placed and shown, not from construction.
        timer->start();
    }
}

void CIncomingCallDialog::accept() {
    QDialog::accept();
    if (mainWindow && mainWindow->isMinimized()) {
        // Only the minimised bit is cleared, so a main window that was maximised comes back
        // maximised.
        mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
        mainWindow->show();
    }
}

void CIncomingCallDialog::done(int result) {
    // Stopping here covers Accept, Refuse, Esc and the time-out alike, since each ends in done.
    timer->stop();
    QDialog::done(result);
}
