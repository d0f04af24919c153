/*
 * Checks the WireFormat helpers against exact bytes: integers are four little-endian bytes, text
 * is a four-byte length followed by its bytes, textUpToZero cuts at the first zero byte, and
 * scanForTag searches peeked bytes for a tag and says how many to throw away.
 */
#include "net/WireFormat.h"

#include <QTest>

class WireFormatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 0x12345678 proves the byte order, and INT32_MIN shows the sign bit landing in the last byte.
    void integerByteOrder_data() {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one") << 1 << QByteArray::fromHex("01000000");
        QTest::newRow("end mark") << -1 << QByteArray::fromHex("ffffffff");
        QTest::newRow("abort mark") << -2 << QByteArray::fromHex("feffffff");
        QTest::newRow("block") << 8192 << QByteArray::fromHex("00200000");
        QTest::newRow("mixed bytes") << 0x12345678 << QByteArray::fromHex("78563412");
        QTest::newRow("lowest") << qint32(INT32_MIN) << QByteArray::fromHex("00000080");
    }
    // Each row is checked in both directions, encoding the value and decoding the bytes.
    void integerByteOrder() {
        QFETCH(qint32, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(WireFormat::encodeInteger(value), bytes);
        QCOMPARE(WireFormat::decodeInteger(bytes.constData()), value);
    }

    // Empty text still gets its length, four zero bytes; with no zero byte textUpToZero returns
    // the whole text.
    void textEncoding() {
        QCOMPARE(WireFormat::encodeText("ab"), QByteArray::fromHex("020000006162"));
        QCOMPARE(WireFormat::encodeText(QByteArray()), QByteArray::fromHex("00000000"));
        QCOMPARE(WireFormat::textUpToZero(QByteArray("ab\0cd", 5)), QByteArray("ab"));
        QCOMPARE(WireFormat::textUpToZero("abc"), QByteArray("abc"));
    }

    // Rows use a window of 1024 bytes. A found tag is discarded with everything before it
    // ("zzKHIAMq" gives 2 + 5 = 7); when no tag is found, bytes are discarded only once the window
    // is full, and then 1024 - 1019 = 5 bytes stay so a tag split across reads can still match.
    void scanForTag_data() {
        QTest::addColumn<QByteArray>("peeked");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("discard");
        QTest::addColumn<bool>("stuck");
        const QByteArray garbage(1024, 'x');
        QTest::newRow("at the head") << QByteArray("KHIAM\x03") << true << 5 << false;
        QTest::newRow("after stray bytes") << QByteArray("zzKHIAMq") << true << 7 << false;
        QTest::newRow("too short to hold it") << QByteArray("KHI") << false << 0 << false;
        QTest::newRow("first half of a split tag") << QByteArray("abcKHI") << false << 0 << false;
        QTest::newRow("a full window of garbage keeps its tail")
            << garbage << false << 1019 << false;
        QTest::newRow("tag at the window's very end")
            << garbage.left(1019) + "KHIAM" << true << 1024 << false;
        // A zero byte ahead of the tag stops the scan as stuck with nothing discarded, while a
        // zero byte after the tag does not matter.
        QTest::newRow("zero byte hides the tag")
            << QByteArray("ab\0KHIAM", 8) << false << 0 << true;
        QTest::newRow("zero byte after the tag") << QByteArray("KHIAM\0", 6) << true << 5 << false;
        QTest::newRow("similar tag is not it") << QByteArray("KHIAX KHIAN") << false << 0 << false;
    }
    // Passes the same tag and window size for every row.
    void scanForTag() {
        QFETCH(QByteArray, peeked);
        QFETCH(bool, found);
        QFETCH(int, discard);
        QFETCH(bool, stuck);
        const WireFormat::TagScan scan = WireFormat::scanForTag(peeked, "KHIAM", 1024);
        QCOMPARE(scan.found, found);
        QCOMPARE(scan.bytesToDiscard, discard);
        QCOMPARE(scan.stuck, stuck);
    }
};

QTEST_GUILESS_MAIN(WireFormatTest)
#include "tst_wireformat.moc"
