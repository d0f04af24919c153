/*
 * Tests CAddressBook against a real CSettingsStore file kept in a fresh temporary folder for each
 * test function and data row. Entries are planted either through CAddressBook::Add or directly
 * through CSettingsKey, so the tests can check how the book reads values it did not write itself.
 * listed() reads the book back through a new CAddressBook each time, so every check sees only what
 * reached the store. The tests pin down the listing filter and its order, the order of Add's
 * checks, case-insensitive matching in Add, Remove and Lookup, and that Lookup and failed Adds
 * leave no keys behind.
 */
#include "net/CAddressBook.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// QTest data columns can only hold registered meta types, so both result enums are declared here
// for use in add_data and lookup_data.
Q_DECLARE_METATYPE(CAddressBook::AddResult)
Q_DECLARE_METATYPE(CAddressBook::LookupResult)

namespace {

const SettingsRoot kRoot = SettingsRoot::CurrentUser;

using Pairs = QList<QPair<QByteArray, QByteArray>>;

} // namespace

class TestAddressBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so nothing here touches the user's real
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void listsOnlyEntriesWithTextAddress();
    void listingCreatesTheBookKey();
    void add_data();
    void add();
    void addWritesTheAddressAsTyped();
    void addThatCannotBeStoredLeavesNothing();
    void removeDeletesTheWholeEntry();
    void lookup_data();
    void lookup();

private:
    void writeEntry(const QString& nickname, const QString& valueName, const QByteArray& text);
    Pairs listed();

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<CSettingsStore> settings;
};

// Runs before each test function and each data row, so every case starts from an empty store; add
// and lookup rely on this when they add Carol first and expect Added.
void TestAddressBook::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    settings = std::make_unique<CSettingsStore>(folder->filePath(QStringLiteral("settings.db")));
    QVERIFY(settings->isAvailable());
}

// The store is released before the folder that holds its database file is removed.
void TestAddressBook::cleanup() {
    settings.reset();
    folder.reset();
}

// An entry as another program (or a hand edit) could have written it.
void TestAddressBook::writeEntry(const QString& nickname, const QString& valueName,
                                 const QByteArray& text) {
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, addressBookEntryKey(nickname), true));
    // A null valueName leaves the entry key that Open created without any value, which is how
    // entries without an address are planted.
    if (!valueName.isNull()) {
        QVERIFY(key.WriteText(valueName, text));
    }
}

Pairs TestAddressBook::listed() {
    Pairs pairs;
    // A new CAddressBook on each call means the result reflects only the store, never state held
    // in a book object.
    const QList<CAddressBook::Entry> entries = CAddressBook(*settings).Entries();
    for (const CAddressBook::Entry& entry : entries) {
        pairs.append({entry.nickname, entry.address});
    }
    return pairs;
}

void TestAddressBook::listsOnlyEntriesWithTextAddress() {
    writeEntry(QStringLiteral("bob"), kValueIPAddress, "10.0.0.2");
    writeEntry(QStringLiteral("Alice"), kValueIPAddress, "alice.example.org");
    writeEntry(QStringLiteral("NoAddress"), QString(), QByteArray());
    writeEntry(QStringLiteral("OtherValue"), QStringLiteral("Comment"), "x");
    // The value name must be spelled exactly "IPAddress".
    writeEntry(QStringLiteral("Lowercase"), QStringLiteral("ipaddress"), "10.0.0.3");
    writeEntry(QStringLiteral("Comma,Name"), kValueIPAddress, "10.0.0.4");
    {
        CSettingsKey key(*settings);
        QVERIFY(key.Open(kRoot, addressBookEntryKey(QStringLiteral("Number")), true));
        QVERIFY(key.WriteNumber(kValueIPAddress, 42));
    }
    // A name Kiv's single-byte text cannot hold is left out rather than misnamed.
    writeEntry(QStringLiteral("Ψ"), kValueIPAddress, "10.0.0.5");
    writeEntry(QStringLiteral("Zoë"), kValueIPAddress, "10.0.0.6");

    // Only text values named exactly kValueIPAddress are kept: NoAddress has no value, OtherValue
    // has another value name, Lowercase has the wrong case, Number holds a number rather than
    // text, and the Ψ name is dropped. The order ignores case (Alice, bob, Comma,Name, then Zoë in
    // the single-byte form written here).
    const Pairs expected{{"Alice", "alice.example.org"},
                         {"bob", "10.0.0.2"},
                         {"Comma,Name", "10.0.0.4"},
                         {"Zo\xEB", "10.0.0.6"}};
    QCOMPARE(listed(), expected);
    // EntryText joins the nickname and address with a comma and a space, and leaves a comma inside
    // the nickname as it is.
    QCOMPARE(CAddressBook::EntryText("Comma,Name", "10.0.0.4"), QByteArray("Comma,Name, 10.0.0.4"));
}

void TestAddressBook::listingCreatesTheBookKey() {
    // Even an empty listing leaves the book key behind, which the Open without creation then
    // proves.
    QVERIFY(listed().isEmpty());
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, kAddressBookKey, false));
}

void TestAddressBook::add_data() {
    QTest::addColumn<QByteArray>("nickname");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<CAddressBook::AddResult>("result");
    QTest::addColumn<Pairs>("entries");

    using R = CAddressBook::AddResult;
    // Every row runs after Carol has been added, so before is the book that a refused Add must
    // leave unchanged.
    const Pairs before{{"Carol", "10.0.0.9"}};
    QTest::newRow("new") << QByteArray("Dave") << QByteArray("10.0.0.1") << R::Added
                         << Pairs{{"Carol", "10.0.0.9"}, {"Dave", "10.0.0.1"}};
    // Blanks are stored as typed, and a leading space sorts ahead of letters, so " Eve " lists
    // before Carol.
    QTest::newRow("blanks kept") << QByteArray(" Eve ") << QByteArray(" host ") << R::Added
                                 << Pairs{{" Eve ", " host "}, {"Carol", "10.0.0.9"}};
    QTest::newRow("existing") << QByteArray("Carol") << QByteArray("10.0.0.2") << R::NicknameExists
                              << before;
    // Duplicate nicknames are matched while ignoring letter case.
    QTest::newRow("existing other case")
        << QByteArray("CAROL") << QByteArray("10.0.0.2") << R::NicknameExists << before;
    QTest::newRow("comma in nickname")
        << QByteArray("Da,ve") << QByteArray("10.0.0.1") << R::ContainsComma << before;
    QTest::newRow("comma in address")
        << QByteArray("Dave") << QByteArray("10.0.0.1,") << R::ContainsComma << before;
    // The comma check comes first, even for an empty nickname.
    QTest::newRow("comma and empty")
        << QByteArray() << QByteArray("a,b") << R::ContainsComma << before;
    QTest::newRow("empty nickname")
        << QByteArray() << QByteArray("10.0.0.1") << R::MissingValue << before;
    QTest::newRow("empty address")
        << QByteArray("Dave") << QByteArray() << R::MissingValue << before;
    // A backslash is refused only in the nickname; the next row shows that a backslash in the
    // address is stored.
    QTest::newRow("backslash") << QByteArray("Da\\ve") << QByteArray("10.0.0.1")
                               << R::ContainsBackslash << before;
    QTest::newRow("backslash in address is kept")
        << QByteArray("Dave") << QByteArray("\\\\host") << R::Added
        << Pairs{{"Carol", "10.0.0.9"}, {"Dave", "\\\\host"}};
}

void TestAddressBook::add() {
    QFETCH(QByteArray, nickname);
    QFETCH(QByteArray, address);
    QFETCH(CAddressBook::AddResult, result);
    QFETCH(Pairs, entries);

    CAddressBook book(*settings);
    // The first Add must succeed, so that each row's result is measured against a known book.
    QCOMPARE(book.Add("Carol", "10.0.0.9"), CAddressBook::AddResult::Added);
    QCOMPARE(book.Add(nickname, address), result);
    QCOMPARE(listed(), entries);
}

void TestAddressBook::addWritesTheAddressAsTyped() {
    CAddressBook book(*settings);
    // Add does not check the address format. The nickname, given as single-byte text, is found
    // under the key opened below with its QString spelling.
    QCOMPARE(book.Add("Caf\xE9", "not an address at all"), CAddressBook::AddResult::Added);
    CSettingsKey key(*settings);
    QVERIFY(key.Open(kRoot, addressBookEntryKey(QStringLiteral("Café")), false));
    QCOMPARE(key.ReadText(kValueIPAddress), QByteArray("not an address at all"));
}

void TestAddressBook::addThatCannotBeStoredLeavesNothing() {
    CAddressBook book(*settings);
    // One byte past the store's limit for key names, so the store refuses the entry and Add
    // reports NotStored instead of a validation result.
    const QByteArray tooLong(CSettingsStore::kMaxKeyNameLength + 1, 'n');
    QCOMPARE(book.Add(tooLong, "10.0.0.1"), CAddressBook::AddResult::NotStored);
    QVERIFY(listed().isEmpty());
    QByteArray address;
    // The failed Add must not leave a partial key that a later lookup could find.
    QCOMPARE(book.Lookup(tooLong, address), CAddressBook::LookupResult::NotFound);
}

void TestAddressBook::removeDeletesTheWholeEntry() {
    CAddressBook book(*settings);
    QCOMPARE(book.Add("Carol", "10.0.0.9"), CAddressBook::AddResult::Added);
    QCOMPARE(book.Add("Dave", "10.0.0.1"), CAddressBook::AddResult::Added);
    // Planted as a subkey under Carol, to show that Remove deletes everything below the entry.
    writeEntry(QStringLiteral("Carol\\Nested"), kValueIPAddress, "10.0.0.8");

    // Remove matches the nickname while ignoring case, as Add and Lookup do.
    QVERIFY(book.Remove("carol"));
    QCOMPARE(listed(), (Pairs{{"Dave", "10.0.0.1"}}));
    CSettingsKey key(*settings);
    QVERIFY(!key.Open(kRoot, addressBookEntryKey(QStringLiteral("Carol\\Nested")), false));
    // A second removal finds nothing and returns false.
    QVERIFY(!book.Remove("Carol"));
    // An empty nickname never names the book itself.
    QVERIFY(!book.Remove(QByteArray()));
    QCOMPARE(listed(), (Pairs{{"Dave", "10.0.0.1"}}));
}

void TestAddressBook::lookup_data() {
    QTest::addColumn<QByteArray>("nickname");
    QTest::addColumn<CAddressBook::LookupResult>("result");
    QTest::addColumn<QByteArray>("address");

    using R = CAddressBook::LookupResult;
    QTest::newRow("found") << QByteArray("Carol") << R::Found << QByteArray("10.0.0.9");
    QTest::newRow("other case") << QByteArray("cArOl") << R::Found << QByteArray("10.0.0.9");
    QTest::newRow("missing") << QByteArray("Nobody") << R::NotFound << QByteArray();
    QTest::newRow("key without address") << QByteArray("Empty") << R::NoAddress << QByteArray();
    QTest::newRow("empty address") << QByteArray("Blank") << R::NoAddress << QByteArray();
    // Looked up with any letter case, unlike the listing.
    QTest::newRow("value name case") << QByteArray("Lower") << R::Found << QByteArray("10.1.1.1");
    QTest::newRow("empty nickname") << QByteArray() << R::NotFound << QByteArray();
}

void TestAddressBook::lookup() {
    QFETCH(QByteArray, nickname);
    QFETCH(CAddressBook::LookupResult, result);
    QFETCH(QByteArray, address);

    CAddressBook book(*settings);
    QCOMPARE(book.Add("Carol", "10.0.0.9"), CAddressBook::AddResult::Added);
    writeEntry(QStringLiteral("Empty"), QString(), QByteArray());
    writeEntry(QStringLiteral("Blank"), kValueIPAddress, QByteArray());
    writeEntry(QStringLiteral("Lower"), QStringLiteral("ipaddress"), "10.1.1.1");

    // Starting from a non-empty value shows that Lookup sets the output on every result, and
    // leaves it empty on each result other than Found.
    QByteArray found = "stale";
    QCOMPARE(book.Lookup(nickname, found), result);
    QCOMPARE(found, address);
    if (result == CAddressBook::LookupResult::NotFound) {
        // A lookup creates nothing.
        CSettingsKey key(*settings);
        // fromLatin1 turns the byte nickname into the key name that addressBookEntryKey expects,
        // so this Open targets the entry that a lookup would have created.
        QVERIFY(!key.Open(kRoot, addressBookEntryKey(QString::fromLatin1(nickname)), false));
    }
}

QTEST_GUILESS_MAIN(TestAddressBook)
#include "tst_addressbook.moc"
