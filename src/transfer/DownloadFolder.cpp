/*
 * Reads and writes the setting for the folder where received files are saved, and supplies the
 * user's download folder whenever that setting is absent or blank.
 */
#include "transfer/DownloadFolder.h"

#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString userDownloadFolder() {
    // Falls back to the home folder when the platform names no download folder, creates the
    // folder, and adds a trailing slash.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

namespace DownloadFolder {

std::optional<QString> stored(CSettingsStore& settings) {
    CSettingsKey key(settings);
    if (!key.Open(SettingsRoot::CurrentUser, kFileXferKey, false))
        return std::nullopt;
    // The default marks a value that is absent, so that it is told apart from one stored empty.
    const QByteArray missing = QByteArrayLiteral("\x01missing");
    const QByteArray value = key.ReadText(kValueDownloadPath, missing);
    if (value == missing)
        return std::nullopt;
    return QString::fromLocal8Bit(value);
}

QString current(CSettingsStore& settings) {
    const std::optional<QString> path = stored(settings);
    // A blank stored value also means the download folder; any other value is returned without
    // normalising.
    if (!path || path->trimmed().isEmpty())
        return userDownloadFolder();
    return *path;
}

QString normalisedEntry(const QString& entry) {
    if (entry.trimmed().isEmpty())
        return QString();
    QString path = entry;
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path + QLatin1Char('/');
}

bool store(CSettingsStore& settings, const QString& entry) {
    CSettingsKey key(settings);
    // Opened with creation allowed, unlike in `stored`, so the key comes into being on first
    // write.
    if (!key.Open(SettingsRoot::CurrentUser, kFileXferKey, true))
        return false;
    return key.WriteText(kValueDownloadPath, normalisedEntry(entry).toLocal8Bit());
}

} // namespace DownloadFolder
