#pragma once

#include <QString>
#include <QStringList>

// The four most recently opened documents, newest first, kept in an INI profile of their own
// beside the settings store (section "Recent File List", keys "File1" to "File4"). Forgetting
// the settings leaves it alone.
class CRecentFileList {
public:
    static constexpr int kSize = 4;

    explicit CRecentFileList(const QString& iniPath);

    QStringList files() const { return entries; }
    // Puts `path` first (once), keeps four, and writes the profile at once.
    void add(const QString& path);
    // The entry as a menu shows it: at most 30 characters, the file name kept whole.
    static QString displayName(const QString& path, int maxLength = 30);

private:
    void save() const;

    QString profilePath;
    QStringList entries;
};
