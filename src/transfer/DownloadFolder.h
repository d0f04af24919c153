#pragma once

#include <QString>

#include <optional>

class CSettingsStore;

// Where received files go: the text value "DownloadPath" under "Software\ORV\Kiv\FileXfer", a
// folder path ending in one "/". File paths are stored as their local 8-bit bytes (UTF-8).
//
// An absent or empty value means the user's download folder (normally ~/Downloads), not the
// folder Kiv happened to be started in.

namespace DownloadFolder {

// The stored value as it is; nothing when absent.
std::optional<QString> stored(CSettingsStore& settings);

// The folder to write received files into, ending in "/": the stored path as it is, or the
// user's download folder, which is created when missing.
QString current(CSettingsStore& settings);

// What an entry of the Download Path dialog is stored as: without its trailing slashes, then one
// slash ("/home/ann/Incoming//" becomes "/home/ann/Incoming/", "/" stays "/"). An entry that is
// empty (or only blanks) stays empty, which stands for the user's download folder.
QString normalisedEntry(const QString& entry);

// Stores the normalised entry; false when the store refused it.
bool store(CSettingsStore& settings, const QString& entry);

} // namespace DownloadFolder
