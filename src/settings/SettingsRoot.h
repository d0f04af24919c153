#pragma once

// The top of a key path. Kiv keeps everything below the current user's root; the enum leaves room
// for another root without changing any key path.
enum class SettingsRoot { CurrentUser };
