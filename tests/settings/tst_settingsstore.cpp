/*
 * Checks that CSettingsStore keeps its database under XDG_CONFIG_HOME, stores values in a layout a
 * user can edit with sqlite3, and recovers from a damaged file. Each test works in a
 * QTemporaryDir, writes through a CSettingsKey bound to a store, then inspects the file directly
 * with the SettingsTestSupport helpers. In the damage cases, the bad file and any "-wal" log must
 * end up under a ".damaged-" name while a fresh store goes on working. Other cases check that a
 * store that cannot be opened fails every call and leaves whatever blocks it alone. The last case
 * checks that a handle to a file removed or renamed while open refuses to write.
 */
#include "SettingsTestSupport.h"

#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace SettingsTestSupport;

namespace {

const SettingsRoot kRoot = SettingsRoot::CurrentUser;
// Key paths are backslash-separated; the queries below find the last part ("Window", "User") as a
// row of the keys table, with parents linked through its parent column.
const QString kTestKey = QStringLiteral("Software\\ORV\\Kiv\\Test");

// The kinds of damage damagedFileIsMovedAside prepares. The WithLog variants also leave a "-wal"
// log, which has to be moved aside together with the main file.
enum class Damage { Garbage, GarbageWithLog, CorruptPage, CorruptPageWithLog, ForeignDatabase };

// Deterministic bytes, so a file moved aside can be compared byte for byte. Different seeds give
// the main file, the log and an overwritten page different contents.
QByteArray garbage(int size, char seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 131 + seed) ^ (i >> 3));
    }
    return bytes;
}

// entryKey(7) is kTestKey followed by "\Entry7".
QString entryKey(int i) {
    return kTestKey + QStringLiteral("\\Entry%1").arg(i);
}

// Enough keys and values to fill several pages of the file.
void fillStore(const QString& path) {
    // 200 values of 300 bytes each come to about 60 KB, so the file spans many 4096-byte pages;
    // damageMiddlePage needs more than 4. The letter cycles with i % 26, so entry 27 holds 300
    // 'b's.
    CSettingsStore store(path);
    CSettingsKey key(store);
    for (int i = 0; i < 200; ++i) {
        QVERIFY(key.Open(kRoot, entryKey(i), true));
        QVERIFY(key.WriteText(QStringLiteral("IPAddress"), QByteArray(300, char('a' + i % 26))));
        QVERIFY(key.Close());
    }
}

// Overwrites the page in the middle of the file.
void damageMiddlePage(const QString& path) {
    // Assumes 4096-byte pages. For a 61440-byte file, pages is 15 and 15 / 2 = 7, so the page at
    // offset 28672 is overwritten. Because pages is above 4, the first page is never the one hit.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 pages = file.size() / 4096;
    QVERIFY(pages > 4);
    QVERIFY(file.seek(pages / 2 * 4096));
    QCOMPARE(file.write(garbage(4096, 3)), 4096);
}

// Short-circuits at the first step that fails, so true means the key was opened or created,
// written, and read back with the same text.
bool writeAndReadBack(CSettingsStore& store) {
    CSettingsKey key(store);
    return key.Open(kRoot, kTestKey, true) && key.WriteText(QStringLiteral("Check"), "fresh") &&
           key.ReadText(QStringLiteral("Check")) == "fresh";
}

} // namespace

// Needed so Damage can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Damage)

class TestSettingsStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode sends QStandardPaths to test locations, so no test touches the user's real
    // configuration.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void defaultPathFollowsXdgConfigHome();
    void valuesAreStoredAsDocumented();
    void damagedFileIsMovedAside_data();
    void damagedFileIsMovedAside();
    void damageFoundInUse();
    void noStoreCanBeOpened_data();
    void noStoreCanBeOpened();
    void fileTakenAwayWhileOpen_data();
    void fileTakenAwayWhileOpen();
};

// Test mode is switched off here because it would ignore XDG_CONFIG_HOME, which this test has to
// exercise.
void TestSettingsStore::defaultPathFollowsXdgConfigHome() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // Restores test mode and the variable, including the unset state, even when a QCOMPARE below
    // returns early.
    const auto restore = qScopeGuard([&] {
        QStandardPaths::setTestModeEnabled(true);
        if (wasSet) {
            qputenv("XDG_CONFIG_HOME", saved);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    });
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));

    // With XDG_CONFIG_HOME set to /tmp/x, the expected path is /tmp/x/kiv/settings.db.
    const QString expected = home.path() + QStringLiteral("/kiv/settings.db");
    QCOMPARE(CSettingsStore::defaultDatabasePath(), expected);
    CSettingsStore store(CSettingsStore::defaultDatabasePath());
    QVERIFY(store.isAvailable());
    QVERIFY(QFileInfo(expected).isFile()); // the "kiv" folder was made for it...
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The mask keeps the owner's three bits plus group read, other read and other exec. The result
    // must equal ownerOnly, meaning the owner has rwx and those three other bits are clear.
    QCOMPARE(QFileInfo(home.filePath(QStringLiteral("kiv"))).permissions() &
                 (ownerOnly | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             ownerOnly); // ...for its owner's eyes only
}

void TestSettingsStore::valuesAreStoredAsDocumented() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.db"));
    {
        CSettingsStore store(path);
        CSettingsKey key(store);
        QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Window"), true));
        QVERIFY(key.WriteNumber(QStringLiteral("x1"), 0x01020304));
        QVERIFY(key.WriteNumber(QStringLiteral("y1"), -2));
        QVERIFY(key.WriteText(QStringLiteral("Face"), "abc"));
    }
    // Yields "type:hex-of-data" for one value of the Window key.
    const auto row = [&path](const char* name) {
        return querySingle(path, QStringLiteral("SELECT v.type || ':' || hex(v.data) FROM "
                                                "key_values v JOIN keys k ON k.id = v.key_id "
                                                "WHERE k.name = 'Window' AND v.name = '%1'")
                                     .arg(QLatin1String(name)));
    };
    // Numbers get type 4 and four little-endian bytes. 0x01020304 is stored as 04030201, and -2,
    // in two's complement, as FEFFFFFF.
    QCOMPARE(row("x1"), QStringLiteral("4:04030201"));
    QCOMPARE(row("y1"), QStringLiteral("4:FEFFFFFF"));
    // Text gets type 1 and keeps a terminating zero byte after its three characters.
    QCOMPARE(row("Face"), QStringLiteral("1:61626300"));

    // The editing example of docs/settings.md, as a user would type it into sqlite3.
    QCOMPARE(executeSql(path, QStringLiteral(R"sql(
PRAGMA foreign_keys = ON;
INSERT INTO keys (parent, name)
  SELECT id, 'User' FROM keys WHERE name = 'Kiv'
  AND parent = (SELECT id FROM keys WHERE name = 'ORV');
INSERT INTO key_values (key_id, name, type, data)
  SELECT id, 'LocalUserName', 1, CAST('Ann' || char(0) AS BLOB) FROM keys WHERE name = 'User';
)sql")),
             QString());
    // The hand-written value must be a real blob ending in a zero byte. The store then reads it
    // back without that zero, as "Ann".
    QCOMPARE(querySingle(path, QStringLiteral("SELECT typeof(data) || ':' || hex(data) FROM "
                                              "key_values WHERE name = 'LocalUserName'")),
             QStringLiteral("blob:416E6E00"));
    CSettingsStore store(path);
    CSettingsKey key(store);
    // create is false, so this succeeds only if the rows inserted by hand already form the full
    // key path.
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\User"), false));
    QCOMPARE(key.ReadText(QStringLiteral("LocalUserName")), QByteArray("Ann"));
}

void TestSettingsStore::damagedFileIsMovedAside_data() {
    QTest::addColumn<Damage>("damage");
    QTest::newRow("not a database") << Damage::Garbage;
    QTest::newRow("not a database, with a log") << Damage::GarbageWithLog;
    QTest::newRow("damaged page") << Damage::CorruptPage;
    QTest::newRow("damaged page, with a log") << Damage::CorruptPageWithLog;
    QTest::newRow("another program's database") << Damage::ForeignDatabase;
}

void TestSettingsStore::damagedFileIsMovedAside() {
    QFETCH(Damage, damage);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.db"));
    // SQLite's write-ahead log sits beside the database under this name.
    const QString logPath = path + QStringLiteral("-wal");

    switch (damage) {
    case Damage::Garbage:
        QVERIFY(writeFile(path, garbage(8192, 1)));
        break;
    case Damage::GarbageWithLog:
        QVERIFY(writeFile(path, garbage(8192, 1)));
        QVERIFY(writeFile(logPath, garbage(4096, 2)));
        break;
    case Damage::CorruptPage:
    case Damage::CorruptPageWithLog:
        fillStore(path);
        if (damage == Damage::CorruptPageWithLog) {
            // The size check below makes sure this insert's content is still in the log, so the
            // log is part of the damage that has to be moved aside.
            QCOMPARE(executeSql(path,
                                QStringLiteral("INSERT INTO key_values (key_id, name, type, data) "
                                               "VALUES (1, 'Late', 4, x'01000000')"),
                                true),
                     QString());
            QVERIFY(QFileInfo(logPath).size() > 0);
        }
        damageMiddlePage(path);
        break;
    case Damage::ForeignDatabase:
        // A valid SQLite file without the store's tables. Its notes row must survive in the
        // moved-aside file, and the fresh store must not contain that table.
        QCOMPARE(executeSql(path, QStringLiteral("CREATE TABLE notes (body TEXT);"
                                                 "INSERT INTO notes VALUES ('keep me');")),
                 QString());
        break;
    }
    // Captured before the store opens the path, so the moved-aside copies can be compared with
    // exactly what was there.
    const QByteArray damagedBytes = readFile(path);
    const QByteArray damagedLog = readFile(logPath);

    CSettingsStore store(path);
    QVERIFY(store.isAvailable());
    QVERIFY(writeAndReadBack(store));

    // The damaged file is kept, byte for byte, under a new name beside the fresh store.
    const QStringList aside = damagedFiles(folder.path());
    // On failure, the message lists the folder's contents.
    QVERIFY2(!aside.isEmpty(), qPrintable(QDir(folder.path()).entryList().join(' ')));
    const QString asidePath = folder.filePath(aside.first());
    // A moved-aside name is the database path followed by ".damaged-" and a suffix; a log keeps
    // "-wal" after that name.
    QVERIFY(asidePath.startsWith(path + QStringLiteral(".damaged-")));
    QCOMPARE(readFile(asidePath), damagedBytes);
    if (damage == Damage::GarbageWithLog || damage == Damage::CorruptPageWithLog) {
        QVERIFY(aside.contains(aside.first() + QStringLiteral("-wal")));
        QCOMPARE(readFile(asidePath + QStringLiteral("-wal")), damagedLog);
    } else if (damage == Damage::ForeignDatabase) {
        QCOMPARE(querySingle(asidePath, QStringLiteral("SELECT body FROM notes")),
                 QStringLiteral("keep me"));
    }
    // The file now at the path is a fresh, healthy store.
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    QCOMPARE(querySingle(path, QStringLiteral("SELECT count(*) FROM sqlite_master "
                                              "WHERE name = 'notes'")),
             QStringLiteral("0"));
}

void TestSettingsStore::damageFoundInUse() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.db"));
    fillStore(path);
    CSettingsStore store(path);
    CSettingsKey held(store);
    // Opened before the damage, so this key belongs to the file that is about to break.
    QVERIFY(held.Open(kRoot, kTestKey, false));

    damageMiddlePage(path);
    // Another connection's write makes this one drop the pages it holds in memory.
    QCOMPARE(executeSql(path, QStringLiteral("PRAGMA user_version = 2")), QString());

    // Reading on runs into the damaged page; from then on a fresh store takes over.
    int readable = 0;
    // Counts entries that still open and read back their exact 300-byte value; at least one must
    // fail, showing the damage was noticed during normal reads.
    for (int i = 0; i < 200; ++i) {
        CSettingsKey key(store);
        if (key.Open(kRoot, entryKey(i), false) &&
            key.ReadText(QStringLiteral("IPAddress")) == QByteArray(300, char('a' + i % 26))) {
            ++readable;
        }
    }
    QVERIFY(readable < 200);
    // Finding damage in use moves the file aside just as finding it at open does.
    QVERIFY(!damagedFiles(folder.path()).isEmpty());
    QVERIFY(!held.WriteNumber(QStringLiteral("Stale"), 1)); // a key of the damaged file
    // The same store object keeps working, now on a fresh file.
    QVERIFY(writeAndReadBack(store));
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
}

void TestSettingsStore::noStoreCanBeOpened_data() {
    QTest::addColumn<QString>("obstacle"); // what stands where the store should be
    QTest::newRow("folder is a file") << QStringLiteral("kiv");
    QTest::newRow("database is a folder") << QStringLiteral("kiv/settings.db");
}

void TestSettingsStore::noStoreCanBeOpened() {
    QFETCH(QString, obstacle);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kiv/settings.db"));
    // A ".db" obstacle makes the database path a folder. Otherwise a plain file named "kiv" stops
    // the parent folder from being created.
    if (obstacle.endsWith(QLatin1String(".db"))) {
        QVERIFY(QDir(folder.path()).mkpath(obstacle));
    } else {
        QVERIFY(writeFile(folder.filePath(obstacle), "not a folder"));
    }

    CSettingsStore store(path);
    QVERIFY(!store.isAvailable());
    CSettingsKey key(store);
    QVERIFY(!key.Open(kRoot, kTestKey, true));
    // Reads fall back to the caller's defaults, and writes and deletes report failure.
    QCOMPARE(key.ReadNumber(QStringLiteral("AutoTile"), 1), 1);
    QCOMPARE(key.ReadText(QStringLiteral("DownloadPath"), "./"), QByteArray("./"));
    QVERIFY(!key.WriteNumber(QStringLiteral("AutoTile"), 0));
    QVERIFY(!key.DeleteKey(kRoot, kTestKey));
    // Whatever is in the way is left as it was: it is not a damaged store.
    QVERIFY(QFileInfo::exists(folder.filePath(obstacle)));
    // Nothing was moved aside, neither beside the database path nor in the temporary folder.
    QVERIFY(damagedFiles(QFileInfo(path).absolutePath()).isEmpty());
    QVERIFY(damagedFiles(folder.path()).isEmpty());
}

void TestSettingsStore::fileTakenAwayWhileOpen_data() {
    QTest::addColumn<bool>("movedAside"); // or deleted
    QTest::newRow("moved aside by another copy") << true;
    QTest::newRow("deleted") << false;
}

void TestSettingsStore::fileTakenAwayWhileOpen() {
    QFETCH(bool, movedAside);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.db"));
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.db"));
    CSettingsStore store(path);
    CSettingsKey before(store);
    QVERIFY(before.Open(kRoot, kTestKey, true));
    QVERIFY(before.WriteNumber(QStringLiteral("Before"), 1));

    // Covers the main file, the "-wal" log and the "-shm" shared-memory index, each only if it
    // exists.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString name = path + QLatin1String(suffix);
        if (QFileInfo::exists(name)) {
            QVERIFY(movedAside ? QFile::rename(name, elsewhere + QLatin1String(suffix))
                               : QFile::remove(name));
        }
    }
    // Another copy starts a fresh store under the name and keeps it open, its last write still
    // in its log.
    CSettingsStore otherCopy(path);
    // This second store creates a fresh file under the same path while the first store still holds
    // the old one.
    CSettingsKey fresh(otherCopy);
    QVERIFY(fresh.Open(kRoot, kTestKey, true));
    QVERIFY(fresh.WriteNumber(QStringLiteral("Fresh"), 2));

    // The old handle belongs to the old file; it fails instead of writing where nobody reads.
    QVERIFY(!before.WriteNumber(QStringLiteral("Lost"), 3));
    // A key opened anew on the first store reaches the fresh file, so that store recovered on its
    // own.
    CSettingsKey after(store);
    QVERIFY(after.Open(kRoot, kTestKey, true));
    QVERIFY(after.WriteNumber(QStringLiteral("After"), 4));

    // Leaving the old file did not delete the fresh store's log by its name.
    const QString values = QStringLiteral("SELECT group_concat(name, ',') FROM "
                                          "(SELECT name FROM key_values ORDER BY id)");
    // Values come in id order: only "Fresh" and "After" are in the file at the path. "Lost" was
    // never written, and "Before" stayed with the old file.
    QCOMPARE(querySingle(path, values), QStringLiteral("Fresh,After"));
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    // A renamed file keeps its own data intact, independent of the fresh store.
    if (movedAside) {
        QCOMPARE(querySingle(elsewhere, values), QStringLiteral("Before"));
        QCOMPARE(integrityCheck(elsewhere), QStringLiteral("ok"));
    }
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSettingsStore)

#include "tst_settingsstore.moc"
