#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class CSettingsStore;
class QFileDialog;
class QLineEdit;
class QPushButton;

// "Download Path": the folder received files go to. It opens with the stored path (an empty field
// when none is stored); the user types a path or picks a folder with Browse.... OK stores the
// field with one trailing "/" (an empty field means the user's download folder); Cancel stores
// nothing. The entry is not checked otherwise: it need not exist yet.
class CDownloadPathDialog : public QDialog {
    Q_OBJECT

public:
    static const QString kTitle;       // "Download Path"
    static const QString kBrowseTitle; // "Select a default download path:"

    explicit CDownloadPathDialog(CSettingsStore& settings, QWidget* parent = nullptr);

    QString path() const;
    QLineEdit* pathEdit() const { return pathLineEdit; }
    QPushButton* okButton() const { return okPushButton; }
    QPushButton* cancelButton() const { return cancelPushButton; }
    QPushButton* browseButton() const { return browsePushButton; }
    // The folder browser while Browse... has it open.
    QFileDialog* browseDialog() const;

    void accept() override;

private:
    void browse();

    CSettingsStore& settings;
    QLineEdit* pathLineEdit = nullptr;
    QPushButton* okPushButton = nullptr;
    QPushButton* cancelPushButton = nullptr;
    QPushButton* browsePushButton = nullptr;
    QPointer<QFileDialog> folderDialog;
};
