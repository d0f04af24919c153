/*
 * Builds the incoming-file prompt from the incoming call dialog, swapping in its own title, label
 * and icon; askIncomingFile creates one and passes it to present with the caller's name and answer
 * callback.
 */
#include "transfer/CIncomingFileDialog.h"

#include "res/KivIcons.h"

const QString CIncomingFileDialog::kTitle = QStringLiteral("Kiv - Incoming File");
const QString CIncomingFileDialog::kFileLabel = QStringLiteral("Incoming file from:");

CIncomingFileDialog::CIncomingFileDialog(std::chrono::milliseconds timeout)
    : CIncomingCallDialog(nullptr, timeout) {
    setWindowTitle(kTitle);
    setLabel(kFileLabel);
    setIcon(KivIcons::incomingFile());
}

CIncomingFileDialog* CIncomingFileDialog::askIncomingFile(const QByteArray& callerName,
                                                          std::chrono::milliseconds timeout,
                                                          std::function<void(bool)> answer) {
    // No parent owns the prompt; it deletes itself when it ends, so the returned pointer is only
    // good until then.
    auto* dialog = new CIncomingFileDialog(timeout);
    present(dialog, callerName, std::move(answer));
    return dialog;
}
