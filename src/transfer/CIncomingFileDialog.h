#pragma once

#include "net/CIncomingCallDialog.h"

#include <chrono>
#include <functional>

// The question whether to take a file a caller offers: the incoming call prompt with its own
// title, label and icon ("Kiv - Incoming File", "Incoming file from:" over the caller's name,
// Accept and Refuse). It has no owner window and opens in the middle of the screen; Esc refuses,
// and so does the prompt by itself once `timeout` has passed since it opened.
//
// Not modal: several offers can be asked about at once and answered in any order.
class CIncomingFileDialog : public CIncomingCallDialog {
    Q_OBJECT

public:
    static const QString kTitle;     // "Kiv - Incoming File"
    static const QString kFileLabel; // "Incoming file from:"
    static constexpr std::chrono::milliseconds kTimeout{120000};

    explicit CIncomingFileDialog(std::chrono::milliseconds timeout = kTimeout);

    // Shows a prompt for a file offered by `callerName` (Kiv's single-byte text) and returns it;
    // it deletes itself when it ends, after calling `answer` with true for Accept.
    static CIncomingFileDialog* askIncomingFile(const QByteArray& callerName,
                                                std::chrono::milliseconds timeout,
                                                std::function<void(bool)> answer);
};
