/*
 * Runs the settings writer helper as child processes and checks the shared store after they race,
 * are killed mid-write or hold its lock. The test and each child talk in lines: the child prints
 * "ready" and waits for "go", reports each finished write with "wrote ...", and ends with "done".
 * In batch mode it prints "written", waits for "commit" and then prints "committed". In lock mode
 * it prints "locked" and holds the lock until its input closes. readLinesUntil collects these
 * lines against a deadline, and every test then reopens the file in this process to check
 * integrity and contents.
 */
#include "SettingsTestSupport.h"

#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace SettingsTestSupport;

namespace {

const SettingsRoot kRoot = SettingsRoot::CurrentUser;
const QString kTestKey = QStringLiteral("Software\\ORV\\Kiv\\Test");
// Each readLinesUntil call builds a new default deadline, so every wait gets the full 60 seconds.
constexpr int kDeadlineMs = 60000;

// Collects the child's complete output lines until `enough` holds for them. False when the
// child ends or the deadline passes first.
bool readLinesUntil(QProcess& child, QStringList& lines,
                    const std::function<bool(const QStringList&)>& enough,
                    QDeadlineTimer deadline = QDeadlineTimer(kDeadlineMs)) {
    // Each pass drains the complete lines, tests the condition, and only then gives up if the
    // child has ended or time is out. Lines that arrived just before the child exited still count.
    for (;;) {
        while (child.canReadLine()) {
            lines << QString::fromUtf8(child.readLine()).trimmed();
        }
        if (enough(lines)) {
            return true;
        }
        if (child.state() == QProcess::NotRunning || deadline.hasExpired()) {
            return false;
        }
        // Waits only as long as the deadline has left. Any new data, or the timeout, leads back to
        // the check.
        child.waitForReadyRead(int(deadline.remainingTime()));
    }
}

// Counts the "wrote " lines, one per write that the child reported finished.
int writtenCount(const QStringList& lines) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [](const QString& line) { return line.startsWith("wrote "); }));
}

// The child's errors go straight to the test's own error output, so its standard output carries
// only the protocol lines.
std::unique_ptr<QProcess> startHelper(const QStringList& arguments) {
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QStringLiteral(KIV_SETTINGS_WRITER), arguments);
    return child;
}

} // namespace

class TestSettingsProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void twoCopiesWriteAtOnce();
    void killedWriterKeepsEveryCompletedWrite_data();
    void killedWriterKeepsEveryCompletedWrite();
    void killedInsideABatch_data();
    void killedInsideABatch();
    void lockedFileIsNotMovedAside_data();
    void lockedFileIsNotMovedAside();
    void anotherCopyLeavesTheFirstRunsLogAlone();
};

// A first run makes its store; another copy then opens it, writes and ends. The first copy's
// log must still be its own: its later writes reach the file.
void TestSettingsProcesses::anotherCopyLeavesTheFirstRunsLogAlone() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.db"));
    CSettingsStore store(path);
    CSettingsKey key(store);
    QVERIFY(key.Open(kRoot, kTestKey, true));
    QVERIFY(key.WriteNumber(QStringLiteral("before"), 1));

    // The helper writes the values c0, c1 and c2 into the same file while this store still has it
    // open.
    auto other = startHelper({"write", path, "c", "3"});
    QStringList lines;
    QVERIFY(
        readLinesUntil(*other, lines, [](const QStringList& l) { return l.contains("ready"); }));
    // "go" starts the writes, and closing the input lets the helper end.
    other->write("go\n");
    other->closeWriteChannel();
    QVERIFY(other->waitForFinished(kDeadlineMs));
    QCOMPARE(other->exitCode(), 0);
    // The helper must leave the log file in place, because this process is still using it.
    QVERIFY2(QFile::exists(path + QStringLiteral("-wal")), "the other copy deleted the log");

    // This write must reach the file: the separate query counts before, after and c0 to c2, which
    // makes 5.
    QVERIFY(key.WriteNumber(QStringLiteral("after"), 2));
    QCOMPARE(querySingle(path, QStringLiteral("SELECT count(*) FROM key_values WHERE name "
                                              "IN ('before', 'after', 'c0', 'c1', 'c2')")),
             QStringLiteral("5"));
}

// Two helpers each write 300 numbers under their own prefix at the same time, into a file that
// neither has created yet.
void TestSettingsProcesses::twoCopiesWriteAtOnce() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.db"));
    const int count = 300;
    // Both start on a file that does not exist yet, so they also race to create it.
    auto first = startHelper({"write", path, "a", QString::number(count)});
    auto second = startHelper({"write", path, "b", QString::number(count)});
    QStringList firstLines;
    QStringList secondLines;
    const auto ready = [](const QStringList& lines) { return lines.contains("ready"); };
    // Both copies must be ready before either gets "go", so that their writes overlap.
    QVERIFY(readLinesUntil(*first, firstLines, ready));
    QVERIFY(readLinesUntil(*second, secondLines, ready));
    first->write("go\n");
    second->write("go\n");

    const auto done = [](const QStringList& lines) { return lines.contains("done"); };
    // On failure the child's lines are printed, to show how far it got.
    QVERIFY2(readLinesUntil(*first, firstLines, done), qPrintable(firstLines.join(' ')));
    QVERIFY2(readLinesUntil(*second, secondLines, done), qPrintable(secondLines.join(' ')));
    QVERIFY(first->waitForFinished(kDeadlineMs));
    QVERIFY(second->waitForFinished(kDeadlineMs));
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(second->exitCode(), 0);

    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    QVERIFY(damagedFiles(folder.path()).isEmpty());
    CSettingsStore store(path);
    CSettingsKey key(store);
    QVERIFY(key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv"), false));
    QString name;
    QVERIFY(key.EnumerateSubkey(0, name));
    QCOMPARE(name, QStringLiteral("Test")); // created once, though both created it
    QVERIFY(!key.EnumerateSubkey(1, name));
    QVERIFY(key.Close());
    QVERIFY(key.Open(kRoot, kTestKey, false));
    // Every value from both copies is present, with value i stored under the name ending in i.
    for (int i = 0; i < count; ++i) {
        QCOMPARE(key.ReadNumber(QStringLiteral("a%1").arg(i), -1), i);
        QCOMPARE(key.ReadNumber(QStringLiteral("b%1").arg(i), -1), i);
    }
}

void TestSettingsProcesses::killedWriterKeepsEveryCompletedWrite_data() {
    QTest::addColumn<int>("killAfter"); // completed writes the child reported
    // With 0 the condition holds as soon as "ready" is in the lines, so the kill follows "go" at
    // once.
    QTest::newRow("while opening") << 0;
    QTest::newRow("after the first write") << 1;
    QTest::newRow("mid-run") << 40;
    QTest::newRow("later") << 150;
}

void TestSettingsProcesses::killedWriterKeepsEveryCompletedWrite() {
    QFETCH(int, killAfter);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.db"));
    // A million writes keep the child busy until it is killed.
    auto child = startHelper({"write", path, "w", "1000000"});
    QStringList lines;
    QVERIFY(readLinesUntil(*child, lines, [](auto& seen) { return seen.contains("ready"); }));
    child->write("go\n");
    // "go" must have reached the child before the count starts, so a kill after 0 writes still
    // finds it past the wait.
    QVERIFY(child->waitForBytesWritten(kDeadlineMs));
    QVERIFY(readLinesUntil(*child, lines, [killAfter](const QStringList& seen) {
        return writtenCount(seen) >= killAfter;
    }));
    child->kill(); // SIGKILL: no chance to finish anything
    QVERIFY(child->waitForFinished(kDeadlineMs));
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    // The child has ended, so this call only drains the lines already in the pipe and returns
    // false.
    readLinesUntil(*child, lines, [](auto&) { return false; }); // what was already on its way
    const int reported = writtenCount(lines);
    // The child kept writing between the check and the kill, so it may have reported more than
    // killAfter.
    QVERIFY(reported >= killAfter);

    CSettingsStore store(path);
    QVERIFY(store.isAvailable());
    QVERIFY(damagedFiles(folder.path()).isEmpty());
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    CSettingsKey key(store);
    // With no reported write, the test key may not exist yet.
    if (reported > 0) {
        QVERIFY(key.Open(kRoot, kTestKey, false));
    }
    for (int i = 0; i < reported; ++i) {
        QCOMPARE(key.ReadNumber(QStringLiteral("w%1").arg(i), -1), i);
    }
    // At most the one write in progress when it died may have landed besides.
    const int stored = querySingle(path, QStringLiteral("SELECT count(*) FROM key_values")).toInt();
    // One extra row means a write was stored but the child died before printing its line.
    QVERIFY2(stored == reported || stored == reported + 1,
             qPrintable(QStringLiteral("%1 stored, %2 reported").arg(stored).arg(reported)));
    QVERIFY(key.Close());
    QVERIFY(key.Open(kRoot, kTestKey, true));
    // The store still accepts writes after the crash.
    QVERIFY(key.WriteNumber(QStringLiteral("afterwards"), 1));
}

void TestSettingsProcesses::killedInsideABatch_data() {
    QTest::addColumn<bool>("committed"); // the child had reported its commit when it was killed
    QTest::addColumn<bool>("redoable");  // the commit did not wait for the disk
    QTest::newRow("before the commit: nothing of the batch") << false << false;
    QTest::newRow("after the commit: all of it") << true << false;
    QTest::newRow("redoable, before the commit: nothing") << false << true;
    QTest::newRow("redoable, after the commit: all of it") << true << true;
}

void TestSettingsProcesses::killedInsideABatch() {
    QFETCH(bool, committed);
    QFETCH(bool, redoable);
    constexpr int kCount = 200;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.db"));
    // The optional "redoable" argument makes the child's batch use the durability whose commit
    // does not wait for the disk.
    QStringList arguments{"batch", path, "b", QString::number(kCount)};
    if (redoable)
        arguments << QStringLiteral("redoable");
    auto child = startHelper(arguments);
    QStringList lines;
    // The child has written all 200 values inside its batch and not yet committed them.
    QVERIFY(readLinesUntil(*child, lines, [](auto& seen) { return seen.contains("written"); }));
    QCOMPARE(writtenCount(lines), kCount);
    if (committed) {
        // The kill comes only after the child confirms its commit.
        child->write("commit\n");
        QVERIFY(child->waitForBytesWritten(kDeadlineMs));
        QVERIFY(
            readLinesUntil(*child, lines, [](auto& seen) { return seen.contains("committed"); }));
    }
    child->kill();
    QVERIFY(child->waitForFinished(kDeadlineMs));
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);

    CSettingsStore store(path);
    QVERIFY(store.isAvailable());
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    CSettingsKey key(store);
    QCOMPARE(key.Open(kRoot, kTestKey, false), committed); // the key came with the batch
    const int stored = querySingle(path, QStringLiteral("SELECT count(*) FROM key_values")).toInt();
    // A killed batch leaves either every value or none; killing only the process must not lose a
    // commit it reported, in either durability.
    QCOMPARE(stored, committed ? kCount : 0);
    for (int i = 0; committed && i < kCount; ++i) {
        QCOMPARE(key.ReadNumber(QStringLiteral("b%1").arg(i), -1), i);
    }
}

// "exclusive" also blocks reads, while "write" still lets this copy read.
void TestSettingsProcesses::lockedFileIsNotMovedAside_data() {
    QTest::addColumn<QString>("lockMode");
    QTest::addColumn<bool>("readable"); // while the other copy holds the lock
    QTest::newRow("every access locked") << QStringLiteral("exclusive") << false;
    QTest::newRow("writing locked") << QStringLiteral("write") << true;
}

void TestSettingsProcesses::lockedFileIsNotMovedAside() {
    QFETCH(QString, lockMode);
    QFETCH(bool, readable);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.db"));
    {
        CSettingsStore store(path);
        CSettingsKey key(store);
        QVERIFY(key.Open(kRoot, kTestKey, true));
        QVERIFY(key.WriteNumber(QStringLiteral("Seed"), 7));
    }
    // The helper holds the lock until its input is closed.
    auto locker = startHelper({"lock", path, lockMode});
    QStringList lines;
    QVERIFY2(readLinesUntil(*locker, lines, [](auto& seen) { return seen.contains("locked"); }),
             qPrintable(lines.join(' ')));

    // A short wait for the lock keeps the test quick; the lock outlasts it.
    CSettingsStore store(path, 200);
    CSettingsKey key(store);
    // Opening without create fails only under the exclusive lock.
    QCOMPARE(key.Open(kRoot, kTestKey, false), readable);
    QCOMPARE(key.ReadNumber(QStringLiteral("Seed"), -1), readable ? 7 : -1);
    // Writes fail under either lock, and so does creating a key.
    QVERIFY(!key.WriteNumber(QStringLiteral("During"), 1));
    QVERIFY(key.Close());
    QVERIFY(!key.Open(kRoot, QStringLiteral("Software\\ORV\\Kiv\\New"), true));
    // The lock is not taken for damage: no file shows up as damaged.
    QVERIFY(damagedFiles(folder.path()).isEmpty());

    // Closing the helper's input makes it release the lock and exit.
    locker->closeWriteChannel();
    QVERIFY(locker->waitForFinished(kDeadlineMs));
    QCOMPARE(locker->exitCode(), 0);

    // Once the other copy lets go, the same file serves again with everything in it.
    QVERIFY(key.Open(kRoot, kTestKey, true));
    QCOMPARE(key.ReadNumber(QStringLiteral("Seed"), -1), 7);
    QVERIFY(key.WriteNumber(QStringLiteral("After"), 2));
    // The write refused during the lock was not kept and applied later.
    QCOMPARE(key.ReadNumber(QStringLiteral("During"), -1), -1);
    QVERIFY(damagedFiles(folder.path()).isEmpty());
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestSettingsProcesses)

#include "tst_settingsprocesses.moc"
