// A second copy of Kiv's settings code for the multi-process tests. It reports on stdout, one
// line at a time and flushed, so that the test knows exactly what had finished when it acted.
//
//   settings_writer write <database> <prefix> <count>
//       prints "ready" and waits for a line on standard input, so that the test can start two
//       copies at the same moment; then opens the store and writes numbers <prefix>0 = 0,
//       <prefix>1 = 1, ... to "Software\ORV\Kiv\Test", printing "wrote <i>" after each write
//       has returned, then "done"
//   settings_writer batch <database> <prefix> <count> [redoable]
//       opens the store and, in one batch (synced, or redoable), writes numbers <prefix>0 = 0, ...
//       to "Software\ORV\Kiv\Test", printing "wrote <i>" after each; then prints "written" and
//       waits for a line on standard input before it commits, prints "committed" (or "commit
//       failed") and waits for its standard input to end
//   settings_writer lock <database> exclusive|write
//       holds the file's lock (every access, or only writing) and prints "locked", until its
//       standard input ends

#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void report(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Writes <prefix>0 = 0, ... to the test key, reporting each write; 0 or the exit status.
int writeNumbers(CSettingsStore& store, const QString& prefix, int count) {
    CSettingsKey key(store);
    if (!key.Open(SettingsRoot::CurrentUser, QStringLiteral("Software\\ORV\\Kiv\\Test"), true)) {
        report("failed to open the key");
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        if (!key.WriteNumber(prefix + QString::number(i), i)) {
            report(qPrintable(QStringLiteral("failed %1").arg(i)));
            return 3;
        }
        report(qPrintable(QStringLiteral("wrote %1").arg(i)));
    }
    return 0;
}

int write(const QString& databasePath, const QString& prefix, int count) {
    report("ready");
    char line[256];
    if (!std::fgets(line, sizeof line, stdin)) {
        return 4;
    }
    CSettingsStore store(databasePath);
    if (const int failed = writeNumbers(store, prefix, count)) {
        return failed;
    }
    report("done");
    return 0;
}

int batch(const QString& databasePath, const QString& prefix, int count, bool redoable) {
    CSettingsStore store(databasePath);
    CSettingsStore::Batch batch(store, redoable ? CSettingsStore::Batch::Durability::Redoable
                                                : CSettingsStore::Batch::Durability::Synced);
    if (const int failed = writeNumbers(store, prefix, count)) {
        return failed;
    }
    report("written");
    char line[256];
    if (!std::fgets(line, sizeof line, stdin)) {
        return 4;
    }
    report(batch.commit() ? "committed" : "commit failed");
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

int lock(const QString& databasePath, const char* mode) {
    sqlite3* database = nullptr;
    if (sqlite3_open(QFile::encodeName(databasePath).constData(), &database) != SQLITE_OK) {
        report("failed to open");
        return 2;
    }
    const bool exclusive = std::strcmp(mode, "exclusive") == 0;
    // In exclusive locking mode the lock taken by the first access is kept, readers included.
    const char* sql = exclusive ? "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"
                                  "SELECT count(*) FROM keys;"
                                : "BEGIN IMMEDIATE;";
    if (sqlite3_exec(database, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        report(sqlite3_errmsg(database));
        return 3;
    }
    report("locked");
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
        return write(QFile::decodeName(argv[2]), QString::fromLocal8Bit(argv[3]),
                     std::atoi(argv[4]));
    }
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "batch") == 0) {
        return batch(QFile::decodeName(argv[2]), QString::fromLocal8Bit(argv[3]),
                     std::atoi(argv[4]), argc == 6 && std::strcmp(argv[5], "redoable") == 0);
    }
    if (argc == 4 && std::strcmp(argv[1], "lock") == 0) {
        return lock(QFile::decodeName(argv[2]), argv[3]);
    }
    std::fputs("usage: settings_writer write <database> <prefix> <count>\n"
               "       settings_writer batch <database> <prefix> <count> [redoable]\n"
               "       settings_writer lock <database> exclusive|write\n",
               stderr);
    return 1;
}
