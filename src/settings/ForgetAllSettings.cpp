/*
 * Lists the keys that Forget ALL Settings removes, then deletes each of them in turn through one
 * CSettingsKey on the given store.
 */
#include "settings/ForgetAllSettings.h"

#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

QStringList ForgetAllSettingsPaths() {
    return {
        eventLabelKey(QStringLiteral("ConnectFailed")),
        eventLabelKey(QStringLiteral("ConnectSuccess")),
        eventLabelKey(QStringLiteral("ConnectionClosed")),
        eventLabelKey(QStringLiteral("ConnectionRefused")),
        eventLabelKey(QStringLiteral("IncomingCall")),
        eventLabelKey(QStringLiteral("IncomingFile")),
        eventLabelKey(QStringLiteral("TransferComplete")),
        eventLabelKey(QStringLiteral("TransferFailed")),
        eventLabelKey(QStringLiteral("StillThere")),
        kSoundSchemeKey,
        kKivKey,
    };
}

void ForgetAllSettings(CSettingsStore& store) {
    CSettingsKey key(store);
    const QStringList paths = ForgetAllSettingsPaths();
    // Each DeleteKey result is ignored, so an absent or failing key never stops the rest; kKivKey
    // goes last.
    for (const QString& path : paths) {
        key.DeleteKey(SettingsRoot::CurrentUser, path);
    }
}
