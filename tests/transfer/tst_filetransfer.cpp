/*
 * Runs real transfers over loopback between two copies, each with its own settings, sounds, host
 * and socket manager. The Answerer takes over the receiving copy's sockets, performs the handshake
 * and starts one receiving transfer per accepted call. Tests use the most recent of these
 * transfers, and they poll ended() with QTRY until both sides reach an outcome. Other tests
 * replace the sending copy with a hand-made raw peer that sends malformed or hostile streams. Each
 * test then checks status texts, title prefixes, recorded sounds, host errors and the bytes on
 * disk.
 */
#include "TransferSides.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Each copy binds its own loopback address, so both can use the same Kiv port at once; nothing
// listens on the third address, so a call placed there fails.
constexpr char kReceiverAddress[] = "127.0.0.181";
constexpr char kSenderAddress[] = "127.0.0.182";
constexpr char kNobodyAddress[] = "127.0.0.189";
constexpr int kTimeoutMs = 20000;

// The tag wait is cut to one second, so a tag that never completes ends the receiving transfer
// well within kTimeoutMs.
KivDurations shortWaits() {
    KivDurations waits;
    waits.tagWait = 1s;
    return waits;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The seed depends only on the size, so equal sizes give equal bytes. The two sizes in
    // fileChangesAfterItWasAnnounced (20000 and the new size) therefore give different contents.
    QRandomGenerator generator(quint32(size) + 7);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xFF);
    return bytes;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    // A file that cannot be opened yields a marker instead of empty bytes, so it never matches the
    // expected empty contents of a zero-length transfer.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The result is true only when the whole buffer was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Every file and folder under `folder`, relative to it.
QStringList tree(const QString& folder) {
    QStringList entries;
    // Hidden and System are included so that dot files and special entries written by a hostile
    // name are also counted.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    // Sorting makes the comparison independent of the order in which the directory is walked.
    entries.sort();
    return entries;
}

} // namespace

// Two transfers talking over loopback, a sender and a receiver, and receivers facing senders that
// break the rules.
class FileTransferTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TransferCopy> senderCopy;
    std::unique_ptr<TransferCopy> receiverCopy;
    // cleanup destroys the answerer first, because its receiving transfers hold references into
    // receiverCopy's store, sounds, host and sockets.
    std::unique_ptr<Answerer> answerer;
    // This folder is created once for the whole test object, so source files written by earlier
    // tests remain in it.
    QTemporaryDir source;

    // Sends `bytes` as `name` from the sending copy; returns the sending transfer.
    std::unique_ptr<CFileTransfer> send(const QString& name, const QByteArray& bytes) {
        const QString path = source.filePath(name);
        // A null result, whether the file could not be written or startSend refused it, makes the
        // caller's QVERIFY fail.
        if (!writeFile(path, bytes))
            return nullptr;
        auto transfer = senderCopy->newTransfer();
        if (!transfer->startSend(QString::fromLatin1(kReceiverAddress), path))
            return nullptr;
        return transfer;
    }

    // This stays null until the Answerer has accepted a file call, so it is checked before it is
    // used.
    CFileTransfer* receiving() const { return answerer->last(); }

    bool bothEnded(const CFileTransfer& sending) const {
        return sending.ended() && receiving() && receiving()->ended();
    }

private Q_SLOTS:
    void init() {
        // Every test gets fresh copies. The Answerer is built last because it replaces
        // receiverCopy's socket manager with one that listens.
        senderCopy = std::make_unique<TransferCopy>(kSenderAddress, shortWaits());
        receiverCopy = std::make_unique<TransferCopy>(kReceiverAddress, shortWaits());
        answerer = std::make_unique<Answerer>(*receiverCopy);
        QVERIFY(source.isValid());
    }
    void cleanup() {
        answerer.reset();
        receiverCopy.reset();
        senderCopy.reset();
    }

    // Sizes 8191, 8192 and 8193 sit just below, at and just above the largest block a receiver
    // accepts (see the "count 8193" row of hostileSenders). The empty file checks that no block
    // needs to be sent at all.
    void filesArriveWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "empty.bin" << qint64(0) << "empty.bin";
        QTest::newRow("1") << "one.bin" << qint64(1) << "one.bin";
        QTest::newRow("8191") << "a.bin" << qint64(8191) << "a.bin";
        QTest::newRow("8192") << "b.bin" << qint64(8192) << "b.bin";
        QTest::newRow("8193") << "c.bin" << qint64(8193) << "c.bin";
        // "€" lies outside Latin-1, and both sides are expected to show it as "_" in the stored
        // name.
        QTest::newRow("3 MiB and a bit, named beyond latin-1")
            << "café €.bin" << qint64(3 * 1024 * 1024 + 17) << "café _.bin";
    }
    void filesArriveWhole() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, stored);
        const QByteArray bytes = randomBytes(size);
        auto sending = send(name, bytes);
        QVERIFY(sending);
        // Right after startSend the sending side is still connecting; the outcome only comes later
        // from the event loop.
        QCOMPARE(sending->statusText(), QStringLiteral("Trying to Establish Connection..."));
        QVERIFY(sending->running());
        QTRY_VERIFY_WITH_TIMEOUT(bothEnded(*sending), kTimeoutMs);

        for (const CFileTransfer* side : {sending.get(), receiving()}) {
            QCOMPARE(side->statusText(), QStringLiteral("Transfer Complete"));
            QCOMPARE(side->titlePrefix(), QStringLiteral("Complete - "));
            QVERIFY(!side->running());
            QCOMPARE(side->totalBytes(), size);
            QCOMPARE(side->bytesDone(), size);
            QCOMPARE(side->bytesRemaining(), 0);
            QCOMPARE(side->shownName(), stored);
            QVERIFY(side->startTime() > 0);
        }
        QCOMPARE(receiving()->filePath(), receiverCopy->downloads() + stored);
        QVERIFY(contents(receiverCopy->downloads() + stored) == bytes);
        // The Answerer records the name each caller gave in its KRIAM; the sending copy introduces
        // itself as "Kiv Client".
        QCOMPARE(answerer->callers, QByteArrayList{"Kiv Client"});
        QCOMPARE(senderCopy->player.events, QStringList{"TransferComplete"});
        QCOMPARE(receiverCopy->player.events, QStringList{"TransferComplete"});
        QCOMPARE(senderCopy->host.errors, QStringList());
        QCOMPARE(receiverCopy->host.errors, QStringList());

        // After the outcome, Cancel changes nothing (Esc or the close box on a finished window).
        sending->cancel();
        QCOMPARE(sending->titlePrefix(), QStringLiteral("Complete - "));
        QCOMPARE(sending->statusText(), QStringLiteral("Transfer Complete"));
    }

    void progressIsAnnouncedAndCoalesced() {
        // 8 MiB is 1024 blocks of 8192 bytes. At least one progress signal but fewer than 1024
        // shows that progress is announced, and not once per block.
        const qint64 size = 8 * 1024 * 1024;
        auto sending = send(QStringLiteral("big.bin"), QByteArray(size, 'p'));
        QVERIFY(sending);
        QSignalSpy progress(sending.get(), &CFileTransfer::progressChanged);
        QTRY_VERIFY_WITH_TIMEOUT(bothEnded(*sending), kTimeoutMs);
        QVERIFY(progress.count() >= 1);
        QVERIFY(progress.count() < size / 8192);
        QCOMPARE(sending->bytesDone(), size);
    }

    void refusalKeepsTheTitle() {
        // The Answerer answers KHKIV with 0 and starts no receiving transfer, so receiving() stays
        // null.
        answerer->accept = false;
        auto sending = send(QStringLiteral("no.txt"), "refused");
        QVERIFY(sending);
        QTRY_VERIFY_WITH_TIMEOUT(sending->ended(), kTimeoutMs);
        QCOMPARE(sending->statusText(), QStringLiteral("Connection Refused"));
        // A refused call leaves the title prefix empty, unlike a failed one.
        QCOMPARE(sending->titlePrefix(), QString());
        QCOMPARE(senderCopy->player.events, QStringList{"ConnectionRefused"});
        QVERIFY(!receiving());
    }

    void callThatCannotBePlaced() {
        auto transfer = senderCopy->newTransfer();
        const QString path = source.filePath(QStringLiteral("x.txt"));
        QVERIFY(writeFile(path, "x"));
        // startSend accepts the call because the connection is made later; the failure arrives
        // only through the event loop.
        QVERIFY(transfer->startSend(QString::fromLatin1(kNobodyAddress), path));
        QTRY_VERIFY_WITH_TIMEOUT(transfer->ended(), kTimeoutMs);
        QCOMPARE(transfer->statusText(), QStringLiteral("Connection Failed"));
        QCOMPARE(transfer->titlePrefix(), QStringLiteral("Failed - "));
        QCOMPARE(senderCopy->player.events, QStringList{"TransferFailed"});
    }

    void receivingOnAConnectionThatIsNotThere() {
        auto transfer = receiverCopy->newTransfer();
        // No socket with this id exists, so the transfer ends during startReceive itself and no
        // QTRY is needed.
        transfer->startReceive(SocketId(424242));
        QVERIFY(transfer->ended());
        QCOMPARE(transfer->statusText(), QStringLiteral("Invalid Socket"));
        QCOMPARE(transfer->titlePrefix(), QStringLiteral("Failed - "));
        transfer->cancel();
        QCOMPARE(transfer->statusText(), QStringLiteral("Invalid Socket"));
    }

    // A file that cannot be opened or announced makes no connection at all.
    void filesThatCannotBeSent() {
        const QString missing = source.filePath(QStringLiteral("missing.txt"));
        auto transfer = senderCopy->newTransfer();
        QVERIFY(!transfer->startSend(QString::fromLatin1(kReceiverAddress), missing));
        // RecordingHost stores each error as "caption|text", hence the "Kiv Error|" prefix.
        QCOMPARE(senderCopy->host.errors,
                 QStringList{QStringLiteral("Kiv Error|Unable to open the file:\n\n") + missing});

        const QString huge = source.filePath(QStringLiteral("huge.bin"));
        {
            QFile file(huge);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 2^31 bytes is one more than the largest qint32, the type in which the size is
            // announced on the wire.
            QVERIFY(file.resize(qint64(1) << 31)); // sparse: no disk space taken
        }
        auto tooLarge = senderCopy->newTransfer();
        QVERIFY(!tooLarge->startSend(QString::fromLatin1(kReceiverAddress), huge));
        QCOMPARE(senderCopy->host.errors.size(), 2);
        QVERIFY(senderCopy->host.errors.last().startsWith(QStringLiteral("Kiv Error|")));
        QVERIFY(senderCopy->host.errors.last().contains(huge));
        // No socket was created, so the refusal happened before any connection was attempted.
        QCOMPARE(senderCopy->sockets->socketCount(), 0);
        QVERIFY(!tooLarge->running());
    }

    // Either side cancels while the data flows: the canceller shows "Cancelled", the other side
    // "Transfer Failed", and the receiver keeps what it had written.
    void cancelDuringTheData_data() {
        QTest::addColumn<bool>("senderCancels");
        QTest::newRow("sender cancels") << true;
        QTest::newRow("receiver cancels") << false;
    }
    void cancelDuringTheData() {
        QFETCH(bool, senderCancels);
        // 64 MiB is large enough that the data is still flowing when the first progress signal
        // arrives.
        const qint64 size = 64 * 1024 * 1024;
        auto sending = send(QStringLiteral("long.bin"), QByteArray(size, 'L'));
        QVERIFY(sending);
        QTRY_VERIFY_WITH_TIMEOUT(receiving(), kTimeoutMs);
        CFileTransfer* received = receiving();
        CFileTransfer* canceller = senderCancels ? sending.get() : received;
        // The canceller is the connection's context, and the lambda cancels on the first progress
        // report that has bytes written. The partial file checked below is therefore non-empty and
        // shorter than the whole.
        connect(received, &CFileTransfer::progressChanged, canceller, [=] {
            if (received->bytesDone() > 0)
                canceller->cancel();
        });
        QTRY_VERIFY_WITH_TIMEOUT(bothEnded(*sending), kTimeoutMs);

        CFileTransfer* other = senderCancels ? received : sending.get();
        QCOMPARE(canceller->statusText(), QStringLiteral("Cancelled"));
        QCOMPARE(canceller->titlePrefix(), QStringLiteral("Cancelled - "));
        QCOMPARE(other->statusText(), QStringLiteral("Transfer Failed"));
        QCOMPARE(other->titlePrefix(), QStringLiteral("Failed - "));
        const QString stored = receiverCopy->downloads() + QStringLiteral("long.bin");
        QVERIFY(received->bytesDone() > 0);
        QVERIFY(received->bytesDone() < size);
        // The stored file holds exactly the bytes the receiver counted as done, so none of them
        // are discarded on cancel.
        QCOMPARE(QFileInfo(stored).size(), received->bytesDone());
        QCOMPARE((senderCancels ? receiverCopy : senderCopy)->player.events,
                 QStringList{"TransferFailed"});
    }

    // The sender's file changes between its announcement and the data: what is read is sent, and
    // the bytes that remain decide on both sides.
    void fileChangesAfterItWasAnnounced_data() {
        QTest::addColumn<qint64>("newSize");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("grows") << qint64(30000) << "Transfer Complete";
        QTest::newRow("shrinks") << qint64(5000) << "Transfer Failed";
    }
    void fileChangesAfterItWasAnnounced() {
        QFETCH(qint64, newSize);
        QFETCH(QString, outcome);
        const QByteArray bytes = randomBytes(20000);
        const QByteArray changed = randomBytes(newSize);
        auto sending = send(QStringLiteral("changing.bin"), bytes);
        QVERIFY(sending);
        const QString path = sending->filePath();
        // The file is rewritten once the sender has announced 20000 bytes and waits for the
        // receiver's acknowledgement. It has to change before any data is read.
        connect(sending.get(), &CFileTransfer::statusChanged, this, [&] {
            if (sending->statusText() == QStringLiteral("Waiting For Acknowledgement..."))
                QVERIFY(writeFile(path, changed));
        });
        QTRY_VERIFY_WITH_TIMEOUT(bothEnded(*sending), kTimeoutMs);
        for (const CFileTransfer* side : {sending.get(), receiving()}) {
            QCOMPARE(side->statusText(), outcome);
            QCOMPARE(side->bytesDone(), newSize);
            // For "grows", 30000 bytes are sent against 20000 announced, which leaves -10000
            // remaining and counts as complete. For "shrinks", 5000 are sent, which leaves 15000
            // remaining and counts as failed.
            QCOMPARE(side->bytesRemaining(), 20000 - newSize);
        }
        QVERIFY(contents(receiving()->filePath()) == changed);
    }

    void destinationExists_data() {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("receiverOutcome");
        QTest::addColumn<QString>("senderOutcome");
        QTest::newRow("overwrite") << int(RecordingHost::Reply::Overwrite) << "Transfer Complete"
                                   << "Transfer Complete";
        QTest::newRow("other path") << int(RecordingHost::Reply::OtherPath) << "Transfer Complete"
                                    << "Transfer Complete";
        QTest::newRow("cancel") << int(RecordingHost::Reply::Cancel) << "Transfer Cancelled"
                                << "Transfer Failed";
    }
    void destinationExists() {
        QFETCH(int, reply);
        QFETCH(QString, receiverOutcome);
        QFETCH(QString, senderOutcome);
        const QString existing = receiverCopy->downloads() + QStringLiteral("report.txt");
        const QString other = receiverCopy->root.filePath(QStringLiteral("elsewhere.txt"));
        QVERIFY(writeFile(existing, "old"));
        // The reply is stored as an int in the data table and cast back here.
        receiverCopy->host.reply = RecordingHost::Reply(reply);
        receiverCopy->host.otherPath = other;

        auto sending = send(QStringLiteral("report.txt"), "new contents");
        QVERIFY(sending);
        QTRY_VERIFY_WITH_TIMEOUT(bothEnded(*sending), kTimeoutMs);
        QCOMPARE(receiverCopy->host.asked, QStringList{existing});
        QCOMPARE(receiving()->statusText(), receiverOutcome);
        QCOMPARE(sending->statusText(), senderOutcome);
        // When the receiver cancels at the question, its title still shows "Failed - ", while its
        // status reads "Transfer Cancelled".
        QCOMPARE(receiving()->titlePrefix(), reply == int(RecordingHost::Reply::Cancel)
                                                 ? QStringLiteral("Failed - ")
                                                 : QStringLiteral("Complete - "));
        const bool overwrite = reply == int(RecordingHost::Reply::Overwrite);
        // Only Overwrite replaces the existing file; OtherPath and Cancel both leave "old" in
        // place.
        QCOMPARE(contents(existing), overwrite ? QByteArray("new contents") : QByteArray("old"));
        if (reply == int(RecordingHost::Reply::OtherPath)) {
            QCOMPARE(contents(other), QByteArray("new contents"));
            QCOMPARE(receiving()->filePath(), other);
        }
    }

    // The question stays open while the sender waits; its answer is taken when it comes.
    void destinationQuestionAnsweredLater() {
        QVERIFY(writeFile(receiverCopy->downloads() + QStringLiteral("later.txt"), "old"));
        receiverCopy->host.reply = RecordingHost::Reply::Hold;
        auto sending = send(QStringLiteral("later.txt"), "fresh");
        QVERIFY(sending);
        // Hold keeps the answer callback unanswered, so the receiver waits and the sender stays
        // waiting for acknowledgement.
        QTRY_COMPARE_WITH_TIMEOUT(receiverCopy->host.held.size(), 1, kTimeoutMs);
        QCOMPARE(sending->statusText(), QStringLiteral("Waiting For Acknowledgement..."));
        // Answering with the path that was asked about means overwriting the existing file.
        receiverCopy->host.held.first()(receiverCopy->host.asked.first());
        QTRY_VERIFY_WITH_TIMEOUT(bothEnded(*sending), kTimeoutMs);
        QCOMPARE(receiving()->statusText(), QStringLiteral("Transfer Complete"));
        QCOMPARE(contents(receiving()->filePath()), QByteArray("fresh"));
    }

    void destinationThatCannotBeCreated() {
        // A folder with the file's name counts as an existing destination, so the question is
        // asked. The default Overwrite answer then fails to open it as a file.
        QVERIFY(QDir(receiverCopy->downloads()).mkdir(QStringLiteral("folder.txt")));
        auto sending = send(QStringLiteral("folder.txt"), "text");
        QVERIFY(sending);
        QTRY_VERIFY_WITH_TIMEOUT(bothEnded(*sending), kTimeoutMs);
        const QString path = receiverCopy->downloads() + QStringLiteral("folder.txt");
        QCOMPARE(receiverCopy->host.asked, QStringList{path});
        QCOMPARE(receiverCopy->host.errors,
                 QStringList{QStringLiteral("Kiv Error|Unable to open the file:\n\n") + path});
        QCOMPARE(receiving()->statusText(), QStringLiteral("Unable to Open File"));
        QCOMPARE(receiving()->titlePrefix(), QStringLiteral("Failed - "));
        QCOMPARE(sending->statusText(), QStringLiteral("Transfer Failed"));
    }

    // A write that fails (here: a device that is always full) ends the transfer as failed.
    void failedWriteFails() {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        QVERIFY(writeFile(receiverCopy->downloads() + QStringLiteral("full.bin"), "old"));
        receiverCopy->host.reply = RecordingHost::Reply::OtherPath;
        // Writes to /dev/full fail, so the receiver fails on its first write and counts zero bytes
        // done.
        receiverCopy->host.otherPath = QStringLiteral("/dev/full");
        auto sending = send(QStringLiteral("full.bin"), randomBytes(100000));
        QVERIFY(sending);
        QTRY_VERIFY_WITH_TIMEOUT(bothEnded(*sending), kTimeoutMs);
        QCOMPARE(receiving()->statusText(), QStringLiteral("Transfer Failed"));
        QCOMPARE(receiving()->titlePrefix(), QStringLiteral("Failed - "));
        QCOMPARE(receiving()->bytesDone(), 0);
        QCOMPARE(receiverCopy->player.events, QStringList{"TransferFailed"});
    }

    // A destination that a running transfer writes to is refused to a second one, and free again
    // once the first has ended.
    void destinationHeldByARunningTransfer() {
        HandMadeSender first(kReceiverAddress);
        // The first sender announces 100000 bytes but sends one 8192-byte block, which keeps its
        // receiving transfer running with the file open.
        QVERIFY(first.peer.send(HandMadeSender::kriam() +
                                HandMadeSender::fileName("same.txt", 100000) +
                                HandMadeSender::block(QByteArray(8192, 'a'))));
        QTRY_VERIFY_WITH_TIMEOUT(receiving() && receiving()->bytesDone() == 8192, kTimeoutMs);
        CFileTransfer* holder = receiving();

        HandMadeSender second(kReceiverAddress);
        // The second stream is complete, with its block and the -1 end mark, so its only failure
        // can be the held destination.
        QVERIFY(second.peer.send(HandMadeSender::kriam() + HandMadeSender::fileName("same.txt", 5) +
                                 HandMadeSender::block("bbbbb") + WireFormat::encodeInteger(-1)));
        QTRY_VERIFY_WITH_TIMEOUT(receiving() != holder && receiving()->ended(), kTimeoutMs);
        QCOMPARE(receiving()->statusText(), QStringLiteral("Unable to Open File"));
        // Only the second transfer reported an error, and the held file still has the first
        // sender's bytes.
        QCOMPARE(receiverCopy->host.errors.size(), 1);
        QVERIFY(holder->running());
        QCOMPARE(contents(receiverCopy->downloads() + QStringLiteral("same.txt")),
                 QByteArray(8192, 'a'));

        holder->cancel();
        HandMadeSender third(kReceiverAddress);
        QVERIFY(third.peer.send(HandMadeSender::kriam() + HandMadeSender::fileName("same.txt", 5) +
                                HandMadeSender::block("ccccc") + WireFormat::encodeInteger(-1)));
        // Waiting for the third transfer by count tells it apart from the two earlier ones, which
        // have also ended.
        QTRY_VERIFY_WITH_TIMEOUT(answerer->transfers.size() == 3 && receiving()->ended(),
                                 kTimeoutMs);
        QCOMPARE(receiving()->statusText(), QStringLiteral("Transfer Complete"));
        QCOMPARE(contents(receiverCopy->downloads() + QStringLiteral("same.txt")),
                 QByteArray("ccccc"));
    }

    // Senders that break the rules. Whatever they send, nothing is written outside the download
    // folder, and the receiver ends with a clear outcome.
    void hostileSenders_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("downloads"); // name=size of each file afterwards
        const QByteArray full(8192, 'f');
        const QByteArray end = WireFormat::encodeInteger(-1);
        // Every name row announces 3 bytes, which the single "abc" block fills, followed by the -1
        // end mark.
        auto name = [](const QByteArray& n) { return HandMadeSender::fileName(n, 3); };
        auto block = [](const QByteArray& b) { return HandMadeSender::block(b); };
        const QString failed = QStringLiteral("Transfer Failed");
        const QString complete = QStringLiteral("Transfer Complete");

        // Folder parts, whether written with "/" or "\", are dropped, and the file lands under its
        // last part in the download folder.
        QTest::newRow("folders in the name") << name("../../up/x.txt") + block("abc") + end << false
                                             << complete << QStringList{"x.txt=3"};
        QTest::newRow("absolute path") << name("/etc/y.txt") + block("abc") + end << false
                                       << complete << QStringList{"y.txt=3"};
        QTest::newRow("windows path") << name("..\\..\\z.txt") + block("abc") + end << false
                                      << complete << QStringList{"z.txt=3"};
        // A name that is empty, hidden, "..", contains a zero byte or is 256 bytes long fails
        // without writing any file.
        QTest::newRow("dot dot") << name("..") + block("abc") + end << false << failed
                                 << QStringList();
        QTest::newRow("ends in dot dot")
            << name("a/..") + block("abc") + end << false << failed << QStringList();
        QTest::newRow("empty name")
            << name("") + block("abc") + end << false << failed << QStringList();
        QTest::newRow("hidden") << name(".profile") + block("abc") + end << false << failed
                                << QStringList();
        QTest::newRow("zero byte") << name(QByteArray("a.txt\0.sh", 9)) + block("abc") + end
                                   << false << failed << QStringList();
        QTest::newRow("256-byte name")
            << name(QByteArray(256, 'n')) + block("abc") + end << false << failed << QStringList();
        QTest::newRow("length of 2^31-1")
            << QByteArray("KCFNM") + WireFormat::encodeInteger(0x7FFFFFFF) + "abc" << false
            << failed << QStringList();
        QTest::newRow("negative size")
            << HandMadeSender::fileName("neg.txt", -1) + end << false << failed << QStringList();
        // The first full block is written, then a count of 8193 exceeds the block limit and fails
        // the transfer, so 8192 bytes remain.
        QTest::newRow("count 8193") << HandMadeSender::fileName("big.txt", 20000) + block(full) +
                                           WireFormat::encodeInteger(8193) + full + "x" + end
                                    << false << failed << QStringList{"big.txt=8192"};
        // A negative count other than the end mark fails the transfer after the file was created,
        // so it remains empty.
        QTest::newRow("count -3") << HandMadeSender::fileName("neg3.txt", 10) +
                                         WireFormat::encodeInteger(-3) + end
                                  << false << failed << QStringList{"neg3.txt=0"};
        QTest::newRow("count 2^31-1")
            << HandMadeSender::fileName("max.txt", 10) + WireFormat::encodeInteger(0x7FFFFFFF)
            << false << failed << QStringList{"max.txt=0"};
        // Bytes before a complete "KCFNM" tag are skipped, including the partial "KCF", and the
        // transfer completes.
        QTest::newRow("garbage before tags")
            << QByteArray("junkKCFKCFNM") + WireFormat::encodeText("g.txt") +
                   WireFormat::encodeInteger(3) + block("abc") + end
            << false << complete << QStringList{"g.txt=3"};
        // The connection closes 100 bytes into a second block, and only the first, whole block is
        // kept.
        QTest::newRow("close in a block")
            << HandMadeSender::fileName("cut.txt", 20000) + block(full) +
                   WireFormat::encodeInteger(8192) + QByteArray(100, 'c')
            << true << failed << QStringList{"cut.txt=8192"};
        QTest::newRow("close before the name")
            << QByteArray("KCF") << true << failed << QStringList();
        // A count of -2 ends the transfer as failed and keeps the 5 bytes already written.
        QTest::newRow("abort mark") << HandMadeSender::fileName("ab.txt", 10) + block("12345") +
                                           WireFormat::encodeInteger(-2)
                                    << false << failed << QStringList{"ab.txt=5"};
    }
    void hostileSenders() {
        QFETCH(QByteArray, stream);
        QFETCH(bool, closes);
        QFETCH(QString, outcome);
        QFETCH(QStringList, downloads);
        // The tree is taken before the sender connects, so any entry the transfer adds shows up as
        // a difference.
        const QStringList before = tree(receiverCopy->root.path());

        HandMadeSender sender(kReceiverAddress);
        QVERIFY(sender.peer.send(HandMadeSender::kriam() + stream));
        // Closing after the send lets the receiver see the end of the connection in the middle of
        // its stream.
        if (closes)
            sender.peer.close();
        QTRY_VERIFY_WITH_TIMEOUT(receiving() && receiving()->ended(), kTimeoutMs);
        QCOMPARE(receiving()->statusText(), outcome);

        QStringList found;
        const QString folder = receiverCopy->downloads();
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            found << info.fileName() + QLatin1Char('=') + QString::number(info.size());
        QCOMPARE(found, downloads);
        QStringList expectedTree = before;
        for (const QString& entry : downloads)
            expectedTree << QStringLiteral("in/") + entry.section(QLatin1Char('='), 0, 0);
        expectedTree.sort();
        QStringList after = tree(receiverCopy->root.path());
        // The settings journal is left out, so that only what the transfer wrote is compared.
        after.removeAll(QStringLiteral("settings.db-journal"));
        QCOMPARE(after, expectedTree);
    }

    // A sender that goes quiet in the middle of a block holds nobody up: the receiver's Cancel
    // ends the transfer at once.
    void quietSenderIsCancelledAtOnce() {
        HandMadeSender sender(kReceiverAddress);
        // The block announces 8192 bytes but only 100 follow, so the receiver waits inside the
        // block with no deadline of its own.
        QVERIFY(sender.peer.send(HandMadeSender::kriam() +
                                 HandMadeSender::fileName("quiet.txt", 20000) +
                                 WireFormat::encodeInteger(8192) + QByteArray(100, 'q')));
        QTRY_VERIFY_WITH_TIMEOUT(receiving() && receiving()->statusText() ==
                                                    QStringLiteral("Receiving File..."),
                                 kTimeoutMs);
        QElapsedTimer clock;
        clock.start();
        receiving()->cancel();
        // Cancel must not wait for the missing bytes; it ends the transfer synchronously.
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(receiving()->statusText(), QStringLiteral("Cancelled"));
        QCOMPARE(receiving()->titlePrefix(), QStringLiteral("Cancelled - "));
        // The sender sees the end behind the receiver's messages.
        bool ended = false;
        // read sets ended once the receiver has closed the connection, which it does after its
        // last messages.
        sender.peer.read(1 << 16, kTimeoutMs, &ended);
        QVERIFY(ended);
    }

    // Bytes that never make up the awaited tag end the transfer once the time limit has passed
    // since the first of them.
    void tagThatNeverComes() {
        HandMadeSender sender(kReceiverAddress);
        // "KCFN" is one byte short of the tag, so the receiver can only end when the one-second
        // tag wait from shortWaits runs out.
        QVERIFY(sender.peer.send(HandMadeSender::kriam() + "KCFN"));
        QTRY_VERIFY_WITH_TIMEOUT(receiving() && receiving()->ended(), kTimeoutMs);
        QCOMPARE(receiving()->statusText(), QStringLiteral("Connection Failed"));
        QCOMPARE(receiving()->titlePrefix(), QStringLiteral("Failed - "));
        // This outcome plays the ConnectFailed sound, not TransferFailed.
        QCOMPARE(receiverCopy->player.events, QStringList{"ConnectFailed"});
    }
};

// The QTRY macros spin the event loop that the sockets and transfers need; no GUI application is
// created.
QTEST_GUILESS_MAIN(FileTransferTest)
#include "tst_filetransfer.moc"
