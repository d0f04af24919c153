#pragma once

#include <QString>

#include <functional>
#include <optional>

// What a file transfer asks of the window that shows it. Every call comes on the user-interface
// thread, from inside the transfer's own event handling; none may wait for the user there.
class CFileTransferHost {
public:
    // The user's answer to the file-exists question: the path to write to (the one asked about,
    // to overwrite it, or another one picked instead), or nothing to cancel the transfer.
    using DestinationAnswer = std::function<void(std::optional<QString> path)>;

    virtual ~CFileTransferHost() = default;

    // The destination `path` exists already (a file, a folder or a link of that name): asks the
    // user whether to overwrite it, pick another path or cancel, and returns at once. `answer`
    // may be called later or at once; only its first call counts. A path given in the answer is
    // not asked about again.
    virtual void askOverwrite(const QString& path, DestinationAnswer answer) = 0;

    // A message box with a stop icon and an OK button, e.g. "Unable to open the file:\n\n"
    // followed by the path, caption "Kiv Error"; or a socket error, caption "Kiv Socket Error".
    virtual void showError(const QString& text, const QString& caption) = 0;
};
