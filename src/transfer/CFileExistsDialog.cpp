/*
 * Builds a fixed-size, non-modal overwrite prompt whose middle line shows the destination path,
 * elided to fit, while fullPath keeps the whole path. Browse opens at most one save-as dialog, and
 * its selection goes through setPath, so OK reports whatever path was shown last. askFileExists
 * creates the prompt, ties the caller's callback to its finished signal and shows it. The prompt
 * deletes itself on close.
 */
#include "transfer/CFileExistsDialog.h"

#include "widgets/DialogUnits.h"
#include "widgets/PlacedButton.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

const QString CFileExistsDialog::kTitle = QStringLiteral("File Already Exists");
const QString CFileExistsDialog::kBrowseTitle = QStringLiteral("Save Incoming File As");

namespace {

QLabel* centredLabel(QWidget* parent, const QString& name, const QRect& rect) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Plain text, so a file name that looks like markup is shown as it is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CFileExistsDialog::CFileExistsDialog(QWidget* transferWindow) : QDialog(transferWindow) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(kTitle);

    const DialogUnits units(font());
    setFixedSize(units.size(187, 82));

    centredLabel(this, QStringLiteral("existsLabel"), units.rect(10, 10, 165, 8))
        ->setText(QStringLiteral("The following file already exists:"));
    pathText = centredLabel(this, QStringLiteral("pathLabel"), units.rect(10, 25, 165, 8));
    pathText->setAccessibleName(QStringLiteral("Destination"));
    centredLabel(this, QStringLiteral("overwriteLabel"), units.rect(10, 40, 165, 8))
        ->setText(QStringLiteral("Would you like to overwrite it?"));

    okPushButton = PlacedButton(this, QStringLiteral("OK"), QStringLiteral("okButton"),
                                units.rect(9, 61, 50, 14));
    okPushButton->setDefault(true);
    cancelPushButton = PlacedButton(this, QStringLiteral("Cancel"), QStringLiteral("cancelButton"),
                                    units.rect(68, 61, 50, 14));
    browsePushButton = PlacedButton(this, QStringLiteral("Browse..."),
                                    QStringLiteral("browseButton"), units.rect(127, 61, 50, 14));
    connect(okPushButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelPushButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(browsePushButton, &QPushButton::clicked, this, &CFileExistsDialog::browse);
}

void CFileExistsDialog::setPath(const QString& path) {
    // The whole path is kept for path() and as the save-as dialog's starting selection; the label
    // only ever holds the shortened form.
    fullPath = path;
    // A long path keeps its beginning and its file name on screen; the whole path is in the tool
    // tip and for screen readers.
    pathText->setText(pathText->fontMetrics().elidedText(path, Qt::ElideMiddle, pathText->width()));
    pathText->setToolTip(path);
    pathText->setAccessibleDescription(path);
}

QFileDialog* CFileExistsDialog::browseDialog() const {
    return saveAsDialog;
}

void CFileExistsDialog::browse() {
    // The QPointer clears when the save-as dialog closes and deletes itself; until then Browse
    // only brings it forward.
    if (saveAsDialog) {
        saveAsDialog->raise();
        saveAsDialog->activateWindow();
        return;
    }
    // Kiv's own file dialog, the same on every desktop; it blocks only this prompt and its
    // transfer window while it is open, and asks before it overwrites a file.
    saveAsDialog = new QFileDialog(this, kBrowseTitle);
    saveAsDialog->setAttribute(Qt::WA_DeleteOnClose);
    saveAsDialog->setOption(QFileDialog::DontUseNativeDialog);
    saveAsDialog->setOption(QFileDialog::DontResolveSymlinks);
    saveAsDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveAsDialog->setFileMode(QFileDialog::AnyFile);
    // Every file: on Linux "*.*" would hide the names without a dot.
    saveAsDialog->setNameFilter(QStringLiteral("All Files (*)"));
    // Starts on the path now shown, so the dialog opens in that folder with that name filled in.
    saveAsDialog->selectFile(fullPath);
    // The picked file replaces the shown path; the prompt still needs OK to answer with it.
    connect(saveAsDialog, &QFileDialog::fileSelected, this, &CFileExistsDialog::setPath);
    saveAsDialog->open();
}

CFileExistsDialog* CFileExistsDialog::askFileExists(QWidget* transferWindow, const QString& path,
                                                    Answer answer) {
    auto* dialog = new CFileExistsDialog(transferWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPath(path);
    // The dialog is both sender and context, so the connection and the moved callback go with it.
    // Esc and the close box end in Rejected and reach answer as nothing.
    connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        // path() is read when the prompt finishes, so a path picked through Browse... is the one
        // reported.
        if (result == QDialog::Accepted)
            answer(dialog->path());
        else
            answer(std::nullopt);
    });
    // show() rather than exec(): the caller returns at once, and the answer comes later through
    // the callback.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}
