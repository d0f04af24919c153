#pragma once

#include <QByteArray>
#include <QString>

#include <array>

class CSettingsStore;
class CSoundPlayer;

// The events Kiv signals with a sound. Callers pass exactly these names.
namespace SoundEvent {
inline const QString ConnectSuccess = QStringLiteral("ConnectSuccess");
inline const QString ConnectFailed = QStringLiteral("ConnectFailed");
inline const QString ConnectionRefused = QStringLiteral("ConnectionRefused");
inline const QString IncomingCall = QStringLiteral("IncomingCall");
inline const QString ConnectionClosed = QStringLiteral("ConnectionClosed");
inline const QString IncomingFile = QStringLiteral("IncomingFile");
inline const QString TransferComplete = QStringLiteral("TransferComplete");
inline const QString TransferFailed = QStringLiteral("TransferFailed");
inline const QString StillThere = QStringLiteral("StillThere");
} // namespace SoundEvent

struct SoundEventEntry {
    QString event;
    QByteArray label;
};

// The nine events with their labels, in the order first-run set-up enters them.
const std::array<SoundEventEntry, 9>& SoundEventTable();

// Kiv ships no sounds. The user assigns a WAV file per event; its path is the default value of
// "AppEvents\Schemes\Apps\Kiv\<event>\.current". An event without that key is silent.
class CSoundEvents {
public:
    CSoundEvents(CSettingsStore& store, CSoundPlayer& player);

    // Enters every event with its label, without sounds, unless the scheme key already exists.
    void SetUpFirstRun();
    // Plays the event's assigned file without waiting; nothing at all when none is assigned.
    void PlayEventSound(const QString& eventName);

    // The file assigned to an event; empty when it has none.
    QString assignedFile(const QString& eventName) const;
    // Assigns a file to an event, or takes its sound away when `path` is empty (the event's
    // ".current" key goes, so that it is silent). True when stored.
    bool assignFile(const QString& eventName, const QString& path);
    // Plays any file, as an event would (the sound chooser's Play button).
    void playFile(const QString& path);

private:
    void EnterEvent(const SoundEventEntry& entry);

    CSettingsStore& store;
    CSoundPlayer& player;
};
