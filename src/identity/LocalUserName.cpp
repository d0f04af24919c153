/*
 * Reads and writes one text value under the user key. Reads open the key without creating it, so
 * an absent key gives an empty name.
 */
#include "identity/LocalUserName.h"

#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

QByteArray EffectiveUserName(CSettingsStore& settings, const QByteArray& defaultName) {
    const QByteArray stored = StoredUserName(settings);
    return stored.isEmpty() ? defaultName : stored;
}

QByteArray StoredUserName(CSettingsStore& settings) {
    CSettingsKey key(settings);
    if (!key.Open(SettingsRoot::CurrentUser, kUserKey, false)) {
        return QByteArray();
    }
    return key.ReadText(kValueLocalUserName);
}

bool StoreUserName(CSettingsStore& settings, const QByteArray& name) {
    CSettingsKey key(settings);
    // The && skips the write when the key cannot be opened or created; both steps must succeed for
    // true.
    return key.Open(SettingsRoot::CurrentUser, kUserKey, true) &&
           key.WriteText(kValueLocalUserName, name);
}
