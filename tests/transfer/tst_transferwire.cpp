/*
 * Checks the transfer wire: TransferNames turns a local path into the bytes a name travels as, and
 * received bytes back into a stored name or a refusal; TransferMessage encodes the messages sent
 * before the data; CTransferReader pulls an expected message out of a growing buffer; and
 * CBlockStream splits the data into counted blocks that close with an end or abort mark. The
 * reader and the block stream are fed in pieces as small as one byte, so no result may depend on
 * where the input is cut. readBlocks is the shared driver for the block stream.
 */
#include "net/WireFormat.h"
#include "transfer/CBlockStream.h"
#include "transfer/CTransferReader.h"
#include "transfer/TransferMessage.h"
#include "transfer/TransferNames.h"

#include <QTest>

#include <cstring>

using Type = TransferMessage::Type;
using Status = CTransferReader::Status;
using Item = CBlockStream::Item;

// QTest columns hold only registered metatypes, so the optional name that localName returns, empty
// when a name is refused, is declared here.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QByteArray integer(qint32 value) {
    return WireFormat::encodeInteger(value);
}

// Frames bytes as one data block: their count as a wire integer, then the bytes themselves, so
// block("x") is a count of 1 followed by x.
QByteArray block(const QByteArray& bytes) {
    return integer(qint32(bytes.size())) + bytes;
}

// What a block stream makes of `stream` received in pieces of `piece` bytes: one letter per
// item (B block, E end, A abort, X bad count), the blocks' bytes, and what was left over.
struct Reading {
    QString items;
    QByteArray data;
    int leftOver = 0;
};

// Plays the sender: whenever the stream asks for more, it copies at most `piece` bytes, and never
// more than the free room, into the stream's own buffer and reports them with received(). It stops
// at the first end, abort or bad count, or when the input runs out while more is wanted, so a cut
// stream yields items with no closing letter.
Reading readBlocks(const QByteArray& stream, int piece) {
    CBlockStream blocks;
    Reading reading;
    qsizetype at = 0;
    for (;;) {
        const Item item = blocks.next();
        if (item == Item::NeedMore) {
            if (at == stream.size())
                break;
            char* room = blocks.room();
            const int count = int(std::min<qsizetype>(
                {qsizetype(piece), qsizetype(blocks.roomSize()), stream.size() - at}));
            std::memcpy(room, stream.constData() + at, size_t(count));
            blocks.received(count);
            at += count;
            continue;
        }
        if (item == Item::Block) {
            reading.items += QLatin1Char('B');
            reading.data.append(blocks.blockData(), blocks.blockLength());
            continue;
        }
        reading.items += item == Item::EndMark     ? QLatin1Char('E')
                         : item == Item::AbortMark ? QLatin1Char('A')
                                                   : QLatin1Char('X');
        break;
    }
    // Unread input plus what the stream still holds but has not handed out; a stream that closes
    // cleanly must leave 0.
    reading.leftOver = int(stream.size() - at) + blocks.pending();
    return reading;
}

} // namespace

// The wire of a transfer: the names files travel and are stored under, the messages before the
// data and the data blocks.
class TransferWireTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A path travels as its last component. A character that fits in Latin-1 is one byte and any
    // other becomes '_'; a character outside the BMP, which is two UTF-16 units, still gives one
    // '_'.
    void wireName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("travels");
        QTest::newRow("folders dropped") << "/home/ann/docs/report.txt" << QByteArray("report.txt");
        QTest::newRow("latin-1 kept") << "/tmp/café.txt" << QByteArray("caf\xe9.txt");
        QTest::newRow("beyond latin-1") << "/tmp/€uro.txt" << QByteArray("_uro.txt");
        QTest::newRow("outside the BMP, one _") << "/tmp/a\U0001F600b" << QByteArray("a_b");
        QTest::newRow("no extension") << "Makefile" << QByteArray("Makefile");
    }
    void wireName() {
        QFETCH(QString, path);
        QFETCH(QByteArray, travels);
        QCOMPARE(TransferNames::wireName(path), travels);
    }

    void localName_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<std::optional<QString>>("stored");
        const std::optional<QString> refused;
        QTest::newRow("plain") << QByteArray("report.txt")
                               << std::optional<QString>(QStringLiteral("report.txt"));
        QTest::newRow("latin-1 stored as UTF-8")
            << QByteArray("caf\xe9.txt") << std::optional<QString>(QStringLiteral("café.txt"));
        QTest::newRow("unix folders")
            << QByteArray("a/b/report.txt") << std::optional<QString>(QStringLiteral("report.txt"));
        QTest::newRow("windows folders") << QByteArray("C:\\docs\\report.txt")
                                         << std::optional<QString>(QStringLiteral("report.txt"));
        QTest::newRow("climbing out") << QByteArray("../../.bashrc") << refused;
        QTest::newRow("climbing out to a plain name")
            << QByteArray("../../etc/passwd") << std::optional<QString>(QStringLiteral("passwd"));
        QTest::newRow("absolute") << QByteArray("/etc/cron.d/x")
                                  << std::optional<QString>(QStringLiteral("x"));
        QTest::newRow("empty") << QByteArray() << refused;
        QTest::newRow("folder only") << QByteArray("docs/") << refused;
        QTest::newRow("dot") << QByteArray(".") << refused;
        QTest::newRow("dot dot") << QByteArray("..") << refused;
        QTest::newRow("dot dot after a folder") << QByteArray("a\\..") << refused;
        QTest::newRow("hidden") << QByteArray(".profile") << refused;
        QTest::newRow("zero byte") << QByteArray("safe.txt\0.sh", 12) << refused;
        QTest::newRow("255 bytes")
            << QByteArray(255, 'n') << std::optional<QString>(QString(255, QLatin1Char('n')));
        QTest::newRow("256 bytes") << QByteArray(256, 'n') << refused;
        // 128 wire bytes, 256 stored: the bound counts the stored name.
        QTest::newRow("128 wire bytes, 256 stored") << QByteArray(128, '\xe9') << refused;
        // Only the last component is measured, so 300 folder bytes before it cause no refusal.
        QTest::newRow("long path, short name")
            << QByteArray(300, 'd') + "/ok.txt" << std::optional<QString>(QStringLiteral("ok.txt"));
    }
    void localName() {
        QFETCH(QByteArray, wire);
        QFETCH(std::optional<QString>, stored);
        QCOMPARE(TransferNames::localName(wire), stored);
    }

    // The hex groups are 5, 4, 10 and 4 bytes, 23 in all: the tag, a length, the ten bytes of
    // report.txt and the size 8192. The message is then read back once whole and once a byte at a
    // time; the reader must report Incomplete until the last byte and must leave the buffer empty.
    void fileNameMessageIsTheTwentyThreeBytesOfTheExample() {
        const QByteArray expected = QByteArray::fromHex("4B43464E4D"
                                                        "0A000000"
                                                        "7265706F72742E747874"
                                                        "00200000");
        QCOMPARE(expected.size(), 23);
        const TransferMessage message{Type::Kcfnm, QByteArray("report.txt"), 8192};
        QCOMPARE(message.encode(), expected);
        QCOMPARE(TransferMessage({Type::Kcfak, {}, 0}).encode(), QByteArray("KCFAK"));

        for (const bool byteByByte : {false, true}) {
            CTransferReader reader;
            reader.expect(Type::Kcfnm, TransferNames::kMaxWireNameLength);
            QByteArray buffer;
            Status status = Status::Incomplete;
            for (qsizetype i = 0; i < expected.size(); ++i) {
                // In the whole case the first pass puts all 23 bytes in the buffer, takes once and
                // leaves the loop.
                buffer += byteByByte ? expected.mid(i, 1) : QByteArray();
                if (!byteByByte && i == 0)
                    buffer = expected;
                status = reader.take(buffer);
                if (byteByByte && i < expected.size() - 1)
                    QCOMPARE(status, Status::Incomplete);
                if (!byteByByte)
                    break;
            }
            QCOMPARE(status, Status::Complete);
            QCOMPARE(reader.message(), message);
            QVERIFY(buffer.isEmpty());
        }
    }

    // Each row is fed one byte at a time until the message completes, and `after` is what must
    // remain: the buffer's unread bytes plus the bytes never fed. In the first row the reader
    // completes on the first tag after the two x bytes, so CFAK and the two bytes after it are
    // left. In the second, KCF followed by K must restart the match at that K. A negative name
    // length reads as an empty name, and a negative size stays -5.
    void readerSkipsGarbageAndKeepsWhatFollows_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<qint32>("size");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("ack after garbage") << int(Type::Kcfak)
                                           << QByteArray("xxKCFAKCFAK"
                                                         "\x01\x02")
                                           << QByteArray() << 0 << QByteArray("CFAK\x01\x02");
        QTest::newRow("name after a false start")
            << int(Type::Kcfnm) << QByteArray("KCFKCFNM") + integer(3) + "a.b" + integer(-5) + "z"
            << QByteArray("a.b") << -5 << QByteArray("z");
        QTest::newRow("negative length is empty")
            << int(Type::Kcfnm) << QByteArray("KCFNM") + integer(-1) + integer(7) << QByteArray()
            << 7 << QByteArray();
        QTest::newRow("zero byte kept in the name")
            << int(Type::Kcfnm)
            << QByteArray("KCFNM") + integer(3) + QByteArray("a\0b", 3) + integer(1)
            << QByteArray("a\0b", 3) << 1 << QByteArray();
    }
    void readerSkipsGarbageAndKeepsWhatFollows() {
        QFETCH(int, type);
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, name);
        QFETCH(qint32, size);
        QFETCH(QByteArray, after);
        CTransferReader reader;
        reader.expect(Type(type), TransferNames::kMaxWireNameLength);
        QByteArray buffer;
        Status status = Status::Incomplete;
        qsizetype fed = 0;
        while (fed < stream.size() && status == Status::Incomplete) {
            buffer += stream.at(fed++);
            status = reader.take(buffer);
            // begun() must be true after every take, even when only garbage bytes have come.
            QVERIFY(reader.begun());
        }
        QCOMPARE(status, Status::Complete);
        QCOMPARE(reader.message().name, name);
        QCOMPARE(reader.message().size, size);
        QCOMPARE(buffer + stream.mid(fed), after);
    }

    // The length is refused as soon as it has come: nothing waits for, or is set aside for, the
    // 2 GiB that it announces.
    void readerRefusesALongNameAtItsLength() {
        CTransferReader reader;
        reader.expect(Type::Kcfnm, TransferNames::kMaxWireNameLength);
        // 0x7FFFFFFF is refused from the tag and the length alone, and more input keeps the
        // refusal. Only a new expect() clears it, after which a length of exactly
        // kMaxWireNameLength is accepted and waits for its bytes.
        QByteArray buffer = QByteArray("KCFNM") + integer(0x7FFFFFFF);
        QCOMPARE(reader.take(buffer), Status::TooLong);
        buffer = QByteArray("more");
        QCOMPARE(reader.take(buffer), Status::TooLong);

        reader.expect(Type::Kcfnm, TransferNames::kMaxWireNameLength);
        buffer = QByteArray("KCFNM") + integer(TransferNames::kMaxWireNameLength);
        QCOMPARE(reader.take(buffer), Status::Incomplete);
    }

    // A count of -1 closes the data and -2 aborts it; 0, -3 and anything above 8192 read as X. A
    // refused count stops reading even when its bytes follow, so "8193 refused" keeps only the
    // first 8192 data bytes. "cut in a block" stops inside its second block, so that row has no
    // closing letter.
    void blockStream_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("items");
        QTest::addColumn<int>("dataBytes");
        QByteArray full(8192, 'f');
        QTest::newRow("empty file") << integer(-1) << "E" << 0;
        QTest::newRow("one byte") << block("x") + integer(-1) << "BE" << 1;
        QTest::newRow("8191") << block(QByteArray(8191, 'a')) + integer(-1) << "BE" << 8191;
        QTest::newRow("8192") << block(full) + integer(-1) << "BE" << 8192;
        QTest::newRow("8193") << block(full) + block("z") + integer(-1) << "BBE" << 8193;
        QTest::newRow("many blocks") << block(full).repeated(20) + block("tail") + integer(-1)
                                     << QString(21, 'B') + "E" << 20 * 8192 + 4;
        QTest::newRow("abort") << block(full) + integer(-2) << "BA" << 8192;
        QTest::newRow("8193 refused") << block(full) + integer(8193) + full + "x"
                                      << "BX" << 8192;
        QTest::newRow("-3 refused") << integer(-3) << "X" << 0;
        QTest::newRow("zero refused") << integer(0) + integer(-1) << "X" << 0;
        QTest::newRow("2^31-1 refused") << integer(0x7FFFFFFF) << "X" << 0;
        QTest::newRow("cut in a block") << block(full) + block("abc").left(5) << "B" << 8192;
    }
    void blockStream() {
        QFETCH(QByteArray, stream);
        QFETCH(QString, items);
        QFETCH(int, dataBytes);
        // Pieces run from single bytes up to the whole stream at once, so counts and blocks are
        // split at many different offsets.
        for (const int piece : {1, 3, 4097, 8196, 1 << 20}) {
            const Reading reading = readBlocks(stream, piece);
            QCOMPARE(reading.items, items);
            QCOMPARE(reading.data.size(), dataBytes);
        }
    }

    // The blocks' bytes come out in order whatever the pieces, also across the buffer's end.
    void blockStreamKeepsTheBytesInOrder() {
        // Forty blocks sized 1 + (i*977) % 8192: 1 for i=0, 978 for i=1, and 602 for i=9, since
        // 8793 % 8192 = 601. Each byte is (i*31 + j) & 0xFF, so a misplaced byte changes the data.
        // Pieces just above 8192, and much larger ones, make block boundaries and refills fall at
        // shifting places.
        QByteArray file;
        QByteArray stream;
        for (int i = 0; i < 40; ++i) {
            QByteArray bytes(1 + (i * 977) % 8192, '\0');
            for (qsizetype j = 0; j < bytes.size(); ++j)
                bytes[j] = char((i * 31 + j) & 0xFF);
            file += bytes;
            stream += block(bytes);
        }
        stream += integer(-1);
        for (const int piece : {1, 5, 8195, 8197, 65536, 1 << 22}) {
            const Reading reading = readBlocks(stream, piece);
            QCOMPARE(reading.items, QString(40, QLatin1Char('B')) + QLatin1Char('E'));
            QVERIFY(reading.data == file);
            QCOMPARE(reading.leftOver, 0);
        }
    }
};

QTEST_GUILESS_MAIN(TransferWireTest)
#include "tst_transferwire.moc"
