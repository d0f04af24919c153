#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// One running copy of Kiv per settings folder takes the documents that are opened later, for
// example from the file manager: a newly started copy with a file name hands the name over and
// ends, and the running copy opens it as a Document window.
class CDocumentOpenServer : public QObject {
    Q_OBJECT

public:
    using OpenDocument = std::function<void(const QString& path)>;

    // The name that the copies using `settingsFolder` meet under.
    static QString serverName(const QString& settingsFolder);
    // Hands `path` to the running copy; false when none answers.
    static bool handOver(const QString& serverName, const QString& path);

    CDocumentOpenServer(const QString& serverName, OpenDocument open, QObject* parent = nullptr);
    ~CDocumentOpenServer() override;

    bool isListening() const;

private:
    void onNewConnection();

    QLocalServer* server;
    OpenDocument openDocument;
};
