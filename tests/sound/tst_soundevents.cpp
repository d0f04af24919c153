/*
 * Tests CSoundEvents against a settings store kept in a new temporary folder for each test
 * function. First-run setup enters every event under the scheme and label keys with no sound file,
 * and a later run leaves the user's edits and deletions as they are. Forgetting all settings
 * removes those keys, so the next setup starts over. Playing an event reads the default value of
 * its ".current" key and hands it to a recording player. init builds the folder, store and events
 * object in that order, and cleanup frees them in reverse.
 */
#include "SoundRecorder.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/ForgetAllSettings.h"
#include "sound/CSoundPlayer.h"
#include "sound/SoundEvents.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Every key these tests read or write lives under the current user's root.
const SettingsRoot kRoot = SettingsRoot::CurrentUser;
// Each event is a subkey of this key; its default value is the label, and its ".current" subkey
// holds the assigned sound file.
const QString kScheme = QStringLiteral("AppEvents\\Schemes\\Apps\\Kiv");
// A second copy of the labels, one subkey per event, that the tests check beside the scheme's.
const QString kLabels = QStringLiteral("AppEvents\\EventLabels");

// The events with their labels as the user sees them, in the order first run enters them.
const QList<QPair<QString, QByteArray>> kExpectedEvents = {
    {QStringLiteral("ConnectSuccess"), "Connection Successful"},
    {QStringLiteral("ConnectFailed"), "Connection Failed"},
    {QStringLiteral("ConnectionRefused"), "Connection Refused"},
    {QStringLiteral("IncomingCall"), "Incoming Call"},
    {QStringLiteral("ConnectionClosed"), "Connection Closed"},
    {QStringLiteral("IncomingFile"), "Incoming File"},
    {QStringLiteral("TransferComplete"), "Transfer Complete"},
    {QStringLiteral("TransferFailed"), "Transfer Failed"},
    {QStringLiteral("StillThere"), "Are You Still There?"},
};

} // namespace

// The player is a member that outlives each test, so init clears what it recorded before.
class TestSoundEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void eventTable();
    void firstRunEntersEveryEventWithoutSounds();
    void laterRunsChangeNothing();
    void forgetAllMakesTheNextRunStartOver();
    void playEventSound_data();
    void playEventSound();

private:
    // Reports through `exists` whether the key at `path` opened, and returns its default value.
    // "<absent>" is passed to ReadText as the fallback.
    QByteArray defaultText(const QString& path, bool* exists = nullptr);
    void assign(const QString& event, const QByteArray& path);
    void checkFreshSetUp();

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<CSettingsStore> store;
    RecordingPlayer player;
    std::unique_ptr<CSoundEvents> events;
};

void TestSoundEvents::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    store = std::make_unique<CSettingsStore>(folder->filePath(QStringLiteral("settings.db")));
    player.played.clear();
    events = std::make_unique<CSoundEvents>(*store, player);
}

void TestSoundEvents::cleanup() {
    events.reset();
    store.reset();
    folder.reset();
}

QByteArray TestSoundEvents::defaultText(const QString& path, bool* exists) {
    // Opened without creating, so reading a key never makes it exist, and callers can test for
    // absence.
    CSettingsKey key(*store);
    const bool opened = key.Open(kRoot, path, false);
    if (exists) {
        *exists = opened;
    }
    return key.ReadText(QString(), "<absent>");
}

// Does what choosing a sound does: it creates the event's ".current" key and writes the path as
// its default value.
void TestSoundEvents::assign(const QString& event, const QByteArray& path) {
    CSettingsKey key(*store);
    QVERIFY(
        key.Open(kRoot, kScheme + QLatin1Char('\\') + event + QStringLiteral("\\.current"), true));
    QVERIFY(key.WriteText(QString(), path));
}

void TestSoundEvents::eventTable() {
    const auto& table = SoundEventTable();
    // The table must match kExpectedEvents in both count and order, not just in content.
    QCOMPARE(int(table.size()), int(kExpectedEvents.size()));
    for (int i = 0; i < int(table.size()); ++i) {
        QCOMPARE(table[i].event, kExpectedEvents[i].first);
        QCOMPARE(table[i].label, kExpectedEvents[i].second);
    }
}

// Checks the state first-run setup leaves. The scheme key has one subkey per event and no value of
// its own. Each event's label is the default value in both places. No ".current" key exists.
void TestSoundEvents::checkFreshSetUp() {
    QStringList schemeEvents;
    {
        CSettingsKey scheme(*store);
        QVERIFY(scheme.Open(kRoot, kScheme, false));
        QString name;
        for (int index = 0; scheme.EnumerateSubkey(index, name); ++index) {
            schemeEvents << name;
        }
        QByteArray text;
        qint32 number = 0;
        int type = 0;
        // Failing at index 0 means the scheme key holds no values at all.
        QVERIFY(!scheme.EnumerateValue(0, name, text, number, type)); // its own value unset
    }
    QStringList expectedNames;
    for (const auto& [event, label] : kExpectedEvents) {
        expectedNames << event;
        QCOMPARE(defaultText(kScheme + QLatin1Char('\\') + event), label);
        QCOMPARE(defaultText(kLabels + QLatin1Char('\\') + event), label);
        // Starts true, so only a failed open turns it false.
        bool soundAssigned = true;
        defaultText(kScheme + QLatin1Char('\\') + event + QStringLiteral("\\.current"),
                    &soundAssigned);
        QVERIFY(!soundAssigned);
    }
    // Subkeys are expected to enumerate in case-insensitive name order, so the expected names are
    // sorted the same way before comparing.
    expectedNames.sort(Qt::CaseInsensitive);
    QCOMPARE(schemeEvents, expectedNames);
}

void TestSoundEvents::firstRunEntersEveryEventWithoutSounds() {
    events->SetUpFirstRun();
    checkFreshSetUp();
    // With no ".current" keys, playing every event must never reach the player.
    for (const auto& entry : SoundEventTable()) {
        events->PlayEventSound(entry.event);
    }
    QCOMPARE(player.played, QStringList());
}

// A second SetUpFirstRun must keep an edited label and must not bring back either deleted key.
void TestSoundEvents::laterRunsChangeNothing() {
    events->SetUpFirstRun();
    {
        CSettingsKey key(*store);
        QVERIFY(key.Open(kRoot, kLabels + QStringLiteral("\\IncomingCall"), false));
        QVERIFY(key.WriteText(QString(), "Someone Calls"));
        QVERIFY(key.Close());
        QVERIFY(key.DeleteKey(kRoot, kLabels + QStringLiteral("\\StillThere")));
        QVERIFY(key.DeleteKey(kRoot, kScheme + QStringLiteral("\\TransferFailed")));
    }
    events->SetUpFirstRun();
    QCOMPARE(defaultText(kLabels + QStringLiteral("\\IncomingCall")), QByteArray("Someone Calls"));
    bool exists = true;
    defaultText(kLabels + QStringLiteral("\\StillThere"), &exists);
    QVERIFY(!exists);
    defaultText(kScheme + QStringLiteral("\\TransferFailed"), &exists);
    QVERIFY(!exists);
}

void TestSoundEvents::forgetAllMakesTheNextRunStartOver() {
    events->SetUpFirstRun();
    assign(SoundEvent::IncomingCall, "/usr/share/sounds/ring.wav");
    events->PlayEventSound(SoundEvent::IncomingCall);
    QCOMPARE(player.played, QStringList({"/usr/share/sounds/ring.wav"}));

    ForgetAllSettings(*store);
    for (const auto& [event, label] : kExpectedEvents) {
        bool exists = true;
        defaultText(kLabels + QLatin1Char('\\') + event, &exists);
        QVERIFY2(!exists, qPrintable(event));
    }
    bool schemeExists = true;
    defaultText(kScheme, &schemeExists);
    QVERIFY(!schemeExists);

    events->SetUpFirstRun();
    checkFreshSetUp();
    player.played.clear();
    events->PlayEventSound(SoundEvent::IncomingCall);
    QCOMPARE(player.played, QStringList());
}

// Whether the player is called depends on whether a ".current" key exists. With no key it is not
// called. With a key but no value, or an empty value, it is called with an empty path. The lookup
// ignores the case of the event name and never uses another event's file.
void TestSoundEvents::playEventSound_data() {
    QTest::addColumn<bool>("assigned");         // a ".current" key exists for IncomingCall
    QTest::addColumn<bool>("valueWritten");     // and holds a default value
    QTest::addColumn<QByteArray>("storedPath"); // local 8-bit bytes
    QTest::addColumn<QString>("playedEvent");
    QTest::addColumn<QStringList>("expected");

    const QString call = SoundEvent::IncomingCall;
    QTest::newRow("nothing assigned") << false << false << QByteArray() << call << QStringList();
    QTest::newRow("assigned file") << true << true << QByteArray("/home/ann/ring.wav") << call
                                   << QStringList({"/home/ann/ring.wav"});
    // The expected path is the stored bytes read as UTF-8, so this row expects UTF-8 as the local
    // 8-bit encoding.
    QTest::newRow("non-ASCII file name")
        << true << true << QByteArray("/home/ann/t\xc3\xa9l\xc3\xa9phone.wav") << call
        << QStringList({QStringLiteral("/home/ann/t\u00e9l\u00e9phone.wav")});
    // An empty assignment still reaches the player, which makes it silence.
    QTest::newRow("empty assignment")
        << true << true << QByteArray("") << call << QStringList({QString()});
    QTest::newRow("key without value")
        << true << false << QByteArray() << call << QStringList({QString()});
    QTest::newRow("another event's file") << true << true << QByteArray("/home/ann/ring.wav")
                                          << SoundEvent::ConnectSuccess << QStringList();
    QTest::newRow("event name in other case")
        << true << true << QByteArray("/a.wav") << QStringLiteral("INCOMINGCALL")
        << QStringList({"/a.wav"});
}

void TestSoundEvents::playEventSound() {
    QFETCH(bool, assigned);
    QFETCH(bool, valueWritten);
    QFETCH(QByteArray, storedPath);
    QFETCH(QString, playedEvent);
    QFETCH(QStringList, expected);

    // Setup runs first, so the IncomingCall key already exists and the rows only add ".current"
    // under it.
    events->SetUpFirstRun();
    if (assigned) {
        CSettingsKey key(*store);
        // Opening with create set makes the key even when nothing is written, which gives the "key
        // without value" row.
        QVERIFY(key.Open(kRoot, kScheme + QStringLiteral("\\IncomingCall\\.current"), true));
        if (valueWritten) {
            QVERIFY(key.WriteText(QString(), storedPath));
        }
    }
    events->PlayEventSound(playedEvent);
    QCOMPARE(player.played, expected);
}

QTEST_GUILESS_MAIN(TestSoundEvents)

#include "tst_soundevents.moc"
