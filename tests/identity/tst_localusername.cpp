/*
 * Checks how the local user name is read from and written to a settings store, and how text is
 * turned into single-byte text and back. init gives each test function a fresh settings database
 * in its own temporary folder, and cleanup destroys the store before the folder that holds its
 * file. The effectiveName rows set up the name value in one of five ways and expect
 * EffectiveUserName to return the caller's default whenever no usable text is stored. The
 * single-byte rows expect each character outside Latin-1 to become one '?', and all 255 nonzero
 * bytes to survive a round trip exactly.
 */
#include "identity/LocalUserName.h"
#include "identity/SingleByteText.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// How a row prepares the name value: NoKey writes nothing, KeyWithoutName creates the user key
// with no name in it, EmptyName and Name write text, and NameAsNumber writes a number where text
// is expected.
enum class Stored { NoKey, KeyWithoutName, EmptyName, Name, NameAsNumber };

} // namespace

// Lets Stored serve as a column type in QTest data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(Stored)

class TestLocalUserName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so nothing the code under test looks up
    // reaches the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void effectiveName_data();
    void effectiveName();
    void readingCreatesNothing();
    void storingAnEmptyNameGivesTheDefault();
    void toSingleByteText_data();
    void toSingleByteText();
    void fromSingleByteTextIsExact();

private:
    // Both are made anew by init for every test function; settings keeps its database file inside
    // folder, so settings must be destroyed first.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<CSettingsStore> settings;
};

void TestLocalUserName::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    // The database lives in the fresh temporary folder, so each test function starts from an empty
    // store.
    settings = std::make_unique<CSettingsStore>(folder->filePath(QStringLiteral("settings.db")));
    QVERIFY(settings->isAvailable());
}

void TestLocalUserName::cleanup() {
    // The store goes before its folder, because removing the folder deletes the database file the
    // store has open.
    settings.reset();
    folder.reset();
}

void TestLocalUserName::effectiveName_data() {
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QByteArray>("defaultName");
    QTest::addColumn<QByteArray>("expected");

    // Every case except the number is repeated for all three defaults, so the fallback is shown to
    // return whichever default the caller passes.
    const QList<QByteArray> defaults{kCallingUserNameDefault, kAnsweringUserNameDefault,
                                     kAnsweringMachineUserNameDefault};
    for (const QByteArray& defaultName : defaults) {
        // Row names must differ, so each one is tagged with its default, e.g. "no key" followed by
        // " / " and the default's text.
        const QByteArray tag = " / " + defaultName;
        QTest::newRow("no key" + tag) << Stored::NoKey << defaultName << defaultName;
        QTest::newRow("no value" + tag) << Stored::KeyWithoutName << defaultName << defaultName;
        QTest::newRow("empty" + tag) << Stored::EmptyName << defaultName << defaultName;
        // A stored name comes back byte for byte, including the byte above 127 and the trailing
        // blank, whatever the default is.
        QTest::newRow("name" + tag) << Stored::Name << defaultName << QByteArray("Ren\xE9 ");
    }
    // A number's four bytes read as text: 65 is "A".
    QTest::newRow("number") << Stored::NameAsNumber << QByteArray(kCallingUserNameDefault)
                            << QByteArray("A");
}

void TestLocalUserName::effectiveName() {
    QFETCH(Stored, stored);
    QFETCH(QByteArray, defaultName);
    QFETCH(QByteArray, expected);

    // Every case except NoKey opens the user key with creation allowed, so KeyWithoutName leaves
    // the key present with no name value in it.
    if (stored != Stored::NoKey) {
        CSettingsKey key(*settings);
        QVERIFY(key.Open(SettingsRoot::CurrentUser, kUserKey, true));
        if (stored == Stored::EmptyName) {
            QVERIFY(key.WriteText(kValueLocalUserName, QByteArray()));
        } else if (stored == Stored::Name) {
            QVERIFY(key.WriteText(kValueLocalUserName, "Ren\xE9 "));
        } else if (stored == Stored::NameAsNumber) {
            QVERIFY(key.WriteNumber(kValueLocalUserName, 65));
        }
    }
    // The expected bytes show which one won: the stored value or the default passed here.
    QCOMPARE(EffectiveUserName(*settings, defaultName), expected);
}

void TestLocalUserName::readingCreatesNothing() {
    // With an empty store, the answering default is returned unchanged.
    QCOMPARE(EffectiveUserName(*settings, kAnsweringUserNameDefault), QByteArray("Kiv Server"));
    // Nothing is stored, so StoredUserName gives an empty array rather than a default.
    QVERIFY(StoredUserName(*settings).isEmpty());
    CSettingsKey key(*settings);
    // Opening without creation fails, which shows that the reads above did not create the user key
    // as a side effect.
    QVERIFY(!key.Open(SettingsRoot::CurrentUser, kUserKey, false));
}

void TestLocalUserName::storingAnEmptyNameGivesTheDefault() {
    QVERIFY(StoreUserName(*settings, "Ann"));
    QCOMPARE(EffectiveUserName(*settings, kCallingUserNameDefault), QByteArray("Ann"));
    // Storing an empty name succeeds and writes an empty value rather than removing it: the key
    // still opens and ReadText gives the empty array, not its "absent" fallback, while
    // EffectiveUserName treats it as no name.
    QVERIFY(StoreUserName(*settings, QByteArray()));
    QCOMPARE(EffectiveUserName(*settings, kCallingUserNameDefault), QByteArray("Kiv Client"));
    CSettingsKey key(*settings);
    QVERIFY(key.Open(SettingsRoot::CurrentUser, kUserKey, false));
    QCOMPARE(key.ReadText(kValueLocalUserName, "absent"), QByteArray());
}

void TestLocalUserName::toSingleByteText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ascii") << QStringLiteral("10.0.0.1") << QByteArray("10.0.0.1");
    QTest::newRow("latin-1") << QStringLiteral("café ÿ") << QByteArray("caf\xE9 \xFF");
    // Each character outside the single-byte range becomes one '?', so "€5 Ψ" gives exactly four
    // bytes.
    QTest::newRow("outside") << QStringLiteral("€5 Ψ") << QByteArray("?5 ?");
    // A character above U+FFFF takes two UTF-16 units but still gives a single '?'.
    QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    QTest::newRow("line breaks kept") << QStringLiteral("a\r\nb\nc") << QByteArray("a\r\nb\nc");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestLocalUserName::toSingleByteText() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToSingleByteText(text), bytes);
    // IsSingleByteText must be true exactly when the result has no '?'; this check holds only
    // because no row's source text contains a literal '?'.
    QCOMPARE(IsSingleByteText(text), !bytes.contains('?'));
}

void TestLocalUserName::fromSingleByteTextIsExact() {
    QByteArray every;
    // Starts at 1, so the zero byte is kept out of the array; the other 255 byte values are all
    // covered.
    for (int byte = 1; byte < 256; ++byte) {
        every.append(char(byte));
    }
    const QString text = FromSingleByteText(every);
    QCOMPARE(text.size(), every.size());
    for (int i = 0; i < text.size(); ++i) {
        // Byte n must become code unit n, e.g. byte 0xE9 becomes U+00E9, so every byte is read as
        // the character with that number.
        QCOMPARE(text.at(i).unicode(), char16_t(i + 1));
    }
    // Converting back must give the same 255 bytes, which means no value from 1 to 255 is turned
    // into '?'.
    QCOMPARE(ToSingleByteText(text), every);
}

QTEST_GUILESS_MAIN(TestLocalUserName)
#include "tst_localusername.moc"
