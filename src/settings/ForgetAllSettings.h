#pragma once

#include <QStringList>

class CSettingsStore;

// The keys Forget ALL Settings deletes, in the order it deletes them, each with everything below
// it. Other programs' keys beside them ("Software\ORV\...", other sound schemes) stay.
QStringList ForgetAllSettingsPaths();

// Deletes those keys below SettingsRoot::CurrentUser, going on past any that fail or are absent.
// Asking the user first is the caller's business.
void ForgetAllSettings(CSettingsStore& store);
