/*
 * Keeps the recent-file list in memory, loaded once from its own INI profile when constructed.
 * Each add() rewrites that profile's whole section. displayName() shortens an entry for a menu by
 * dropping folders from the end of the path, and leaves the file name whole.
 */
#include "settings/CRecentFileList.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const QString kSection = QStringLiteral("Recent File List");
}

CRecentFileList::CRecentFileList(const QString& iniPath) : profilePath(iniPath) {
    QSettings profile(profilePath, QSettings::IniFormat);
    profile.beginGroup(kSection);
    // Empty or missing keys are skipped, so a blank File2 still lets File3 load; a duplicate keeps
    // only its first, newer position.
    for (int i = 1; i <= kSize; ++i) {
        const QString file = profile.value(QStringLiteral("File%1").arg(i)).toString();
        if (!file.isEmpty() && !entries.contains(file))
            entries.append(file);
    }
}

void CRecentFileList::add(const QString& path) {
    // A relative path is resolved against the current folder here, so it matches the same file
    // added earlier by its absolute path.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    entries.removeAll(absolute);
    entries.prepend(absolute);
    while (entries.size() > kSize)
        entries.removeLast();
    save();
}

void CRecentFileList::save() const {
    QSettings profile(profilePath, QSettings::IniFormat);
    // Removing the section first drops keys past the current count, such as a File4 whose entry
    // the constructor skipped as a duplicate.
    profile.remove(kSection);
    profile.beginGroup(kSection);
    for (int i = 0; i < entries.size(); ++i)
        profile.setValue(QStringLiteral("File%1").arg(i + 1), entries[i]);
    profile.endGroup();
    profile.sync();
}

// Keeps the file name and the start of the path, and puts "..." where folders were left out:
// "/home/ann/very/long/folder/notes.kiv" becomes "/home/ann/very/.../notes.kiv".
QString CRecentFileList::displayName(const QString& path, int maxLength) {
    if (path.size() <= maxLength)
        return path;
    const QString name = QFileInfo(path).fileName();
    const QString ellipsis = QStringLiteral("...");
    QStringList folders = QFileInfo(path).path().split(QLatin1Char('/'));
    while (!folders.isEmpty()) {
        const QString candidate =
            folders.join(QLatin1Char('/')) + QLatin1Char('/') + ellipsis + QLatin1Char('/') + name;
        if (candidate.size() <= maxLength)
            return candidate;
        folders.removeLast();
    }
    // With maxLength 30 and a 35-character name, the result is its first 27 characters plus "...",
    // exactly 30.
    return name.size() <= maxLength ? name : name.left(maxLength - 3) + ellipsis;
}
