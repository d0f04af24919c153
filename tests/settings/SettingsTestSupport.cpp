/*
 * Each call opens its own sqlite3 connection to the settings file, does its work and closes it
 * again, so a test can read or change the file without going through CSettingsStore. Failures come
 * back as text or false instead of stopping the test.
 */
#include "SettingsTestSupport.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace SettingsTestSupport {

namespace {

// The busy timeout lets a call wait up to 5 seconds on a lock held by another connection or
// process before failing.
sqlite3* openDatabase(const QString& databasePath, int extraFlags = 0) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &database,
                    SQLITE_OPEN_READWRITE | extraFlags, nullptr);
    sqlite3_busy_timeout(database, 5000);
    return database;
}

} // namespace

// Only the first column of the first row is read; a query that returns no rows gives an empty
// string, and a failed prepare or step gives "error: " followed by the sqlite message.
QString querySingle(const QString& databasePath, const QString& sql) {
    sqlite3* database = openDatabase(databasePath);
    sqlite3_stmt* statement = nullptr;
    QString result;
    if (sqlite3_prepare_v2(database, sql.toUtf8().constData(), -1, &statement, nullptr) !=
        SQLITE_OK) {
        result = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(database));
    } else if (const int rc = sqlite3_step(statement); rc == SQLITE_ROW) {
        result =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    } else if (rc != SQLITE_DONE) {
        result = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(database));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return result;
}

QString integrityCheck(const QString& databasePath) {
    return querySingle(databasePath, QStringLiteral("PRAGMA integrity_check"));
}

// With keepLog, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE makes the close skip its checkpoint; an error
// with no message from sqlite is reported as "failed".
QString executeSql(const QString& databasePath, const QString& sql, bool keepLog) {
    sqlite3* database = openDatabase(databasePath, SQLITE_OPEN_CREATE);
    if (keepLog) {
        sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    char* message = nullptr;
    QString error;
    if (sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? QString::fromUtf8(message) : QStringLiteral("failed");
    }
    sqlite3_free(message);
    sqlite3_close(database);
    return error;
}

// Matches names containing ".damaged-", files only, sorted by name.
QStringList damagedFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files, QDir::Name);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fails when the file cannot be opened or fewer bytes than given are written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace SettingsTestSupport
