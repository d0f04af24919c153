#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QLabel;
class QPushButton;

// "File Already Exists": the destination of a received file is taken. OK writes over the path
// shown, Cancel refuses the file, and Browse... picks another destination in a save-as dialog
// (which asks before it overwrites); the path picked is then shown, and OK takes it as it is.
//
// Not modal: it stands over its transfer window and is answered through a callback, while every
// other window and prompt stays usable. Esc and the close box answer as Cancel does.
class CFileExistsDialog : public QDialog {
    Q_OBJECT

public:
    static const QString kTitle;       // "File Already Exists"
    static const QString kBrowseTitle; // "Save Incoming File As"

    using Answer = std::function<void(std::optional<QString>)>;

    explicit CFileExistsDialog(QWidget* transferWindow);

    void setPath(const QString& path);
    QString path() const { return fullPath; }

    QPushButton* okButton() const { return okPushButton; }
    QPushButton* cancelButton() const { return cancelPushButton; }
    QPushButton* browseButton() const { return browsePushButton; }
    // The save-as dialog while Browse... has it open.
    QFileDialog* browseDialog() const;

    // Shows the prompt for `path` over `transferWindow` and returns it. Once answered it calls
    // `answer` with the path shown for OK, or nothing for Cancel, and deletes itself. When its
    // transfer window goes away first, the prompt goes with it unanswered.
    static CFileExistsDialog* askFileExists(QWidget* transferWindow, const QString& path,
                                            Answer answer);

private:
    void browse();

    QLabel* pathText = nullptr;
    QPushButton* okPushButton = nullptr;
    QPushButton* cancelPushButton = nullptr;
    QPushButton* browsePushButton = nullptr;
    QPointer<QFileDialog> saveAsDialog;
    QString fullPath;
};
