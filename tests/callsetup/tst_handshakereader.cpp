/*
 * Tests the handshake messages as values and the reader that pulls one expected message out of
 * bytes as they arrive. The encode rows check that a message encodes to exactly the wire bytes
 * given. The read rows run each wire through feed() at three piece sizes and check the status, the
 * decoded fields and the bytes left over. Two more tests follow a reader that has begun on a
 * hidden tag, and a CTagHunt that keeps no more than a tag's length of junk.
 */
#include "net/CHandshakeReader.h"
#include "net/CTagHunt.h"
#include "net/HandshakeMessage.h"

#include <QTest>

using Type = HandshakeMessage::Type;
using Status = CHandshakeReader::Status;

namespace {

// Longest name each reader here accepts: the "longest name allowed" row passes with eight bytes,
// and the "name one byte too long" row gets TooLong with nine.
constexpr int kMaxName = 8;

QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// What a reader makes of `wire` fed in pieces of `piece` bytes (0: all at once): the status after
// the last piece, and what is left in the buffer.
struct Fed {
    Status status = Status::Incomplete;
    HandshakeMessage message;
    QByteArray left;
};

// A fresh reader per call, so no state carries over between piece sizes. Each turn appends the
// next piece to the shared buffer and lets take() consume from it. The loop ends at the first
// status other than Incomplete, or when the wire runs out. With piece 3 and a 12-byte wire, at
// runs 0, 3, 6, 9, 12 over four turns, or fewer if the message completes early.
Fed feed(Type type, const QByteArray& wire, int piece) {
    CHandshakeReader reader;
    reader.expect(type, kMaxName);
    Fed fed;
    QByteArray buffer;
    int at = 0;
    while (at < wire.size() && fed.status == Status::Incomplete) {
        const int n = piece > 0 ? piece : int(wire.size());
        buffer += wire.mid(at, n);
        at += n;
        fed.status = reader.take(buffer);
    }
    // After the last piece at may already be at or past the end, and then mid() adds nothing.
    buffer += wire.mid(at); // what arrives after the outcome waits for the next reader
    fed.message = reader.message();
    fed.left = buffer;
    return fed;
}

} // namespace

// The enums are used as test-data columns, which QTest::addColumn and QFETCH can only do with
// registered metatypes.
Q_DECLARE_METATYPE(HandshakeMessage::Type)
Q_DECLARE_METATYPE(CHandshakeReader::Status)

// The handshake messages as values, and the reader that finds them in the bytes as they arrive.
class HandshakeReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a message built from type, number and name with the exact bytes encode() must
    // give; the KHKIV rows carry no name.
    void encode_data() {
        QTest::addColumn<HandshakeMessage>("message");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("KHIAM from Ann")
            << HandshakeMessage{Type::Khiam, 0, "Ann"} << hex("4B4849414D03000000416E6E");
        QTest::newRow("KRIAM chat, empty name")
            << HandshakeMessage{Type::Kriam, 1, ""} << hex("4B5249414D0100000000000000");
        QTest::newRow("KRIAM file from Cy")
            << HandshakeMessage{Type::Kriam, 3, "Cy"} << hex("4B5249414D03000000020000004379");
        QTest::newRow("KHKIV accepted")
            << HandshakeMessage{Type::Khkiv, 1, {}} << hex("4B484B495601000000");
        QTest::newRow("KHKIV refused")
            << HandshakeMessage{Type::Khkiv, 0, {}} << hex("4B484B495600000000");
    }
    void encode() {
        QFETCH(HandshakeMessage, message);
        QFETCH(QByteArray, wire);
        QCOMPARE(message.encode(), wire);
    }

    // Each row is fed whole, one byte at a time and in pieces of three: the outcome is the same.
    void read_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<Status>("status");
        QTest::addColumn<qint32>("number");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("left");

        // The left column is what must remain in the buffer, compared in read() for every piece
        // size unless the outcome is Incomplete.
        const Status complete = Status::Complete;
        const Status incomplete = Status::Incomplete;
        QTest::newRow("KHIAM") << Type::Khiam << hex("4B4849414D03000000416E6E") << complete << 0
                               << QByteArray("Ann") << QByteArray();
        QTest::newRow("KRIAM with the next bytes behind it")
            << Type::Kriam << hex("4B5249414D01000000020000004379") + "hello" << complete << 1
            << QByteArray("Cy") << QByteArray("hello");
        QTest::newRow("KHKIV after stray bytes") << Type::Khkiv << hex("78784B484B495601000000")
                                                 << complete << 1 << QByteArray() << QByteArray();
        QTest::newRow("a lookalike tag first")
            << Type::Khkiv << QByteArray("KHKIX") + hex("4B484B495600000000") << complete << 0
            << QByteArray() << QByteArray();
        // The reader stops after the length field, so the trailing "x" is left for whoever reads
        // next.
        QTest::newRow("negative name length: empty name, nothing more read")
            << Type::Khiam << hex("4B4849414DFDFFFFFF") + "x" << complete << 0 << QByteArray()
            << QByteArray("x");
        QTest::newRow("name taken up to its zero byte")
            << Type::Khiam << hex("4B4849414D0400000061620063") << complete << 0 << QByteArray("ab")
            << QByteArray();
        QTest::newRow("longest name allowed")
            << Type::Khiam << hex("4B4849414D08000000") + QByteArray(8, 'n') << complete << 0
            << QByteArray(8, 'n') << QByteArray();
        QTest::newRow("only part of the tag") << Type::Kriam << QByteArray("KRI") << incomplete << 0
                                              << QByteArray() << QByteArray("KRI");
        QTest::newRow("KRIAM cut inside its name")
            << Type::Kriam << hex("4B5249414D0100000005000000416E") << incomplete << 0
            << QByteArray() << hex("0100000005000000416E");
        QTest::newRow("KHKIV cut inside its answer")
            << Type::Khkiv << hex("4B484B495601") << incomplete << 0 << QByteArray() << hex("01");
        // Only the last five bytes, the length of the tag, are kept, since a tag could still begin
        // in them.
        QTest::newRow("stray bytes alone keep only a tag's length")
            << Type::Kriam << QByteArray("abcdefghijKRIA") << incomplete << 0 << QByteArray()
            << QByteArray("jKRIA");
        QTest::newRow("a zero byte ahead hides the tag and everything after it")
            << Type::Kriam << QByteArray("xy\0", 3) + hex("4B5249414D0100000000000000")
            << incomplete << 0 << QByteArray() << QByteArray();
        QTest::newRow("a zero byte after the tag is only a field")
            << Type::Khkiv << hex("4B484B495600000000") << complete << 0 << QByteArray()
            << QByteArray();
        QTest::newRow("name one byte too long")
            << Type::Kriam << hex("4B5249414D0100000009000000") + QByteArray(9, 'n')
            << Status::TooLong << 0 << QByteArray() << QByteArray(9, 'n');
        // TooLong comes from the length field alone, before any name bytes arrive, and nothing is
        // left over.
        QTest::newRow("a length of two thousand million is too long at once")
            << Type::Khiam << hex("4B4849414D00943577") << Status::TooLong << 0 << QByteArray()
            << QByteArray();
    }
    void read() {
        QFETCH(Type, type);
        QFETCH(QByteArray, wire);
        QFETCH(Status, status);
        QFETCH(qint32, number);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, left);
        // 0 feeds the whole wire in one turn, 1 feeds a byte per turn, and 3 feeds three bytes per
        // turn.
        for (const int piece : {0, 1, 3}) {
            const Fed fed = feed(type, wire, piece);
            QCOMPARE(fed.status, status);
            if (status == Status::Complete) {
                QCOMPARE(fed.message.type, type);
                QCOMPARE(fed.message.number, number);
                QCOMPARE(fed.message.name, name);
            }
            // A message still incomplete keeps its fields waiting; a too long one reads no more.
            if (status != Status::Incomplete || piece == 0)
                QCOMPARE(fed.left, left);
        }
    }

    // Hidden stays hidden: what comes later is thrown away, even a whole message.
    void hiddenTagStaysHidden() {
        // One reader throughout, so the state reached after the zero byte carries into each later
        // take().
        CHandshakeReader reader;
        reader.expect(Type::Khkiv, kMaxName);
        QByteArray buffer("\0", 1);
        QCOMPARE(reader.take(buffer), Status::Incomplete);
        // begun() is already true after only the zero byte; the later takes then empty the buffer
        // while the status stays Incomplete.
        QVERIFY(reader.begun());
        buffer += hex("4B484B495601000000");
        QCOMPARE(reader.take(buffer), Status::Incomplete);
        QVERIFY(buffer.isEmpty());
        buffer += hex("4B484B495601000000");
        QCOMPARE(reader.take(buffer), Status::Incomplete);
        QVERIFY(buffer.isEmpty());
        // Expecting the next message starts afresh.
        reader.expect(Type::Khkiv, kMaxName);
        QVERIFY(!reader.begun());
        buffer = hex("4B484B495601000000");
        QCOMPARE(reader.take(buffer), Status::Complete);
    }

    // However much junk comes, the buffer never holds more than a tag's length of it.
    void junkIsDroppedAsItComes() {
        // 256 rounds of 1024 junk bytes, 256 KiB in all, with the size checked after each take();
        // once the tag arrives, take() returns true and only the bytes after the tag remain.
        CTagHunt hunt("KRIAM");
        QByteArray buffer;
        for (int i = 0; i < 256; ++i) {
            buffer += QByteArray(1024, 'j');
            QVERIFY(!hunt.take(buffer));
            QVERIFY(buffer.size() <= 5);
        }
        buffer += "KRIAMrest";
        QVERIFY(hunt.take(buffer));
        QCOMPARE(buffer, QByteArray("rest"));
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(HandshakeReaderTest)
#include "tst_handshakereader.moc"
