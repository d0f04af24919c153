/*
 * Picks the default whois server in order of precedence: the environment, then the stored setting,
 * then the built-in name.
 */
#include "lookup/DefaultWhoisServer.h"

#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

QString DefaultWhoisServer(CSettingsStore& settings) {
    const QString fromEnvironment = qEnvironmentVariable("KIV_WHOIS_SERVER").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    CSettingsKey key(settings);
    // Opened without creating, so a missing tools key adds nothing to the store; a blank value
    // falls through to the built-in name.
    if (key.Open(SettingsRoot::CurrentUser, kToolsKey, false)) {
        const QString stored = QString::fromLatin1(key.ReadText(kValueWhoisServer)).trimmed();
        key.Close();
        if (!stored.isEmpty())
            return stored;
    }
    return kBuiltInWhoisServer;
}
