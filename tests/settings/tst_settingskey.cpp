/*
 * Exercises CSettingsKey over a CSettingsStore file as a registry of backslash-separated keys
 * under a root. It covers reads across value types, case-insensitive names that keep their first
 * spelling, enumeration order, path rules, subtree deletion and handles to deleted keys. init
 * gives every test function and every data row a new temporary folder and store, and cleanup
 * releases them, so no test sees another's keys. Some checks bypass the API and query or write the
 * SQLite file through SettingsTestSupport, to see rows that the API cannot reach.
 */
#include "SettingsTestSupport.h"

#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Every test works below this root and path unless it names its own key.
const SettingsRoot kRoot = SettingsRoot::CurrentUser;
const QString kTestKey = QStringLiteral("Software\\ORV\\Kiv\\Test");

// Chooses what store() writes under "Value" before a read. Nothing leaves the key with no value,
// so the read must fall back.
enum class StoredAs { Nothing, Number, Text };

} // namespace

Q_DECLARE_METATYPE(StoredAs)

class TestSettingsKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void readNumber_data();
    void readNumber();
    void readText_data();
    void readText();
    void overwriteKeepsPlaceNameAndTakesNewType();
    void keyNamesIgnoreCaseAndKeepFirstSpelling();
    void enumerateSubkeysInCaseInsensitiveOrder();
    void enumerateValuesInCreationOrder();
    void secondOpenFailsAndKeepsFirstKey();
    void keyThatDoesNotExist();
    void keyPaths_data();
    void keyPaths();
    void deleteKeyRemovesWholeSubtree();
    void keyDeletedWhileOpen();
    void valuesOutliveTheStore();

private:
    void store(StoredAs kind, qint32 number, const QByteArray& text);
    QString databasePath() const { return folder->filePath(QStringLiteral("settings.db")); }

    // Both are recreated in init for each test run, and the store's file lives in the folder.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<CSettingsStore> settings;
};

// A new folder and store for every run keep the key trees of the tests apart.
void TestSettingsKey::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    settings = std::make_unique<CSettingsStore>(databasePath());
    QVERIFY(settings->isAvailable());
}

// The store is released before the folder that holds its file is removed.
void TestSettingsKey::cleanup() {
    settings.reset();
    folder.reset();
}

// The key is created even for Nothing, so the later Open without create succeeds and only the
// value is missing.
void TestSettingsKey::store(StoredAs kind, qint32 number, const QByteArray& text) {
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, kTestKey, true));
    if (kind == StoredAs::Number) {
        QVERIFY(key.WriteNumber(QStringLiteral("Value"), number));
    } else if (kind == StoredAs::Text) {
        QVERIFY(key.WriteText(QStringLiteral("Value"), text));
    }
}

void TestSettingsKey::readNumber_data() {
    QTest::addColumn<StoredAs>("kind");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint32>("expected");

    // Must match the 777 that readNumber passes, so the absent and too-long rows expect it.
    const qint32 fallback = 777;
    QTest::newRow("number") << StoredAs::Number << 1234 << QByteArray() << 1234;
    QTest::newRow("negative number") << StoredAs::Number << -2 << QByteArray() << -2;
    QTest::newRow("extreme number")
        << StoredAs::Number << qint32(0x80000001) << QByteArray() << qint32(0x80000001);
    QTest::newRow("absent") << StoredAs::Nothing << 0 << QByteArray() << fallback;
    // A text is read as its raw bytes, zero included, while it fits in 4 bytes.
    QTest::newRow("empty text") << StoredAs::Text << 0 << QByteArray("") << 0;
    QTest::newRow("text of 1") << StoredAs::Text << 0 << QByteArray("A") << 0x41;
    // "ABC" is kept with its zero byte, giving the bytes 41 42 43 00, which read back
    // little-endian as 0x00434241.
    QTest::newRow("text of 3") << StoredAs::Text << 0 << QByteArray("ABC") << 0x00434241;
    // "ABCD" plus its zero is five bytes, one more than a number holds, so the fallback comes
    // back.
    QTest::newRow("text of 4 is too long") << StoredAs::Text << 0 << QByteArray("ABCD") << fallback;
}

void TestSettingsKey::readNumber() {
    QFETCH(StoredAs, kind);
    QFETCH(qint32, number);
    QFETCH(QByteArray, text);
    QFETCH(qint32, expected);

    store(kind, number, text);
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, kTestKey, false));
    QCOMPARE(key.ReadNumber(QStringLiteral("Value"), 777), expected);
}

void TestSettingsKey::readText_data() {
    QTest::addColumn<StoredAs>("kind");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray fallback("fallback");
    // At 640 bytes the text shows that no 255-byte limit cuts a read short.
    const QByteArray longText = QByteArray("0123456789abcdef").repeated(40); // 640 bytes
    QTest::newRow("text") << StoredAs::Text << 0 << QByteArray("./downloads/")
                          << QByteArray("./downloads/");
    QTest::newRow("empty text is not absent")
        << StoredAs::Text << 0 << QByteArray("") << QByteArray("");
    QTest::newRow("longer than 255 bytes") << StoredAs::Text << 0 << longText << longText;
    // Bytes above 0x7F come back unchanged, with no conversion of the text encoding.
    QTest::newRow("single-byte high characters")
        << StoredAs::Text << 0 << QByteArray("Jos\xe9 \xff") << QByteArray("Jos\xe9 \xff");
    // The text is written as five bytes, and the read stops at the first zero.
    QTest::newRow("text ends at a zero byte")
        << StoredAs::Text << 0 << QByteArray("ab\0cd", 5) << QByteArray("ab");
    QTest::newRow("absent") << StoredAs::Nothing << 0 << QByteArray() << fallback;
    // A number is read as its raw bytes, up to the first zero byte.
    QTest::newRow("number of four letters")
        << StoredAs::Number << 0x44434241 << QByteArray() << QByteArray("ABCD");
    // 0x41 is stored as 41 00 00 00, so the read stops after "A".
    QTest::newRow("number of one letter")
        << StoredAs::Number << 0x41 << QByteArray() << QByteArray("A");
}

void TestSettingsKey::readText() {
    QFETCH(StoredAs, kind);
    QFETCH(qint32, number);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);

    store(kind, number, text);
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, kTestKey, false));
    QCOMPARE(key.ReadText(QStringLiteral("Value"), QByteArray("fallback")), expected);
}

// Writing "AUTOTILE" replaces "AutoTile" in place: it stays at index 0 under its first spelling,
// changes from number to text, and the key still holds two values.
void TestSettingsKey::overwriteKeepsPlaceNameAndTakesNewType() {
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, kTestKey, true));
    QVERIFY(key.WriteNumber(QStringLiteral("AutoTile"), 1));
    QVERIFY(key.WriteNumber(QStringLiteral("TileHorizontal"), 1));
    QVERIFY(key.WriteText(QStringLiteral("AUTOTILE"), "on"));

    // The lookup finds the value under yet another case.
    QCOMPARE(key.ReadText(QStringLiteral("autotile")), QByteArray("on"));
    QString name;
    QByteArray text;
    qint32 number = -1;
    int type = -1;
    QVERIFY(key.EnumerateValue(0, name, text, number, type));
    QCOMPARE(name, QStringLiteral("AutoTile"));
    QCOMPARE(type, CSettingsKey::kEnumeratedText);
    QCOMPARE(text, QByteArray("on"));
    QVERIFY(key.EnumerateValue(1, name, text, number, type));
    QCOMPARE(name, QStringLiteral("TileHorizontal"));
    // Index 2 fails, so the overwrite added no third value.
    QVERIFY(!key.EnumerateValue(2, name, text, number, type));
}

// A key created under one spelling is found under any case, and enumeration reports the spelling
// it was created with.
void TestSettingsKey::keyNamesIgnoreCaseAndKeepFirstSpelling() {
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\AddressBook\\Alice"), true));
    QVERIFY(key.WriteText(QStringLiteral("IPAddress"), "10.0.0.7"));
    QVERIFY(key.Close());

    // Create is true here, but the existing key is reused: the enumeration below finds only one
    // subkey.
    QVERIFY(key.Open(kRoot, QStringLiteral("SOFTWARE\\orv\\kIV\\addressbook\\ALICE"), true));
    QCOMPARE(key.ReadText(QStringLiteral("ipaddress")), QByteArray("10.0.0.7"));
    QVERIFY(key.Close());

    QVERIFY(key.Open(kRoot, QStringLiteral("software\\ORV\\Kiv\\ADDRESSBOOK"), false));
    QString name;
    QVERIFY(key.EnumerateSubkey(0, name));
    QCOMPARE(name, QStringLiteral("Alice"));
    QVERIFY(!key.EnumerateSubkey(1, name));
    QVERIFY(key.Close());
    // Parent keys also keep the spelling they were made with.
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV"), false));
    QVERIFY(key.EnumerateSubkey(0, name));
    QCOMPARE(name, QStringLiteral("Kiv"));
}

void TestSettingsKey::enumerateSubkeysInCaseInsensitiveOrder() {
    CSettingsKey key(*settings);
    // "ALPHA" repeats "Alpha" apart from case, so six opens make only five subkeys.
    for (const char* nickname : {"beta", "Alpha", "gamma", "Delta", "ALPHA", "_x"}) {
        QVERIFY(key.Open(kRoot, kTestKey + QLatin1Char('\\') + QLatin1String(nickname), true));
        QVERIFY(key.Close());
    }
    QString name = QStringLiteral("stale");
    // On a key object with nothing open, enumeration fails and leaves the output as it was.
    QVERIFY(!key.EnumerateSubkey(0, name)); // no key open
    QCOMPARE(name, QStringLiteral("stale"));

    QVERIFY(key.Open(kRoot, kTestKey, false));
    QStringList names;
    for (int index = 0; key.EnumerateSubkey(index, name); ++index) {
        names << name;
    }
    // Compared upper-cased, so "_" (between "Z" and "a") comes after every letter.
    QCOMPARE(names, QStringList({"Alpha", "beta", "Delta", "gamma", "_x"}));
    name = QStringLiteral("stale");
    // Index 5 is one past the last of five subkeys: it fails and clears the name. A negative index
    // fails too.
    QVERIFY(!key.EnumerateSubkey(5, name));
    QVERIFY(name.isEmpty());
    QVERIFY(!key.EnumerateSubkey(-1, name));
}

// Values come back in the order they were written, not in name order, so "Zeta" is first.
void TestSettingsKey::enumerateValuesInCreationOrder() {
    const QByteArray longText(1000, 'x');
    {
        CSettingsKey key(*settings);
        QVERIFY(key.Open(kRoot, kTestKey, true));
        QVERIFY(key.WriteText(QStringLiteral("Zeta"), "last letter, first written"));
        QVERIFY(key.WriteNumber(QStringLiteral("Alpha"), -5));
        // An empty name writes the key's default value.
        QVERIFY(key.WriteText(QString(), longText));
    }
    // A value of a type Kiv never writes, as another tool might leave it.
    QCOMPARE(SettingsTestSupport::executeSql(
                 databasePath(), "INSERT INTO key_values (key_id, name, type, data) "
                                 "SELECT id, 'Binary', 3, x'0102' FROM keys WHERE name = 'Test'"),
             QString());

    // The extra row was inserted straight into the file, so this key, reading through the same
    // store, must still find it as the fourth value.
    CSettingsKey key(*settings);
    QString name = QStringLiteral("stale");
    QByteArray text("stale");
    qint32 number = 9;
    int type = 9;
    QVERIFY(!key.EnumerateValue(0, name, text, number, type)); // no key open

    QVERIFY(key.Open(kRoot, kTestKey, false));
    QVERIFY(key.EnumerateValue(0, name, text, number, type));
    QCOMPARE(name, QStringLiteral("Zeta"));
    QCOMPARE(text, QByteArray("last letter, first written"));
    // Outputs of the kind that does not apply are reset on each call: a text value reports number
    // 0.
    QCOMPARE(number, 0);
    QCOMPARE(type, CSettingsKey::kEnumeratedText);

    QVERIFY(key.EnumerateValue(1, name, text, number, type));
    QCOMPARE(name, QStringLiteral("Alpha"));
    // A number value reports empty text.
    QVERIFY(text.isEmpty());
    QCOMPARE(number, -5);
    QCOMPARE(type, CSettingsKey::kEnumeratedNumber);

    // The default value, longer than the 255 bytes a fixed buffer would hold, comes whole.
    QVERIFY(key.EnumerateValue(2, name, text, number, type));
    QCOMPARE(name, QString());
    QCOMPARE(text, longText);
    QCOMPARE(type, CSettingsKey::kEnumeratedText);

    QVERIFY(key.EnumerateValue(3, name, text, number, type));
    QCOMPARE(name, QString());
    QVERIFY(text.isEmpty());
    // A type that the class does not map is reported as kEnumeratedOther with empty text.
    QCOMPARE(type, CSettingsKey::kEnumeratedOther);

    // Past the last value every output is reset: empty name and text, number 0 and
    // kEnumeratedOther.
    QVERIFY(!key.EnumerateValue(4, name, text, number, type));
    QVERIFY(name.isEmpty());
    QVERIFY(text.isEmpty());
    QCOMPARE(number, 0);
    QCOMPARE(type, CSettingsKey::kEnumeratedOther);
}

// Open on an object that already has a key open fails and leaves the first key open and writable.
// "User" is never created, so the later read-only Open fails.
void TestSettingsKey::secondOpenFailsAndKeepsFirstKey() {
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Tools"), true));
    QVERIFY(!key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\User"), true));
    QVERIFY(key.isOpen());
    QVERIFY(key.WriteNumber(QStringLiteral("AnsweringMachine"), 1));
    QVERIFY(key.Close());
    QVERIFY(!key.isOpen());
    QVERIFY(key.Close()); // closing a closed key is fine

    QVERIFY(!key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\User"), false));
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Tools"), false));
    QCOMPARE(key.ReadNumber(QStringLiteral("AnsweringMachine"), 0), 1);
}

// After a failed Open, reads return their fallbacks and writes fail. DeleteKey on a path that does
// not exist fails.
void TestSettingsKey::keyThatDoesNotExist() {
    CSettingsKey key(*settings);
    QVERIFY(!key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Window"), false));
    QVERIFY(!key.isOpen());
    QCOMPARE(key.ReadNumber(QStringLiteral("AutoTile"), 1), 1);
    // Without a fallback, ReadText returns an empty array.
    QCOMPARE(key.ReadText(QStringLiteral("FaceName")), QByteArray());
    QVERIFY(!key.WriteNumber(QStringLiteral("AutoTile"), 0));
    QVERIFY(!key.WriteText(QStringLiteral("FaceName"), "Courier"));
    QVERIFY(!key.DeleteKey(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Window")));
    // Reading created nothing.
    QVERIFY(!key.Open(kRoot, QStringLiteral("Software"), false));
}

void TestSettingsKey::keyPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("creatable");

    // Each name in a path may be up to 255 characters; at 256 both creating and opening fail.
    QTest::newRow("name of 255") << QStringLiteral("Software\\") + QString(255, 'n') << true;
    QTest::newRow("name of 256") << QStringLiteral("Software\\") + QString(256, 'n') << false;
    // "." and ".." are ordinary key names here, not steps up or across the tree.
    QTest::newRow("dot names") << QStringLiteral("AppEvents\\.current\\..") << true;
    QTest::newRow("leading backslash") << QStringLiteral("\\Software") << false;
    QTest::newRow("trailing backslash") << QStringLiteral("Software\\") << false;
    // Two backslashes in a row make an empty name, which is refused.
    QTest::newRow("empty name inside") << QStringLiteral("Software\\\\ORV") << false;
}

void TestSettingsKey::keyPaths() {
    QFETCH(QString, path);
    QFETCH(bool, creatable);

    CSettingsKey key(*settings);
    // isOpen follows the result of Open in both cases.
    QCOMPARE(key.Open(kRoot, path, true), creatable);
    QCOMPARE(key.isOpen(), creatable);
    // Close succeeds whether or not a key is open.
    QVERIFY(key.Close());
    QCOMPARE(key.Open(kRoot, path, false), creatable);
    QVERIFY(key.Close());
    // A path that failed left no partial keys behind.
    QCOMPARE(key.Open(kRoot, QStringLiteral("Software"), false),
             creatable && path.startsWith(QLatin1String("Software")));
}

// DeleteKey removes the named key with every key and value below it, and matches the path without
// regard to case.
void TestSettingsKey::deleteKeyRemovesWholeSubtree() {
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Window\\Local\\Font"), true));
    QVERIFY(key.WriteNumber(QStringLiteral("Height"), -13));
    QVERIFY(key.Close());
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Window"), true));
    QVERIFY(key.WriteNumber(QStringLiteral("AutoTile"), 0));
    QVERIFY(key.Close());
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Tools"), true));
    QVERIFY(key.WriteNumber(QStringLiteral("AnsweringMachine"), 1));

    // Deleting through an object with another key open leaves that key open and usable.
    QVERIFY(key.DeleteKey(kRoot, QStringLiteral("software\\orv\\kiv\\WINDOW")));
    QVERIFY(key.isOpen());
    QVERIFY(key.WriteNumber(QStringLiteral("Extra"), 2));
    QCOMPARE(key.ReadNumber(QStringLiteral("AnsweringMachine"), 0), 1);
    QVERIFY(key.Close());

    QVERIFY(!key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Window"), false));
    QVERIFY(!key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Window\\Local\\Font"), false));
    QVERIFY(!key.DeleteKey(kRoot, QStringLiteral("Software\\ORV\\Kiv\\Window")));
    // An empty path names the root itself, which cannot be deleted.
    QVERIFY(!key.DeleteKey(kRoot, QString())); // the root stays
    // Nothing of the subtree lingers unreachable in the file: only Tools' two values remain.
    QCOMPARE(SettingsTestSupport::querySingle(databasePath(), "SELECT count(*) FROM key_values"),
             QStringLiteral("2"));
    // Listed by id, the keys that remain are the root row and the chain down to Tools, with no
    // orphaned Window, Local or Font rows.
    QCOMPARE(SettingsTestSupport::querySingle(databasePath(),
                                              "SELECT group_concat(name, ',') FROM "
                                              "(SELECT name FROM keys ORDER BY id)"),
             QStringLiteral("HKEY_CURRENT_USER,Software,ORV,Kiv,Tools"));
}

// Holds a handle on Bob while another object deletes its parent, then checks what the handle can
// still do.
void TestSettingsKey::keyDeletedWhileOpen() {
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\AddressBook\\Bob"), true));
    QVERIFY(key.WriteText(QStringLiteral("IPAddress"), "10.0.0.8"));

    CSettingsKey other(*settings);
    // Deleting AddressBook also removes Bob below it, together with Bob's value.
    QVERIFY(other.DeleteKey(kRoot, QStringLiteral("Software\\ORV\\Kiv\\AddressBook")));
    // Re-created under the same name, it is a new, empty key, not the one still held open.
    QVERIFY(other.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\AddressBook\\Bob"), true));
    QCOMPARE(other.ReadText(QStringLiteral("IPAddress"), "none"), QByteArray("none"));
    QVERIFY(other.WriteText(QStringLiteral("Nickname"), "new Bob"));

    // The old handle still counts as open, as a registry handle does, but finds nothing and
    // cannot write into the deleted key or its successor.
    QVERIFY(key.isOpen());
    QVERIFY(!key.WriteText(QStringLiteral("IPAddress"), "10.0.0.9"));
    QVERIFY(!key.WriteNumber(QStringLiteral("Port"), 7001));
    QCOMPARE(key.ReadText(QStringLiteral("IPAddress"), "none"), QByteArray("none"));
    QCOMPARE(key.ReadText(QStringLiteral("Nickname"), "none"), QByteArray("none"));
    QString name;
    QByteArray text;
    qint32 number = 0;
    int type = 0;
    QVERIFY(!key.EnumerateValue(0, name, text, number, type));
    QVERIFY(key.Close());
    // Opening by path after Close reaches the new Bob, which holds only what the other object
    // wrote.
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\AddressBook\\Bob"), false));
    QCOMPARE(key.ReadText(QStringLiteral("Nickname")), QByteArray("new Bob"));
    QCOMPARE(key.ReadText(QStringLiteral("IPAddress"), "none"), QByteArray("none"));
}

// Values written through one store must be read back by a new store opened on the same file.
void TestSettingsKey::valuesOutliveTheStore() {
    {
        CSettingsKey key(*settings);
        QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\FileXfer"), true));
        QVERIFY(key.WriteText(QStringLiteral("DownloadPath"), "/home/ann/in/"));
        // An empty name writes the default value, here as a number.
        QVERIFY(key.WriteNumber(QString(), 42));
    }
    // The inner block has already destroyed its key, so the old store goes before the new one
    // opens the file.
    settings.reset();
    settings = std::make_unique<CSettingsStore>(databasePath());
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\FileXfer"), false));
    QCOMPARE(key.ReadText(QStringLiteral("DownloadPath")), QByteArray("/home/ann/in/"));
    QCOMPARE(key.ReadNumber(QString(), 0), 42);
}

QTEST_GUILESS_MAIN(TestSettingsKey)

#include "tst_settingskey.moc"
