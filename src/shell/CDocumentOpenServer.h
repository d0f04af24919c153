#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// One running copy of Kiv per settings folder takes the documents that are opened later, for
// example from the file manager: a newly started copy with a file name hands the name over and
// ends, and the running copy opens it as a Document window.
//
// The copies meet at a local socket in $XDG_RUNTIME_DIR (the temporary folder when that is not
// set). A copy takes the socket only when nobody answers on it: a second copy sharing the
// settings folder leaves the first one's socket alone, and only the socket of a copy that ended
// without removing it is replaced. The copy that took it removes it when it ends.
class CDocumentOpenServer : public QObject {
    Q_OBJECT

public:
    using OpenDocument = std::function<void(const QString& path)>;

    // The full path of the socket that the copies using `settingsFolder` meet at.
    static QString serverName(const QString& settingsFolder);
    // Hands `path` to the running copy; false when none answers.
    static bool handOver(const QString& serverName, const QString& path);

    // Takes the socket unless another copy answers on it.
    CDocumentOpenServer(const QString& serverName, OpenDocument open, QObject* parent = nullptr);
    ~CDocumentOpenServer() override;

    // True when this copy took the socket and takes the documents.
    bool isListening() const;

private:
    void onNewConnection();

    QLocalServer* server;
    OpenDocument openDocument;
};
