#include "SettingsTestSupport.h"

#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace SettingsTestSupport;

namespace {

const SettingsRoot kRoot = SettingsRoot::CurrentUser;
const QString kTestKey = QStringLiteral("Software\\ORV\\Kiv\\Test");

enum class Ending {
    Committed,
    Abandoned,  // destroyed without commit
    StepFailed, // one key could not be made
    InnerCommittedOuterAbandoned,
    InnerAbandonedOuterCommitted,
};

// Writes three values below a fresh key path, the way a first run enters its events.
void writeEntries(CSettingsStore& store, bool withFailingStep) {
    CSettingsKey key(store);
    for (int i = 0; i < 3; ++i) {
        if (key.Open(kRoot, kTestKey + QStringLiteral("\\Event%1").arg(i), true)) {
            key.WriteText(QString(), QByteArray("label ") + QByteArray::number(i));
            key.Close();
        }
        if (withFailingStep && i == 1)
            key.Open(kRoot, kTestKey + QLatin1Char('\\') + QString(256, QLatin1Char('x')), true);
    }
}

// What a store that did not take part sees below the test key: the values, in order.
QList<QByteArray> seenBy(CSettingsStore& store) {
    QList<QByteArray> labels;
    CSettingsKey key(store);
    for (int i = 0; i < 3; ++i) {
        if (key.Open(kRoot, kTestKey + QStringLiteral("\\Event%1").arg(i), false)) {
            labels << key.ReadText(QString());
            key.Close();
        }
    }
    return labels;
}

qint64 logSize(const QString& databasePath) {
    return QFileInfo(databasePath + QStringLiteral("-wal")).size();
}

} // namespace

Q_DECLARE_METATYPE(Ending)

// Writes that belong together are kept together, and writes that change nothing cost nothing.
class TestSettingsBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void batchIsKeptWholeOrNotAtAll_data() {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("redoable");
        QTest::newRow("committed") << Ending::Committed << true << false;
        QTest::newRow("redoable, committed") << Ending::Committed << true << true;
        QTest::newRow("redoable, abandoned") << Ending::Abandoned << false << true;
        QTest::newRow("abandoned") << Ending::Abandoned << false << false;
        QTest::newRow("a step failed") << Ending::StepFailed << false << false;
        QTest::newRow("inner committed, outer abandoned")
            << Ending::InnerCommittedOuterAbandoned << false << false;
        QTest::newRow("inner abandoned, outer committed")
            << Ending::InnerAbandonedOuterCommitted << false << false;
    }

    void batchIsKeptWholeOrNotAtAll() {
        QFETCH(Ending, ending);
        QFETCH(bool, kept);
        QFETCH(bool, redoable);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("settings.db"));
        CSettingsStore writer(path);
        CSettingsStore otherCopy(path);
        QVERIFY(otherCopy.isAvailable());
        bool committed = false;
        {
            auto batch = std::make_unique<CSettingsStore::Batch>(
                writer, redoable ? CSettingsStore::Batch::Durability::Redoable
                                 : CSettingsStore::Batch::Durability::Synced);
            {
                CSettingsStore::Batch inner(writer);
                writeEntries(writer, ending == Ending::StepFailed);
                // Inside the batch the writer reads its own writes; nobody else sees them yet.
                QCOMPARE(seenBy(writer).size(), 3);
                QCOMPARE(seenBy(otherCopy), QList<QByteArray>());
                if (ending != Ending::InnerAbandonedOuterCommitted)
                    inner.commit();
            }
            QCOMPARE(seenBy(otherCopy), QList<QByteArray>());
            if (ending != Ending::Abandoned && ending != Ending::InnerCommittedOuterAbandoned)
                committed = batch->commit();
        }
        QCOMPARE(committed, kept);
        const QList<QByteArray> all = {"label 0", "label 1", "label 2"};
        QCOMPARE(seenBy(otherCopy), kept ? all : QList<QByteArray>());
        QCOMPARE(seenBy(writer), kept ? all : QList<QByteArray>());
        // Not even the keys made for the values stay behind.
        CSettingsKey key(otherCopy);
        QCOMPARE(key.Open(kRoot, kTestKey, false), kept);
        QCOMPARE(integrityCheck(path), QStringLiteral("ok"));

        // Afterwards every write is a transaction of its own again.
        CSettingsKey later(writer);
        QVERIFY(later.Open(kRoot, kTestKey, true));
        QVERIFY(later.WriteNumber(QStringLiteral("Later"), 7));
        CSettingsKey reader(otherCopy);
        QVERIFY(reader.Open(kRoot, kTestKey, false));
        QCOMPARE(reader.ReadNumber(QStringLiteral("Later"), -1), 7);
    }

    // A batch that finds the file locked by another copy fails as a whole: none of its writes
    // slips through on its own once the lock is gone.
    void batchThatCannotBeginWritesNothing() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("settings.db"));
        CSettingsStore store(path, 50);
        QVERIFY(store.isAvailable());
        QProcess locker;
        locker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        locker.start(QStringLiteral(KIV_SETTINGS_WRITER), {"lock", path, "write"});
        QVERIFY(locker.waitForReadyRead(60000));
        QCOMPARE(locker.readLine().trimmed(), QByteArray("locked"));

        CSettingsStore::Batch batch(store);
        locker.closeWriteChannel(); // the other copy lets go
        QVERIFY(locker.waitForFinished(60000));
        writeEntries(store, false);
        QVERIFY(!batch.commit());
        QCOMPARE(seenBy(store), QList<QByteArray>());
        CSettingsKey key(store);
        QVERIFY(!key.Open(kRoot, kTestKey, false));
    }

    // A new store is made without a sync per step; once it is open, its file says that it
    // reads SQLite's log, and a file whose log was lost (a power cut before the first synced
    // write) is taken for a new, empty store, never for a damaged one.
    void newStoreWithoutItsLogStartsAfresh() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("settings.db"));
        {
            CSettingsStore store(path);
            QVERIFY(store.isAvailable());
            const QByteArray header = readFile(path).left(20);
            QVERIFY(header.startsWith(QByteArray("SQLite format 3\0", 16)));
            QCOMPARE(int(header.at(18)), 2); // written in WAL mode
            QCOMPARE(int(header.at(19)), 2); // read in WAL mode

            const QString fileAlone = folder.filePath(QStringLiteral("alone/settings.db"));
            QVERIFY(QDir().mkpath(QFileInfo(fileAlone).absolutePath()));
            QVERIFY(QFile::copy(path, fileAlone));
            CSettingsStore lostLog(fileAlone);
            CSettingsKey key(lostLog);
            QVERIFY(key.Open(kRoot, kTestKey, true));
            QVERIFY(key.WriteNumber(QStringLiteral("AutoTile"), 0));
            QCOMPARE(key.ReadNumber(QStringLiteral("AutoTile"), 1), 0);
            QVERIFY(damagedFiles(QFileInfo(fileAlone).absolutePath()).isEmpty());

            // The store itself goes on as any store: every write synced and seen by others.
            CSettingsKey writer(store);
            QVERIFY(writer.Open(kRoot, kTestKey, true));
            QVERIFY(writer.WriteNumber(QStringLiteral("AutoTile"), 0));
            CSettingsStore otherCopy(path);
            CSettingsKey reader(otherCopy);
            QVERIFY(reader.Open(kRoot, kTestKey, false));
            QCOMPARE(reader.ReadNumber(QStringLiteral("AutoTile"), 1), 0);
        }
        QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    }

    void unchangedValueIsNotWrittenAgain_data() {
        QTest::addColumn<int>("firstType");
        QTest::addColumn<QByteArray>("firstData");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<int>("secondType");
        QTest::addColumn<QByteArray>("secondData");
        QTest::addColumn<bool>("written");

        const int number = CSettingsStore::kNumberType;
        const int text = CSettingsStore::kTextType;
        const QByteArray one("\x01\x00\x00\x00", 4);
        const QByteArray two("\x02\x00\x00\x00", 4);
        const QString name = QStringLiteral("TileHorizontal");
        QTest::newRow("same number") << number << one << name << number << one << false;
        QTest::newRow("same text")
            << text << QByteArray("./\0", 3) << name << text << QByteArray("./\0", 3) << false;
        QTest::newRow("same value, name in other case")
            << number << one << QStringLiteral("TILEHORIZONTAL") << number << one << false;
        QTest::newRow("other number") << number << one << name << number << two << true;
        QTest::newRow("same bytes, other type") << number << one << name << text << one << true;
        QTest::newRow("longer text")
            << text << QByteArray("a\0", 2) << name << text << QByteArray("ab\0", 3) << true;
        QTest::newRow("empty after text")
            << text << QByteArray("a\0", 2) << name << text << QByteArray() << true;
    }

    void unchangedValueIsNotWrittenAgain() {
        QFETCH(int, firstType);
        QFETCH(QByteArray, firstData);
        QFETCH(QString, secondName);
        QFETCH(int, secondType);
        QFETCH(QByteArray, secondData);
        QFETCH(bool, written);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("settings.db"));
        CSettingsStore store(path);
        const auto key = store.openKey(kRoot, kTestKey, true);
        QVERIFY(key);
        QVERIFY(store.writeValue(*key, QStringLiteral("TileHorizontal"), firstType, firstData));
        const qint64 before = logSize(path);
        QVERIFY(before > 0);

        QVERIFY(store.writeValue(*key, secondName, secondType, secondData));
        // Every commit that changes a page appends it to the log; one that changes none adds
        // nothing, and so has nothing to sync.
        QCOMPARE(logSize(path) > before, written);

        // The other copies read exactly what was written last, under the first spelling.
        CSettingsStore otherCopy(path);
        const auto seen = otherCopy.openKey(kRoot, kTestKey, false);
        QVERIFY(seen);
        const auto value = otherCopy.valueAt(*seen, 0);
        QVERIFY(value);
        QCOMPARE(value->name, QStringLiteral("TileHorizontal"));
        QCOMPARE(value->type, secondType);
        QCOMPARE(value->data, secondData);
    }
};

QTEST_GUILESS_MAIN(TestSettingsBatch)
#include "tst_settingsbatch.moc"
