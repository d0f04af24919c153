#pragma once

#include <QByteArray>

class CSettingsStore;

// The local user name: "LocalUserName" under "Software\ORV\Kiv\User", Kiv's single-byte text.
// Peers see the effective name, which falls back to a default chosen by the caller when the
// stored name is absent or empty.

// The calling side of a chat call and the sending side of a file transfer.
inline constexpr char kCallingUserNameDefault[] = "Kiv Client";
// The side that answers a connection.
inline constexpr char kAnsweringUserNameDefault[] = "Kiv Server";
// The answering machine's greeting.
inline constexpr char kAnsweringMachineUserNameDefault[] = "The party you are calling";

// The longest name the Local User Name dialog takes.
inline constexpr int kMaxLocalUserNameLength = 255;

// The stored name when it is present and not empty, otherwise `defaultName`. Creates nothing.
QByteArray EffectiveUserName(CSettingsStore& settings, const QByteArray& defaultName);

// The stored name as it is, empty when absent. Creates nothing.
QByteArray StoredUserName(CSettingsStore& settings);

// Writes the name, also an empty one; false when the store refused it (the old name stays).
bool StoreUserName(CSettingsStore& settings, const QByteArray& name);
