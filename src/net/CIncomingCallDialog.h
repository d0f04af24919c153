#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QIcon;
class QLabel;
class QPushButton;
class QTimer;

// The question whether to take an incoming chat call: "Incoming call from:" over the caller's
// name, with Accept (the default) and Refuse. Esc refuses, and so does the prompt by itself once
// `timeout` has passed since it opened. Accepting restores the main window when it is minimised,
// so that the call's window can be seen.
//
// It is a window of its own over the main window, not modal: several calls can be asked about at
// once, and each prompt can be answered whatever the others do.
class CIncomingCallDialog : public QDialog {
    Q_OBJECT

public:
    static const QString kTitle;     // "Kiv - Incoming Call"
    static const QString kCallLabel; // "Incoming call from:"

    CIncomingCallDialog(QWidget* mainWindow, std::chrono::milliseconds timeout);

    void setCallerName(const QByteArray& name); // Kiv's single-byte text
    void setLabel(const QString& label);
    // The picture beside the texts (the incoming call icon unless set otherwise).
    void setIcon(const QIcon& icon);
    QString callerName() const;
    QString label() const;

    QPushButton* acceptButton() const { return acceptPushButton; }
    QPushButton* refuseButton() const { return refusePushButton; }
    // Runs while the prompt is open; stopped when it ends.
    QTimer* timeoutTimer() const { return timer; }

    // Shows a prompt for a chat call from `callerName` and returns it; it deletes itself when it
    // ends, after calling `answer` with true for Accept.
    static CIncomingCallDialog* askIncomingCall(QWidget* mainWindow, const QByteArray& callerName,
                                                std::chrono::milliseconds timeout,
                                                std::function<void(bool)> answer);

public Q_SLOTS:
    void accept() override;
    void done(int result) override;

protected:
    // Shows `dialog`, which deletes itself when it ends, after calling `answer` with true for
    // Accept.
    static void present(CIncomingCallDialog* dialog, const QByteArray& callerName,
                        std::function<void(bool)> answer);
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> mainWindow;
    QString fullCallerName;
    QLabel* iconLabel = nullptr;
    QLabel* labelText = nullptr;
    QLabel* nameText = nullptr;
    QPushButton* acceptPushButton = nullptr;
    QPushButton* refusePushButton = nullptr;
    QTimer* timer = nullptr;
};
