#include "settings/CSettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Every key is a row below its parent; the root of the current user's keys is row 1. Ids come
// from AUTOINCREMENT so that a deleted key's id is never given to a new key: a copy of Kiv that
// still holds the old id must find nothing rather than another key. Names use NOCASE, SQLite's
// ASCII case folding, and keep the spelling of their first writer.
constexpr const char* kSchema = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS keys (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES keys (id) ON DELETE CASCADE,
    name   TEXT NOT NULL COLLATE NOCASE,
    UNIQUE (parent, name)
);
CREATE TABLE IF NOT EXISTS key_values (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    key_id INTEGER NOT NULL REFERENCES keys (id) ON DELETE CASCADE,
    name   TEXT NOT NULL COLLATE NOCASE,
    type   INTEGER NOT NULL,
    data   BLOB NOT NULL,
    UNIQUE (key_id, name)
);
INSERT OR IGNORE INTO keys (id, parent, name) VALUES (1, NULL, 'HKEY_CURRENT_USER');
PRAGMA user_version = 1;
COMMIT;
)sql";

constexpr qint64 kCurrentUserKeyId = 1;

// Indexed by CSettingsStore::Statement.
constexpr const char* kStatementSql[] = {
    "SELECT id FROM keys WHERE parent = ?1 AND name = ?2",
    "INSERT INTO keys (parent, name) VALUES (?1, ?2)",
    "DELETE FROM keys WHERE id = ?1",
    // An existing value keeps its place in the enumeration order and its first spelling.
    ("INSERT INTO key_values (key_id, name, type, data) VALUES (?1, ?2, ?3, ?4) "
     "ON CONFLICT (key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data"),
    "SELECT count(*) FROM key_values WHERE key_id = ?1 AND name = ?2 AND type = ?3 AND data = ?4",
    "SELECT data FROM key_values WHERE key_id = ?1 AND name = ?2",
    // Folded to upper case as the registry sorts, so "_" comes after the letters.
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY upper(name) LIMIT 1 OFFSET ?2",
    "SELECT name, type, data FROM key_values WHERE key_id = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT count(*) FROM keys WHERE id = 1",
    "INSERT OR IGNORE INTO keys (id, parent, name) VALUES (1, NULL, 'HKEY_CURRENT_USER')",
    // IMMEDIATE takes the write lock at once, so a busy file makes us wait at the start instead
    // of failing halfway through.
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

// Files SQLite keeps next to the database; they belong to it and move with it.
const char* const kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isSuccess(int rc) {
    return rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE;
}

QByteArray identityOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return QByteArray::number(quint64(info.st_dev)) + ':' +
           QByteArray::number(quint64(info.st_ino));
}

std::optional<QStringList> splitKeyPath(const QString& keyPath) {
    if (keyPath.isEmpty()) {
        return QStringList();
    }
    const QStringList names = keyPath.split(QLatin1Char('\\'));
    if (names.size() > CSettingsStore::kMaxKeyDepth) {
        return std::nullopt;
    }
    for (const QString& name : names) {
        if (name.isEmpty()) {
            return std::nullopt;
        }
    }
    return names;
}

// Renames without ever replacing an existing file.
bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int rc =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (rc == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // The file system cannot rename without replacing; a hard link refuses an existing name.
    if (::link(source.constData(), target.constData()) != 0) {
        return false;
    }
    ::unlink(source.constData());
    return true;
}

bool anyFileExists(const QString& base) {
    if (QFileInfo::exists(base)) {
        return true;
    }
    for (const char* suffix : kCompanionSuffixes) {
        if (QFileInfo::exists(base + QLatin1String(suffix))) {
            return true;
        }
    }
    return false;
}

// "settings.db.damaged-20240131-235959", then "...-235959-2" and so on while a name is taken.
QString asideName(const QString& path, const QString& stamp, int attempt) {
    const QString base = path + QStringLiteral(".damaged-") + stamp;
    return attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
}

// The address book and user name are nobody else's business: a folder made for the store is
// readable by its owner only, as the XDG base directory rules ask of new folders.
bool makeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) {
        return true;
    }
    if (!QDir().mkpath(folder)) {
        return false;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace

CSettingsStore::CSettingsStore(const QString& databasePath, int busyTimeoutMs)
    : path(databasePath), busyTimeoutMs(busyTimeoutMs) {
    static_assert(std::size(kStatementSql) == StatementCount);
    ensureOpen();
}

CSettingsStore::~CSettingsStore() {
    closeConnection(false);
}

QString CSettingsStore::defaultDatabasePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kiv/settings.db");
}

bool CSettingsStore::isAvailable() {
    return ensureOpen();
}

bool CSettingsStore::ensureOpen() {
    if (batch.depth > 0) {
        // A batch's transaction belongs to one connection: it never goes on in another file.
        return database && generation == batch.generation;
    }
    if (database && !fileIsStillOurs()) {
        // Another copy moved a damaged file aside, or the user removed it. Writing on into a
        // file nobody will read again would lose every later setting, so follow the name.
        // (SQLite itself leaves the log of a moved file alone when this connection closes.)
        closeConnection(true);
    }
    return database || openStore();
}

bool CSettingsStore::fileIsStillOurs() const {
    const QByteArray current = identityOf(path);
    return current == fileIdentity;
}

bool CSettingsStore::openStore() {
    Outcome outcome = openConnection();
    if (outcome == Outcome::Damaged) {
        const QByteArray examined = fileIdentity;
        closeConnection(true);
        outcome = moveDamagedFileAside(examined) ? openConnection() : Outcome::Unavailable;
    }
    if (outcome != Outcome::Usable) {
        // Locked by another copy, not writable, or damaged again: try afresh on the next call.
        closeConnection(true);
        return false;
    }
    ++generation;
    return true;
}

CSettingsStore::Outcome CSettingsStore::openConnection() {
    if (!makeFolder(QFileInfo(path).absolutePath())) {
        return Outcome::Unavailable;
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &database,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
    }
    fileIdentity = identityOf(path);
    creatingStore = false;
    sqlite3_extended_result_codes(database, 1);
    // Another copy's write holds the lock for a moment; wait for it rather than fail.
    sqlite3_busy_timeout(database, busyTimeoutMs);

    // The checks only read: a file that turns out not to be ours is moved aside unchanged.
    for (auto step : {&CSettingsStore::checkIntegrity, &CSettingsStore::checkSchema,
                      &CSettingsStore::configureConnection, &CSettingsStore::createSchemaIfEmpty,
                      &CSettingsStore::settleNewStore, &CSettingsStore::prepareStatements,
                      &CSettingsStore::ensureRootKey}) {
        const Outcome outcome = (this->*step)();
        if (outcome != Outcome::Usable) {
            return outcome;
        }
    }
    return Outcome::Usable;
}

int CSettingsStore::execute(const char* sql) {
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr);
}

CSettingsStore::Outcome CSettingsStore::configureConnection() {
    // WAL lets readers go on while another copy writes, and a commit is a single append.
    // synchronous=FULL syncs the log at every commit, so a value is on disk when the write call
    // returns and survives a power cut as well as a killed process. NORMAL would survive only
    // the killed process. Settings are written a handful at a time when the user changes
    // something, so the sync costs nothing anyone notices.
    // A store made just now holds nothing yet. Syncing each step of making it (the switch to the
    // log through a rollback journal, the schema, and the folder entries of both: seven syncs)
    // would only slow the first start; settleNewStore() syncs what matters once.
    const char* synchronous =
        creatingStore ? "PRAGMA synchronous = OFF" : "PRAGMA synchronous = FULL";
    for (const char* pragma :
         {synchronous, "PRAGMA journal_mode = WAL", "PRAGMA foreign_keys = ON"}) {
        const int rc = execute(pragma);
        if (rc != SQLITE_OK) {
            return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
        }
    }
    return Outcome::Usable;
}

CSettingsStore::Outcome CSettingsStore::settleNewStore() {
    if (!creatingStore) {
        return Outcome::Usable;
    }
    creatingStore = false;
    // The file's header, which tells SQLite to read the log, goes to disk; from then on every
    // commit is synced, and a synced commit takes the whole log with it, the new schema too.
    // Until the first one, a power cut can cost only the schema, and a file without one is
    // taken for a new store at the next start. So the file is synced on a worker, and only the
    // first synced commit waits for it (readyForSyncedWrite): the first start goes on meanwhile.
    const int rc = execute("PRAGMA synchronous = FULL");
    if (rc != SQLITE_OK) {
        return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
    }
    settled = false;
    // Closing any descriptor of the file drops every lock this process holds on it, SQLite's
    // too: another copy would then take itself for the only one and delete the log under this
    // connection. So the descriptor stays open as long as the connection does.
    syncDescriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    settling = std::thread([this, descriptor = syncDescriptor] {
        settled = descriptor >= 0 && ::fsync(descriptor) == 0;
    });
    return Outcome::Usable;
}

CSettingsStore::Outcome CSettingsStore::checkIntegrity() {
    CSqliteStatement check;
    int rc = check.prepare(database, "PRAGMA integrity_check(1)");
    if (rc == SQLITE_OK) {
        rc = check.step();
    }
    if (rc == SQLITE_ROW) {
        return check.columnText(0) == QLatin1String("ok") ? Outcome::Usable : Outcome::Damaged;
    }
    return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
}

std::optional<bool> CSettingsStore::isEmptyDatabase(int& rc) {
    CSqliteStatement count;
    rc = count.prepare(database, "SELECT count(*) FROM sqlite_master");
    if (rc == SQLITE_OK) {
        rc = count.step();
    }
    if (rc != SQLITE_ROW) {
        return std::nullopt;
    }
    return count.columnInteger(0) == 0;
}

CSettingsStore::Outcome CSettingsStore::checkSchema() {
    int rc = SQLITE_OK;
    const std::optional<bool> empty = isEmptyDatabase(rc);
    if (!empty) {
        return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
    }
    // Every statement compiles only against our tables and columns.
    creatingStore = *empty;
    return *empty ? Outcome::Usable : prepareStatements();
}

CSettingsStore::Outcome CSettingsStore::createSchemaIfEmpty() {
    int rc = SQLITE_OK;
    const std::optional<bool> empty = isEmptyDatabase(rc);
    if (!empty) {
        return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
    }
    if (!*empty) {
        return Outcome::Usable;
    }
    // Two copies starting on a new file both get here; IF NOT EXISTS makes the second a no-op.
    rc = execute(kSchema);
    if (rc != SQLITE_OK) {
        execute("ROLLBACK");
        return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
    }
    return Outcome::Usable;
}

CSettingsStore::Outcome CSettingsStore::prepareStatements() {
    for (int which = 0; which < StatementCount; ++which) {
        if (statements[which].isPrepared()) {
            continue;
        }
        const int rc = statements[which].prepare(database, kStatementSql[which]);
        if (rc == SQLITE_OK) {
            continue;
        }
        // A plain error here means missing tables or columns: a database that is not ours.
        if ((rc & 0xff) == SQLITE_ERROR || isDamage(rc)) {
            return Outcome::Damaged;
        }
        return Outcome::Unavailable;
    }
    return Outcome::Usable;
}

CSettingsStore::Outcome CSettingsStore::ensureRootKey() {
    CSqliteStatement& count = statement(CountRootKey);
    const auto done = qScopeGuard([&count] { count.reset(); });
    int rc = count.step();
    if (rc == SQLITE_ROW && count.columnInteger(0) == 1) {
        return Outcome::Usable;
    }
    if (rc == SQLITE_ROW) {
        // Someone removed the root row by hand; put it back so the keys below it are found.
        count.reset();
        CSqliteStatement& insert = statement(InsertRootKey);
        rc = insert.step();
        insert.reset();
    }
    if (isSuccess(rc)) {
        return Outcome::Usable;
    }
    return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
}

bool CSettingsStore::readyForSyncedWrite() {
    if ((batch.depth > 0 && batch.unsynced) || !settling.joinable()) {
        return true;
    }
    settling.join();
    if (settled) {
        return true;
    }
    // The new file could not be put on disk: nothing written into it now would be safe. The next
    // call opens it afresh.
    closeConnection(true);
    return false;
}

void CSettingsStore::closeConnection(bool leaveFilesAsTheyAre) {
    if (settling.joinable()) {
        settling.join();
    }
    for (CSqliteStatement& each : statements) {
        each.finalize();
    }
    if (database && leaveFilesAsTheyAre) {
        // Closing the last connection would checkpoint the log into the file and delete it: a
        // damaged or foreign file must be moved aside exactly as it was found.
        sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close_v2(database);
    database = nullptr;
    fileIdentity.clear();
    if (syncDescriptor >= 0) {
        ::close(syncDescriptor);
        syncDescriptor = -1;
    }
}

bool CSettingsStore::moveDamagedFileAside(const QByteArray& examinedIdentity) {
    const QByteArray current = identityOf(path);
    if (current.isEmpty() || current != examinedIdentity) {
        return true; // another copy already moved it; whatever has the name now is tried afresh
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString aside = asideName(path, stamp, attempt);
        if (anyFileExists(aside)) {
            continue;
        }
        if (!renameNoReplace(path, aside)) {
            if (errno == EEXIST) {
                continue;
            }
            return false; // cannot move it, and it must never be overwritten: stay without a store
        }
        bool companionsMoved = true;
        for (const char* suffix : kCompanionSuffixes) {
            const QString companion = path + QLatin1String(suffix);
            if (QFileInfo::exists(companion) &&
                !renameNoReplace(companion, aside + QLatin1String(suffix))) {
                companionsMoved = false;
            }
        }
        // A log or journal left behind would be replayed into the fresh database.
        return companionsMoved;
    }
    return false;
}

void CSettingsStore::noteFailure(int rc) {
    if (!database || !isDamage(rc)) {
        return;
    }
    // Damage found in use: the next call starts on a fresh store, and handles to keys of this
    // file stop working because the generation changes.
    const QByteArray examined = fileIdentity;
    closeConnection(true);
    moveDamagedFileAside(examined);
}

bool CSettingsStore::runControl(Statement which) {
    if (!database) {
        return false;
    }
    CSqliteStatement& control = statement(which);
    const int rc = control.step();
    control.reset();
    if (rc != SQLITE_DONE) {
        noteFailure(rc);
    }
    return rc == SQLITE_DONE;
}

CSettingsStore::Batch::Batch(CSettingsStore& settings, Durability durability) : store(settings) {
    store.beginBatch(durability);
    open = true;
}

CSettingsStore::Batch::~Batch() {
    if (open) {
        store.endBatch(false);
    }
}

bool CSettingsStore::Batch::commit() {
    if (!open) {
        return false;
    }
    open = false;
    return store.endBatch(true);
}

bool CSettingsStore::beginBatch(Batch::Durability durability) {
    if (batch.depth > 0) {
        ++batch.depth;
        return !batch.failed;
    }
    // Write-ahead logging keeps every commit whole: an unsynced one is lost entirely or kept.
    const bool unsynced = durability == Batch::Durability::Redoable && ensureOpen() &&
                          execute("PRAGMA synchronous = NORMAL") == SQLITE_OK;
    // A batch that cannot begin still counts as open, with nothing working in it: its writes
    // must never slip through one by one.
    const bool begun = ensureOpen() && (unsynced || readyForSyncedWrite()) && runControl(Begin);
    batch = {1, begun ? generation : 0, !begun, unsynced};
    return begun;
}

bool CSettingsStore::endBatch(bool keep) {
    if (batch.depth > 1) {
        --batch.depth;
        batch.failed = batch.failed || !keep;
        return !batch.failed;
    }
    const bool sameConnection = database && generation == batch.generation;
    // A file moved aside meanwhile would take the batch with it, out of everybody's sight.
    const bool kept =
        keep && !batch.failed && sameConnection && fileIsStillOurs() && runControl(Commit);
    if (!kept && sameConnection) {
        runControl(Rollback);
    }
    if (batch.unsynced && database) {
        // A new connection starts synced anyway.
        execute("PRAGMA synchronous = FULL");
    }
    batch = {};
    return kept;
}

void CSettingsStore::noteStep(bool succeeded) {
    if (batch.depth > 0 && !succeeded) {
        batch.failed = true;
    }
}

bool CSettingsStore::isCurrent(const KeyHandle& key) const {
    return database && key.generation == generation;
}

std::optional<qint64> CSettingsStore::findChild(qint64 parent, const QString& name) {
    if (!database) {
        return std::nullopt;
    }
    CSqliteStatement& query = statement(FindChild);
    const auto done = qScopeGuard([&query] { query.reset(); });
    query.bind(1, parent);
    query.bind(2, name);
    const int rc = query.step();
    if (rc == SQLITE_ROW) {
        return query.columnInteger(0);
    }
    noteFailure(rc);
    return std::nullopt;
}

std::optional<qint64> CSettingsStore::createChild(qint64 parent, const QString& name) {
    if (!database || name.size() > kMaxKeyNameLength) {
        return std::nullopt;
    }
    CSqliteStatement& insert = statement(InsertChild);
    const auto done = qScopeGuard([&insert] { insert.reset(); });
    insert.bind(1, parent);
    insert.bind(2, name);
    const int rc = insert.step();
    if (rc == SQLITE_DONE) {
        return sqlite3_last_insert_rowid(database);
    }
    noteFailure(rc);
    return std::nullopt;
}

std::optional<qint64> CSettingsStore::createPath(qint64 parent, const QStringList& names) {
    std::optional<qint64> id = parent;
    for (const QString& name : names) {
        std::optional<qint64> child = findChild(*id, name);
        id = child ? child : createChild(*id, name);
        if (!id) {
            return std::nullopt;
        }
    }
    return id;
}

std::optional<qint64> CSettingsStore::resolve(SettingsRoot root, const QStringList& names,
                                              bool create) {
    const qint64 rootKey = rootId(root);
    if (create && batch.depth > 0) {
        const std::optional<qint64> created = createPath(rootKey, names);
        noteStep(created.has_value());
        return created;
    }
    if (create) {
        // Creating a path is one transaction, so a copy of Kiv creating or deleting the same
        // keys at the same moment sees either all of it or none. Its commit does not wait for
        // the disk: a path is made to be written into, and the synced write that follows takes
        // it to disk along with the value (the log is synced as a whole). A killed Kiv keeps it
        // all the same; a power cut in between can take back only the empty path.
        if (execute("PRAGMA synchronous = NORMAL") != SQLITE_OK) {
            return std::nullopt;
        }
        const auto synced = qScopeGuard([this] {
            if (database) {
                execute("PRAGMA synchronous = FULL");
            }
        });
        if (!runControl(Begin)) {
            return std::nullopt;
        }
        const std::optional<qint64> created = createPath(rootKey, names);
        if (created && runControl(Commit)) {
            return created;
        }
        runControl(Rollback);
        return std::nullopt;
    }
    std::optional<qint64> id = rootKey;
    for (const QString& name : names) {
        id = findChild(*id, name);
        if (!id) {
            return std::nullopt;
        }
    }
    return id;
}

qint64 CSettingsStore::rootId(SettingsRoot root) {
    switch (root) {
    case SettingsRoot::CurrentUser:
        break;
    }
    return kCurrentUserKeyId;
}

std::optional<CSettingsStore::KeyHandle>
CSettingsStore::openKey(SettingsRoot root, const QString& keyPath, bool create) {
    const std::optional<QStringList> names = splitKeyPath(keyPath);
    if (!names || !ensureOpen()) {
        return std::nullopt;
    }
    const std::optional<qint64> id = resolve(root, *names, create);
    if (!id || !database) {
        return std::nullopt;
    }
    return KeyHandle{*id, generation};
}

bool CSettingsStore::deleteKey(SettingsRoot root, const QString& keyPath) {
    const std::optional<QStringList> names = splitKeyPath(keyPath);
    // The root itself is never deleted.
    if (!names || names->isEmpty() || !ensureOpen()) {
        return false;
    }
    const std::optional<qint64> id = resolve(root, *names, false);
    if (!id || !database) {
        return false;
    }
    if (!readyForSyncedWrite()) {
        return false;
    }
    // One statement, one transaction: the foreign keys cascade through the whole subtree.
    CSqliteStatement& remove = statement(DeleteKey);
    const auto done = qScopeGuard([&remove] { remove.reset(); });
    remove.bind(1, *id);
    const int rc = remove.step();
    noteStep(rc == SQLITE_DONE);
    if (rc != SQLITE_DONE) {
        noteFailure(rc);
        return false;
    }
    return sqlite3_changes(database) > 0;
}

bool CSettingsStore::writeValue(const KeyHandle& key, const QString& name, int type,
                                const QByteArray& data) {
    if (!ensureOpen() || !isCurrent(key)) {
        return false;
    }
    if (holds(key, name, type, data)) {
        // Already there: even an upsert that changes nothing would bump the AUTOINCREMENT
        // counter and so write and sync a page. Skipping it is the same as writing it just
        // before any later write of another copy, so the last writer still wins.
        return true;
    }
    if (!readyForSyncedWrite()) {
        return false;
    }
    CSqliteStatement& write = statement(WriteValue);
    const auto done = qScopeGuard([&write] { write.reset(); });
    bindValue(write, key, name, type, data);
    // A key deleted meanwhile fails its foreign key here.
    const int rc = write.step();
    noteStep(rc == SQLITE_DONE);
    if (rc != SQLITE_DONE) {
        noteFailure(rc);
    }
    return rc == SQLITE_DONE;
}

void CSettingsStore::bindValue(CSqliteStatement& statement, const KeyHandle& key,
                               const QString& name, int type, const QByteArray& data) {
    statement.bind(1, key.id);
    statement.bind(2, name);
    statement.bind(3, qint64(type));
    statement.bindBlob(4, data);
}

bool CSettingsStore::holds(const KeyHandle& key, const QString& name, int type,
                           const QByteArray& data) {
    CSqliteStatement& query = statement(HoldsValue);
    const auto done = qScopeGuard([&query] { query.reset(); });
    bindValue(query, key, name, type, data);
    const int rc = query.step();
    if (rc != SQLITE_ROW) {
        noteFailure(rc);
        return false;
    }
    return query.columnInteger(0) > 0;
}

std::optional<QByteArray> CSettingsStore::readValue(const KeyHandle& key, const QString& name) {
    if (!ensureOpen() || !isCurrent(key)) {
        return std::nullopt;
    }
    CSqliteStatement& read = statement(ReadValue);
    const auto done = qScopeGuard([&read] { read.reset(); });
    read.bind(1, key.id);
    read.bind(2, name);
    const int rc = read.step();
    if (rc == SQLITE_ROW) {
        return read.columnBlob(0);
    }
    noteFailure(rc);
    return std::nullopt;
}

std::optional<QString> CSettingsStore::subkeyAt(const KeyHandle& key, int index) {
    if (index < 0 || !ensureOpen() || !isCurrent(key)) {
        return std::nullopt;
    }
    CSqliteStatement& query = statement(SubkeyAt);
    const auto done = qScopeGuard([&query] { query.reset(); });
    query.bind(1, key.id);
    query.bind(2, qint64(index));
    const int rc = query.step();
    if (rc == SQLITE_ROW) {
        return query.columnText(0);
    }
    noteFailure(rc);
    return std::nullopt;
}

std::optional<CSettingsStore::StoredValue> CSettingsStore::valueAt(const KeyHandle& key,
                                                                   int index) {
    if (index < 0 || !ensureOpen() || !isCurrent(key)) {
        return std::nullopt;
    }
    CSqliteStatement& query = statement(ValueAt);
    const auto done = qScopeGuard([&query] { query.reset(); });
    query.bind(1, key.id);
    query.bind(2, qint64(index));
    const int rc = query.step();
    if (rc == SQLITE_ROW) {
        return StoredValue{query.columnText(0), int(query.columnInteger(1)), query.columnBlob(2)};
    }
    noteFailure(rc);
    return std::nullopt;
}
