#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <chrono>

class QLabel;
class QPushButton;
class QTimer;

// The modal question whether to take an incoming chat call: "Incoming call from:" over the
// caller's name, with Accept (the default) and Refuse. Esc refuses, and so does the prompt by
// itself once `timeout` has passed since it opened. Accepting restores the main window when it is
// minimised, so that the call's window can be seen.
class CIncomingCallDialog : public QDialog {
    Q_OBJECT

public:
    static const QString kTitle;     // "Kiv - Incoming Call"
    static const QString kCallLabel; // "Incoming call from:"

    CIncomingCallDialog(QWidget* mainWindow, std::chrono::milliseconds timeout);

    void setCallerName(const QByteArray& name); // Kiv's single-byte text
    void setLabel(const QString& label);
    QString callerName() const;
    QString label() const;

    QPushButton* acceptButton() const { return acceptPushButton; }
    QPushButton* refuseButton() const { return refusePushButton; }
    // Runs while the prompt is open; stopped when it ends.
    QTimer* timeoutTimer() const { return timer; }

    // Shows the prompt for a chat call from `callerName`; true when the user accepts.
    static bool askIncomingCall(QWidget* mainWindow, const QByteArray& callerName,
                                std::chrono::milliseconds timeout);

public Q_SLOTS:
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> mainWindow;
    QString fullCallerName;
    QLabel* labelText = nullptr;
    QLabel* nameText = nullptr;
    QPushButton* acceptPushButton = nullptr;
    QPushButton* refusePushButton = nullptr;
    QTimer* timer = nullptr;
};
