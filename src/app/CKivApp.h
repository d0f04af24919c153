#pragma once

#include "app/KivDurations.h"
#include "net/CSocketManager.h"
#include "net/SocketId.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CSettingsStore;
class CSoundEvents;
class CSoundPlayer;

// The application object: brings Kiv up, owns the state that every window shares, and takes it
// down. Its services (settings, sounds, the socket manager) are passed in or owned here, so that
// tests can run two copies side by side.
class CKivApp : public QObject {
    Q_OBJECT

public:
    // Asked when port 7001 cannot be listened on and Kiv cannot go on without it; true retries.
    using RetryQuestion = std::function<bool()>;
    // Told when port 7001 cannot be listened on while Kiv opens a document: it goes on as an
    // editor that takes no calls.
    using NoCallsWarning = std::function<void()>;

    CKivApp(CSettingsStore& settings, CSoundPlayer& player,
            const CNetworkSettings& network = CNetworkSettings::fromEnvironment());
    ~CKivApp() override;

    // Start-up; false ends the program. `arguments` excludes the program name.
    bool InitInstance(const QStringList& arguments);
    // Shutdown: closes every socket.
    int ExitInstance();

    void PlayEventSound(const QString& eventName);

    void setRetryQuestion(RetryQuestion question) { askRetryListening = std::move(question); }
    void setNoCallsWarning(NoCallsWarning warning) { warnNoCalls = std::move(warning); }

    CSettingsStore& settingsStore() const { return settings; }
    CSocketManager* socketManager() const { return sockets.get(); }
    SocketId listeningSocket() const { return listener; }

    // The waiting times every window uses; tests shorten them.
    KivDurations durations;

    bool autoTile = true;
    bool tileHorizontal = true;
    bool answeringMachineOn = false;
    bool localAddressKnown = false;
    QString localAddressText;

protected:
    bool event(QEvent* event) override;

private:
    void loadWindowAndToolSettings();
    bool openListeningSocket(bool startedWithFile);

    CSettingsStore& settings;
    std::unique_ptr<CSoundEvents> sounds;
    CNetworkSettings network;
    std::unique_ptr<CSocketManager> sockets;
    SocketId listener = kNoSocket;
    RetryQuestion askRetryListening;
    NoCallsWarning warnNoCalls;
};
