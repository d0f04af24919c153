/*
 * Builds a fixed-size path prompt, laid out in dialog units from its own font and filled from the
 * stored download folder. OK goes through accept(), which stores the field before closing; Cancel
 * rejects without touching the settings. Browse opens at most one non-native folder browser at a
 * time. Its choice only replaces the field text, so nothing is stored until OK.
 */
#include "transfer/CDownloadPathDialog.h"

#include "transfer/DownloadFolder.h"
#include "widgets/DialogUnits.h"
#include "widgets/PlacedButton.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QString CDownloadPathDialog::kTitle = QStringLiteral("Download Path");
const QString CDownloadPathDialog::kBrowseTitle = QStringLiteral("Select a default download path:");

CDownloadPathDialog::CDownloadPathDialog(CSettingsStore& settings, QWidget* parent)
    : QDialog(parent), settings(settings) {
    // A caption without a close box: OK, Cancel or Esc end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(kTitle);

    const DialogUnits units(font());
    // 182 by 63 dialog units, converted by DialogUnits from the dialog's font.
    setFixedSize(units.size(182, 63));

    auto* prompt = new QLabel(QStringLiteral("Please enter download path:"), this);
    prompt->setObjectName(QStringLiteral("promptLabel"));
    prompt->setGeometry(units.rect(10, 5, 155, 10));
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    pathLineEdit = new QLineEdit(this);
    pathLineEdit->setObjectName(QStringLiteral("pathEdit"));
    pathLineEdit->setGeometry(units.rect(10, 20, 160, 15));
    pathLineEdit->setAccessibleName(QStringLiteral("Download path"));
    prompt->setBuddy(pathLineEdit);

    okPushButton = PlacedButton(this, QStringLiteral("OK"), QStringLiteral("okButton"),
                                units.rect(8, 42, 50, 14));
    // The default button, so Enter in the field accepts and stores the path.
    okPushButton->setDefault(true);
    cancelPushButton = PlacedButton(this, QStringLiteral("Cancel"), QStringLiteral("cancelButton"),
                                    units.rect(66, 42, 50, 14));
    browsePushButton = PlacedButton(this, QStringLiteral("Browse..."),
                                    QStringLiteral("browseButton"), units.rect(124, 42, 50, 14));
    connect(okPushButton, &QPushButton::clicked, this, &CDownloadPathDialog::accept);
    connect(cancelPushButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(browsePushButton, &QPushButton::clicked, this, &CDownloadPathDialog::browse);

    pathLineEdit->setText(DownloadFolder::stored(settings).value_or(QString()));
}

QString CDownloadPathDialog::path() const {
    return pathLineEdit->text();
}

void CDownloadPathDialog::accept() {
    // A failed write leaves the old setting, and nothing is shown.
    DownloadFolder::store(settings, path());
    QDialog::accept();
}

QFileDialog* CDownloadPathDialog::browseDialog() const {
    return folderDialog;
}

void CDownloadPathDialog::browse() {
    // The QPointer clears when the browser closes and deletes itself, so a second click only
    // brings the open browser forward.
    if (folderDialog) {
        folderDialog->raise();
        folderDialog->activateWindow();
        return;
    }
    // Kiv's own folder browser, the same on every desktop. It starts in the folder of the field
    // when that exists, else in the home folder.
    const QFileInfo entered(path());
    // An empty field goes straight to the home folder. A relative entry naming an existing folder
    // is made absolute against the current directory.
    const QString start =
        !path().isEmpty() && entered.isDir() ? entered.absoluteFilePath() : QDir::homePath();
    folderDialog = new QFileDialog(this, kBrowseTitle, start);
    folderDialog->setAttribute(Qt::WA_DeleteOnClose);
    folderDialog->setOption(QFileDialog::DontUseNativeDialog);
    folderDialog->setOption(QFileDialog::ShowDirsOnly);
    folderDialog->setFileMode(QFileDialog::Directory);
    // Picking a folder only replaces the field text; the user can still edit it or cancel.
    connect(folderDialog, &QFileDialog::fileSelected, pathLineEdit, &QLineEdit::setText);
    // open() is window-modal over this dialog and returns at once, unlike exec().
    folderDialog->open();
}
