#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Direct access to a settings database, bypassing CSettingsStore, for what the tests must see
// or arrange behind its back.
namespace SettingsTestSupport {

// "ok" or the first problem PRAGMA integrity_check reports (or the error that stopped it).
QString integrityCheck(const QString& databasePath);
// Runs SQL statements, creating the file if needed; returns the error message, empty on success.
// With `keepLog` the connection closes without a checkpoint, leaving its writes in the -wal file.
QString executeSql(const QString& databasePath, const QString& sql, bool keepLog = false);
// The first column of the first row of a query, as text.
QString querySingle(const QString& databasePath, const QString& sql);
// Names of files in `folder` that a damaged store was moved aside to.
QStringList damagedFiles(const QString& folder);
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace SettingsTestSupport
