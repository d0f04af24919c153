/*
 * Builds and drives the status window of one transfer, laid out at a fixed size and registering
 * each updatable control in `controls` under its Control id so that `control()` and `showProgress`
 * can reach it. The owner pushes figures through `showProgress` and text through `setStatus`, and
 * the title is rebuilt each time as the stacked prefixes followed by a base that starts as kTitle
 * and becomes the percentage title. Cancel, Esc and the close box all go through `requestCancel`,
 * which acts only while Cancel is enabled; Close alone emits `closed` and then removes the window.
 */
#include "transfer/CTransferStatusDialog.h"

#include "transfer/TransferProgress.h"
#include "widgets/DialogUnits.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

// Also the first title base, so a prefix added before any percentage arrives still shows in front
// of this title.
const QString CTransferStatusDialog::kTitle = QStringLiteral("File Transfer Status");

namespace {

const QString kBitsCaption = QStringLiteral("Transfer Rate (bits-per-second)");
const QString kBytesCaption = QStringLiteral("Transfer Rate (bytes-per-second)");

// For captions that never change: they are not put in `controls`, so `control()` yields null for
// them.
QLabel* fixedLabel(QWidget* parent, const QString& text, const QString& name, const QRect& rect) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Only the rate group is kept afterwards, because its title switches between the bits and bytes
// captions.
QGroupBox* groupBox(QWidget* parent, const QString& title, const QString& name, const QRect& rect) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setGeometry(rect);
    return box;
}

} // namespace

// No parent, so the window is top-level and no other window deletes it.
CTransferStatusDialog::CTransferStatusDialog() : QDialog(nullptr) {
    // A window of its own on the desktop: caption, minimise box and close box, no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    titleBase = kTitle;
    setWindowTitle(kTitle);

    // Every size and place below is given in the units of `units`, built from the window's font;
    // the window cannot be resized.
    const DialogUnits units(font());
    setFixedSize(units.size(187, 193));

    // Group boxes first, so that the labels placed over them are drawn on top.
    groupBox(this, QStringLiteral("Complete"), QStringLiteral("completeGroup"),
             units.rect(10, 25, 80, 40));
    groupBox(this, QStringLiteral("Remaining"), QStringLiteral("remainingGroup"),
             units.rect(95, 25, 80, 40));
    rateGroup =
        groupBox(this, kBitsCaption, QStringLiteral("rateGroup"), units.rect(10, 70, 165, 50));
    controls.insert(Control::RateGroup, rateGroup);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;
    directionText = addLabel(Control::DirectionLabel, units.rect(10, 10, 35, 8), left,
                             QStringLiteral("Direction"));
    // Shows "Receiving:" until `setDirection` says otherwise.
    setFittedText(directionText, QStringLiteral("Receiving:"));
    pathText =
        addLabel(Control::FilePath, units.rect(45, 10, 130, 8), left, QStringLiteral("File"));

    fixedLabel(this, QStringLiteral("Bytes:"), QStringLiteral("completeBytesCaption"),
               units.rect(15, 40, 25, 8));
    fixedLabel(this, QStringLiteral("Time:"), QStringLiteral("completeTimeCaption"),
               units.rect(15, 50, 25, 8));
    // Not kept in a member: `showProgress` finds these labels again through `control()` by their
    // ids.
    addLabel(Control::BytesDone, units.rect(45, 40, 40, 8), right, QStringLiteral("Bytes done"));
    addLabel(Control::ElapsedTime, units.rect(45, 50, 40, 8), right,
             QStringLiteral("Time elapsed"));

    fixedLabel(this, QStringLiteral("Bytes:"), QStringLiteral("remainingBytesCaption"),
               units.rect(100, 40, 25, 8));
    fixedLabel(this, QStringLiteral("Time:"), QStringLiteral("remainingTimeCaption"),
               units.rect(100, 50, 25, 8));
    addLabel(Control::BytesRemaining, units.rect(130, 40, 40, 8), right,
             QStringLiteral("Bytes remaining"));
    addLabel(Control::RemainingTime, units.rect(130, 50, 40, 8), right,
             QStringLiteral("Time remaining"));

    fixedLabel(this, QStringLiteral("Average:"), QStringLiteral("averageCaption"),
               units.rect(15, 85, 30, 8));
    addLabel(Control::AverageRate, units.rect(50, 85, 35, 8), right,
             QStringLiteral("Average rate"));
    fixedLabel(this, QStringLiteral("Best::"), QStringLiteral("bestCaption"),
               units.rect(100, 85, 30, 8));
    addLabel(Control::BestRate, units.rect(135, 85, 35, 8), right, QStringLiteral("Best rate"));

    // The button only emits `unitSwitchRequested`; the owner switches its progress and calls
    // `showProgress`, which retitles the rate group.
    auto* bitsBytesButton = new QPushButton(QStringLiteral("Bits/Bytes"), this);
    bitsBytesButton->setObjectName(QStringLiteral("bitsBytesButton"));
    bitsBytesButton->setGeometry(units.rect(68, 100, 50, 14));
    controls.insert(Control::BitsBytes, bitsBytesButton);
    connect(bitsBytesButton, &QPushButton::clicked, this,
            &CTransferStatusDialog::unitSwitchRequested);

    fixedLabel(this, QStringLiteral("Status:"), QStringLiteral("statusCaption"),
               units.rect(10, 130, 25, 10));
    statusText =
        addLabel(Control::Status, units.rect(35, 130, 140, 10), left, QStringLiteral("Status"));
    // "Status:" fills its place in wide fonts; a small gap keeps it apart from the status.
    statusText->setContentsMargins(units.x(2), 0, 0, 0);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(units.rect(10, 150, 165, 14));
    // 0 to 100 matches the clamped percentage that `showProgress` sets.
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setAccessibleName(QStringLiteral("Progress"));
    controls.insert(Control::ProgressBar, progressBar);

    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(units.rect(35, 172, 50, 14));
    controls.insert(Control::Cancel, cancelButton);
    connect(cancelButton, &QPushButton::clicked, this, &CTransferStatusDialog::requestCancel);

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setGeometry(units.rect(101, 172, 50, 14));
    controls.insert(Control::Close, closeButton);
    connect(closeButton, &QPushButton::clicked, this, &CTransferStatusDialog::closeWindow);
}

// The object name and the accessible name are the same text. Plain text keeps a status or figure
// that looks like markup from being rendered as rich text.
QLabel* CTransferStatusDialog::addLabel(Control id, const QRect& rect, Qt::Alignment alignment,
                                        const QString& accessibleName) {
    auto* label = new QLabel(this);
    label->setObjectName(accessibleName);
    label->setGeometry(rect);
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(accessibleName);
    controls.insert(id, label);
    return label;
}

// Starts again from the window's font on every call, so a label shrunk for long text grows back
// when the text gets shorter. It shrinks in 0.25 pt steps until the text fits or 60% of the full
// size is reached: a 10 pt font stops at 6 pt at the smallest. A font sized in pixels reports -1
// as its point size, so it is left as it is.
void CTransferStatusDialog::setFittedText(QLabel* label, const QString& text) {
    // A figure wider than its place (a rate of ten digits, another desktop font) is set a little
    // smaller rather than cut off, so that it is always read right.
    QFont fitted = font();
    const qreal fullSize = fitted.pointSizeF();
    while (fitted.pointSizeF() > fullSize * 0.6 &&
           QFontMetricsF(fitted).horizontalAdvance(text) > label->width())
        fitted.setPointSizeF(fitted.pointSizeF() - 0.25);
    label->setFont(fitted);
    label->setText(text);
}

void CTransferStatusDialog::setDirection(Direction direction) {
    setFittedText(directionText, direction == Direction::Sending ? QStringLiteral("Sending:")
                                                                 : QStringLiteral("Receiving:"));
}

void CTransferStatusDialog::setFilePath(const QString& path, const QString& nameShown) {
    fullPath = path;
    // `titleName` is what `showProgress` puts in the percentage title from now on.
    titleName = nameShown.isEmpty() ? QFileInfo(path).fileName() : nameShown;
    // A long path keeps its beginning and its file name on screen; the whole path is in the tool
    // tip and for screen readers.
    pathText->setText(pathText->fontMetrics().elidedText(path, Qt::ElideMiddle, pathText->width()));
    pathText->setToolTip(path);
    pathText->setAccessibleDescription(path);
}

// Every id used here was made by `addLabel`, so the cast to QLabel holds.
void CTransferStatusDialog::showProgress(const TransferProgress& progress) {
    const auto show = [this](Control id, const QString& text) {
        setFittedText(static_cast<QLabel*>(control(id)), text);
    };
    show(Control::BytesDone, progress.bytesDoneText());
    show(Control::BytesRemaining, progress.bytesRemainingText());
    show(Control::ElapsedTime, progress.elapsedTimeText());
    show(Control::RemainingTime, progress.remainingTimeText());
    show(Control::AverageRate, progress.averageRateText());
    show(Control::BestRate, progress.bestRateText());
    rateGroup->setTitle(progress.rateUnit() == TransferProgress::RateUnit::Bits ? kBitsCaption
                                                                                : kBytesCaption);
    // Without a percentage, the bar and the title keep whatever they showed before.
    if (const std::optional<qint64> percent = progress.percent()) {
        // A file that grew after it was announced goes beyond 100%: the bar stays full.
        progressBar->setValue(static_cast<int>(std::clamp<qint64>(*percent, 0, 100)));
        // Only the base is replaced; `showTitle` puts the stacked prefixes back in front of it.
        titleBase = progress.title(titleName);
        showTitle();
    }
}

void CTransferStatusDialog::setStatus(const QString& text) {
    statusText->setText(text);
}

QString CTransferStatusDialog::status() const {
    return statusText->text();
}

void CTransferStatusDialog::addTitlePrefix(const QString& prefix) {
    // The newest prefix goes first: "Failed - " and then "Complete - " give "Complete - Failed - "
    // before the base.
    titlePrefixes.prepend(prefix);
    showTitle();
}

void CTransferStatusDialog::showTitle() {
    setWindowTitle(titlePrefixes + titleBase);
}

void CTransferStatusDialog::setRunning() {
    cancelButton->setEnabled(true);
    closeButton->setEnabled(false);
}

void CTransferStatusDialog::setFinished() {
    cancelButton->setEnabled(false);
    closeButton->setEnabled(true);
}

// Derived from Cancel's state; there is no separate running flag.
bool CTransferStatusDialog::isRunning() const {
    return cancelButton->isEnabled();
}

void CTransferStatusDialog::requestCancel() {
    // Once the transfer has ended there is nothing to cancel: the outcome and its title stay.
    if (!cancelButton->isEnabled())
        return;
    // Disabled before the signal goes out, so a second request from Esc or the close box returns
    // early, and receivers already see Close enabled.
    setFinished();
    Q_EMIT cancelRequested();
}

void CTransferStatusDialog::reject() {
    // QDialog::reject is not called, because it would hide the window.
    requestCancel();
}

void CTransferStatusDialog::closeEvent(QCloseEvent* event) {
    // The close box cancels like the Cancel button; only Close ends the window.
    event->ignore();
    requestCancel();
}

void CTransferStatusDialog::closeWindow() {
    // A receiver of `closed` may delete this window, as CTransferWindow::discard does; the guard
    // then keeps it from being touched again. `deleteLater` waits until control is back in the
    // event loop.
    QPointer<CTransferStatusDialog> self(this);
    Q_EMIT closed();
    if (self) {
        hide();
        deleteLater();
    }
}

void CTransferStatusDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred once only, on the first show made by the program: spontaneous shows come from the
    // window system, such as a restore from the minimised state.
    if (!centred && !event->spontaneous()) {
        centred = true;
        if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            // The frame geometry includes the title bar, so the whole window is centred on the
            // screen's available area.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}
