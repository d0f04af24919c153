#include "transfer/CIncomingFileDialog.h"

#include "res/KivIcons.h"

#include <QLabel>

const QString CIncomingFileDialog::kTitle = QStringLiteral("Kiv - Incoming File");
const QString CIncomingFileDialog::kFileLabel = QStringLiteral("Incoming file from:");

CIncomingFileDialog::CIncomingFileDialog(std::chrono::milliseconds timeout)
    : CIncomingCallDialog(nullptr, timeout) {
    setWindowTitle(kTitle);
    setLabel(kFileLabel);
    // The call prompt's only picture is its icon; a file offer shows the file icon in its place.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!label->pixmap().isNull()) {
            const int iconSize = std::min(label->width(), label->height());
            label->setPixmap(
                KivIcons::incomingFile().pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
        }
    }
}

CIncomingFileDialog* CIncomingFileDialog::askIncomingFile(const QByteArray& callerName,
                                                          std::chrono::milliseconds timeout,
                                                          std::function<void(bool)> answer) {
    auto* dialog = new CIncomingFileDialog(timeout);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setCallerName(callerName);
    connect(dialog, &QDialog::finished, dialog,
            [answer = std::move(answer)](int result) { answer(result == QDialog::Accepted); });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}
