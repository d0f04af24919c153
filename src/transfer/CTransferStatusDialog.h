#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TransferProgress;

// The window of one side of one file transfer, "File Transfer Status": which file goes where,
// bytes and time done and remaining, the average and best rate, a progress bar, a status line,
// and Cancel and Close. It is a view only: its owner feeds it the figures and the status, and
// acts on its signals.
//
// A top-level window of its own, not owned by the main window, with a minimise box and a close
// box. Cancel, Esc and the close box all ask to cancel, and only while Cancel is enabled; the
// window goes away only by Close.
class CTransferStatusDialog : public QDialog {
    Q_OBJECT

public:
    static const QString kTitle; // "File Transfer Status"

    enum class Direction { Sending, Receiving };

    // The controls, by the numbers the window's layout gives them.
    enum class Control {
        Cancel = 2,
        DirectionLabel = 1017,
        FilePath = 1018,
        ElapsedTime = 1019,
        BytesDone = 1020,
        BytesRemaining = 1021,
        RemainingTime = 1022,
        ProgressBar = 1023,
        AverageRate = 1024,
        BestRate = 1025,
        BitsBytes = 1036,
        RateGroup = 1037,
        Status = 1039,
        Close = 1040,
    };

    CTransferStatusDialog();

    QWidget* control(Control id) const { return controls.value(id); }

    // "Sending:" or "Receiving:" before the file's path.
    void setDirection(Direction direction);
    // The local file once it is open: its full path is shown, and from then on the title carries
    // `nameShown` (the name the file travels under; the path's last part when empty).
    void setFilePath(const QString& path, const QString& nameShown = QString());
    QString filePath() const { return fullPath; }

    // The six figures, and when `progress` has a percentage, the bar and the title; the rate
    // group's caption follows the progress's unit.
    void showProgress(const TransferProgress& progress);

    void setStatus(const QString& text);
    QString status() const;

    // Puts `prefix` ("Complete - ", "Failed - ", "Cancelled - ") in front of the title. Prefixes
    // stay in front when a later update sets the percentage title again.
    void addTitlePrefix(const QString& prefix);

    // A running transfer can be cancelled but not closed; a finished one closed but not cancelled.
    void setRunning();
    void setFinished();
    bool isRunning() const;

Q_SIGNALS:
    // Cancel, Esc or the close box while Cancel was enabled. Cancel is disabled and Close enabled
    // before this is emitted; the owner stops the transfer and shows its outcome.
    void cancelRequested();
    // Close was pressed: the window hides and is deleted once control returns to the event loop.
    // The owner stops the transfer's worker before it releases anything the worker uses.
    void closed();
    // Bits/Bytes was pressed: the owner switches its progress's unit and shows it again.
    void unitSwitchRequested();

public Q_SLOTS:
    // Esc: asks to cancel, but never ends the window.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* addLabel(Control id, const QRect& rect, Qt::Alignment alignment,
                     const QString& accessibleName);
    void setFittedText(QLabel* label, const QString& text);
    void requestCancel();
    void closeWindow();
    void showTitle();

    QHash<Control, QWidget*> controls;
    QLabel* directionText = nullptr;
    QLabel* pathText = nullptr;
    QLabel* statusText = nullptr;
    QGroupBox* rateGroup = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* closeButton = nullptr;
    QString fullPath;
    QString titleName;
    QString titlePrefixes;
    QString titleBase;
    bool centred = false;
};
