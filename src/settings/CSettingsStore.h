#pragma once

#include "settings/CSqliteStatement.h"
#include "settings/SettingsRoot.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <optional>
#include <thread>

struct sqlite3;

// Kiv's hierarchical key/value store, one SQLite database file per user. Keys are addressed by
// backslash paths below a root ("Software\ORV\Kiv\Window"); key and value names are compared
// without regard to ASCII letter case and kept as first written. Every write is one transaction
// that is on disk when the call returns (a Batch groups several into one; a key path made for a
// write goes to disk with it), and several running copies of Kiv may share the file. Writing a
// value that is already stored changes nothing and costs no disk sync.
//
// The store never reports a failure to the user. A damaged file is moved aside and replaced by a
// fresh store; when no store can be opened at all, every read misses and every write fails, and
// the next call tries to open it again. Only the user-interface thread uses a store.
class CSettingsStore {
public:
    // Registry type codes, kept in the file so that values read back exactly as written.
    static constexpr int kTextType = 1;       // bytes followed by one zero byte
    static constexpr int kExpandTextType = 2; // read like text; Kiv never writes it
    static constexpr int kNumberType = 4;     // 32-bit, least significant byte first

    static constexpr int kMaxKeyNameLength = 255;
    static constexpr int kMaxKeyDepth = 512;
    static constexpr int kDefaultBusyTimeoutMs = 5000;

    // An open key. It stays valid while the store keeps the same database file open; keys are
    // never renumbered, so a handle to a key deleted meanwhile simply finds nothing.
    struct KeyHandle {
        qint64 id = 0;
        quint64 generation = 0;
    };

    struct StoredValue {
        QString name;
        int type = 0;
        QByteArray data;
    };

    // Makes the writes, key creations and deletions done while it lives one transaction, on
    // disk together when commit() returns, or not at all: for a set of entries that belong
    // together, such as those a first run makes. It holds the file's write lock meanwhile, so
    // keep it short. A batch made while another is open joins it; the outermost one commits.
    // Outside a batch every write is a transaction of its own.
    class Batch {
    public:
        // Synced: on disk when commit() returns, as every single write is. Redoable: for
        // entries that Kiv makes again whenever it finds them missing (a first run's): the
        // commit does not wait for the disk. A killed process keeps them all the same; a power
        // cut may take back the whole batch, never a part of it and nothing written before.
        // The next synced write puts the batch on disk too.
        enum class Durability { Synced, Redoable };

        explicit Batch(CSettingsStore& store, Durability durability = Durability::Synced);
        // Rolls back whatever was not committed.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // True when every step of the batch succeeded and (for the outermost one) the
        // transaction is on disk; otherwise nothing of the batch is kept.
        bool commit();

    private:
        CSettingsStore& store;
        bool open = false;
    };

    // `busyTimeoutMs` is how long a call waits for another copy that holds the file's lock.
    explicit CSettingsStore(const QString& databasePath, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // $XDG_CONFIG_HOME/kiv/settings.db, by default ~/.config/kiv/settings.db.
    static QString defaultDatabasePath();
    const QString& databasePath() const { return path; }

    // True when a usable database is open now (opening it if needed).
    bool isAvailable();

    std::optional<KeyHandle> openKey(SettingsRoot root, const QString& keyPath, bool create);
    // Deletes the key with every key and value below it; false when there is no such key.
    bool deleteKey(SettingsRoot root, const QString& keyPath);

    bool writeValue(const KeyHandle& key, const QString& name, int type, const QByteArray& data);
    std::optional<QByteArray> readValue(const KeyHandle& key, const QString& name);
    // Subkeys in case-insensitive name order, values in the order they were first written.
    std::optional<QString> subkeyAt(const KeyHandle& key, int index);
    std::optional<StoredValue> valueAt(const KeyHandle& key, int index);

private:
    enum class Outcome { Usable, Damaged, Unavailable };

    // The statements every call uses, prepared once per connection.
    enum Statement {
        FindChild,
        InsertChild,
        DeleteKey,
        WriteValue,
        HoldsValue,
        ReadValue,
        SubkeyAt,
        ValueAt,
        CountRootKey,
        InsertRootKey,
        Begin,
        Commit,
        Rollback,
        StatementCount
    };

    bool ensureOpen();
    bool openStore();
    Outcome openConnection();
    Outcome configureConnection();
    Outcome checkIntegrity();
    Outcome checkSchema();
    Outcome createSchemaIfEmpty();
    // Makes a store created by this connection safe to write in (see configureConnection).
    Outcome settleNewStore();
    // Before a commit that must be on disk when it returns; false when it must not go ahead.
    bool readyForSyncedWrite();
    std::optional<bool> isEmptyDatabase(int& rc);
    Outcome prepareStatements();
    Outcome ensureRootKey();
    int execute(const char* sql);
    void closeConnection(bool leaveFilesAsTheyAre);
    bool fileIsStillOurs() const;
    bool moveDamagedFileAside(const QByteArray& examinedIdentity);
    // Called with the result of every failed step: a damaged file is moved aside at once and
    // the next call starts on a fresh store.
    void noteFailure(int rc);
    CSqliteStatement& statement(Statement which) { return statements[which]; }
    bool runControl(Statement which);

    bool beginBatch(Batch::Durability durability);
    bool endBatch(bool keep);
    // Inside a batch, a failed step spoils the whole batch, and the connection never changes.
    void noteStep(bool succeeded);

    bool isCurrent(const KeyHandle& key) const;
    // Binds a value's key, name, type and bytes as ?1 to ?4.
    static void bindValue(CSqliteStatement& statement, const KeyHandle& key, const QString& name,
                          int type, const QByteArray& data);
    // True when the value is stored with exactly this type and these bytes.
    bool holds(const KeyHandle& key, const QString& name, int type, const QByteArray& data);
    static qint64 rootId(SettingsRoot root);
    std::optional<qint64> findChild(qint64 parent, const QString& name);
    std::optional<qint64> createChild(qint64 parent, const QString& name);
    std::optional<qint64> resolve(SettingsRoot root, const QStringList& names, bool create);
    std::optional<qint64> createPath(qint64 parent, const QStringList& names);

    QString path;
    int busyTimeoutMs;
    sqlite3* database = nullptr;
    std::array<CSqliteStatement, StatementCount> statements;
    quint64 generation = 0;
    QByteArray fileIdentity;    // device and inode of the file `database` has open
    bool creatingStore = false; // the file was empty when this connection opened it
    // Syncs a new store's file; a synced commit waits for it, and learns from `settled` whether
    // the file is on disk.
    std::thread settling;
    std::atomic<bool> settled{false};
    int syncDescriptor = -1; // the file, open for that sync until the connection closes

    struct OpenBatch {
        int depth = 0;
        quint64 generation = 0; // of the connection the batch's transaction belongs to
        bool failed = false;
        bool unsynced = false; // the connection commits without syncing until the batch ends
    } batch;
};
