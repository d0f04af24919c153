#include "sound/SoundEvents.h"

#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"
#include "sound/CSoundPlayer.h"

#include <QFile>

const std::array<SoundEventEntry, 9>& SoundEventTable() {
    static const std::array<SoundEventEntry, 9> table = {{
        {SoundEvent::ConnectSuccess, QByteArrayLiteral("Connection Successful")},
        {SoundEvent::ConnectFailed, QByteArrayLiteral("Connection Failed")},
        {SoundEvent::ConnectionRefused, QByteArrayLiteral("Connection Refused")},
        {SoundEvent::IncomingCall, QByteArrayLiteral("Incoming Call")},
        {SoundEvent::ConnectionClosed, QByteArrayLiteral("Connection Closed")},
        {SoundEvent::IncomingFile, QByteArrayLiteral("Incoming File")},
        {SoundEvent::TransferComplete, QByteArrayLiteral("Transfer Complete")},
        {SoundEvent::TransferFailed, QByteArrayLiteral("Transfer Failed")},
        {SoundEvent::StillThere, QByteArrayLiteral("Are You Still There?")},
    }};
    return table;
}

CSoundEvents::CSoundEvents(CSettingsStore& store, CSoundPlayer& player)
    : store(store), player(player) {}

void CSoundEvents::SetUpFirstRun() {
    CSettingsKey scheme(store);
    if (scheme.Open(SettingsRoot::CurrentUser, kSoundSchemeKey, false)) {
        return;
    }
    // Creating the first event's key creates the scheme key too; its own default value stays
    // unset. All the entries are one transaction: a crash part-way leaves no scheme key that
    // later starts would take for a finished set-up. Nor does the first start wait for the disk
    // to take them: whatever takes them back (a failure, a power cut) leaves the scheme key
    // missing, and the next start enters them again.
    CSettingsStore::Batch batch(store, CSettingsStore::Batch::Durability::Redoable);
    for (const SoundEventEntry& entry : SoundEventTable()) {
        EnterEvent(entry);
    }
    batch.commit();
}

void CSoundEvents::EnterEvent(const SoundEventEntry& entry) {
    CSettingsKey key(store);
    if (key.Open(SettingsRoot::CurrentUser, soundEventKey(entry.event), true)) {
        key.WriteText(kValueDefault, entry.label);
        key.Close();
    }
    if (key.Open(SettingsRoot::CurrentUser, eventLabelKey(entry.event), true)) {
        key.WriteText(kValueDefault, entry.label);
        key.Close();
    }
}

void CSoundEvents::PlayEventSound(const QString& eventName) {
    CSettingsKey current(store);
    if (!current.Open(SettingsRoot::CurrentUser, soundEventCurrentKey(eventName), false)) {
        return;
    }
    // The path is stored as the local 8-bit bytes of a file name. It goes to the player as it
    // is, even when empty; the player turns an empty or unplayable path into silence.
    const QByteArray path = current.ReadText(kValueDefault, QByteArray());
    current.Close();
    player.play(QFile::decodeName(path));
}

QString CSoundEvents::assignedFile(const QString& eventName) const {
    CSettingsKey current(store);
    if (!current.Open(SettingsRoot::CurrentUser, soundEventCurrentKey(eventName), false))
        return QString();
    const QByteArray path = current.ReadText(kValueDefault, QByteArray());
    current.Close();
    return QFile::decodeName(path);
}

bool CSoundEvents::assignFile(const QString& eventName, const QString& path) {
    CSettingsKey current(store);
    if (path.isEmpty())
        return current.DeleteKey(SettingsRoot::CurrentUser, soundEventCurrentKey(eventName)) ||
               !current.Open(SettingsRoot::CurrentUser, soundEventCurrentKey(eventName), false);
    if (!current.Open(SettingsRoot::CurrentUser, soundEventCurrentKey(eventName), true))
        return false;
    const bool stored = current.WriteText(kValueDefault, QFile::encodeName(path));
    current.Close();
    return stored;
}

void CSoundEvents::playFile(const QString& path) {
    player.play(path);
}
