// The chat messages as values, on literal wire bytes, and the reader that takes them from the
// bytes of a connection as they arrive.

#include "chat/CChatReader.h"
#include "chat/ChatMessage.h"
#include "net/WireFormat.h"

#include <QTest>

using Type = ChatMessage::Type;
using Status = CChatReader::Status;

Q_DECLARE_METATYPE(ChatMessage)
Q_DECLARE_METATYPE(CChatReader::Status)

char* toString(const ChatMessage& m) {
    return QTest::toString(QStringLiteral("ChatMessage(%1, start %2, end %3, offset %4, text %5)")
                               .arg(int(m.type))
                               .arg(m.start)
                               .arg(m.end)
                               .arg(m.offset)
                               .arg(QString::fromLatin1(m.text.toHex(' '))));
}

namespace {

QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

QByteArray integer(qint32 value) {
    return WireFormat::encodeInteger(value);
}

// A KCTXT head whose text length is given as it is on the wire, whatever follows.
QByteArray kctxtHead(qint32 start, qint32 end, qint32 length) {
    return "KCTXT" + integer(start) + integer(end) + integer(length);
}

// Everything a reader makes of `wire` fed in pieces of `piece` bytes (0: all at once), taking
// every message as soon as it is whole.
struct Read {
    QList<ChatMessage> messages;
    Status last = Status::Incomplete;
    QByteArray left; // bytes the reader left in the buffer
};

Read readAll(const QByteArray& wire, int piece, qint32 maxText) {
    CChatReader reader(maxText);
    Read read;
    QByteArray buffer;
    for (qsizetype at = 0; at < wire.size() && read.last != Status::TooLong;) {
        const qsizetype n = piece > 0 ? piece : wire.size();
        buffer += wire.mid(at, n);
        at += n;
        while ((read.last = reader.take(buffer)) == Status::Complete)
            read.messages << reader.message();
    }
    read.left = buffer;
    return read;
}

} // namespace

class ChatReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every message with its bytes on the wire, both ways.
    void wire_data() {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("KCTXT 3, 5, x")
            << ChatMessage::replace(3, 5, "x") << hex("4B43545854 03000000 05000000 01000000 78");
        QTest::newRow("KCTXT deleting 0..2")
            << ChatMessage::replace(0, 2, "") << hex("4B43545854 00000000 02000000 00000000");
        QTest::newRow("KCTXT Enter") << ChatMessage::replace(7, 7, "\r\n")
                                     << hex("4B43545854 07000000 07000000 02000000 0D0A");
        QTest::newRow("KCTXT with zero bytes kept")
            << ChatMessage::replace(0, 0, QByteArray("a\0\0b", 4))
            << hex("4B43545854 00000000 00000000 04000000 61000062");
        QTest::newRow("KCTXT with a byte above 127")
            << ChatMessage::replace(40, 40, "\xE9")
            << hex("4B43545854 28000000 28000000 01000000 E9");
        QTest::newRow("KCSSL 2, 9")
            << ChatMessage::select(2, 9) << hex("4B4353534C 02000000 09000000");
        QTest::newRow("KCSSL 0, -1 (all)")
            << ChatMessage::select(0, -1) << hex("4B4353534C 00000000 FFFFFFFF");
        QTest::newRow("KCEMT") << ChatMessage::withoutFields(Type::Kcemt) << hex("4B43454D54");
        QTest::newRow("KCPOS") << ChatMessage::withoutFields(Type::Kcpos) << hex("4B43504F53");
        QTest::newRow("KCMOS with a window of 40 characters")
            << ChatMessage::withOffset(Type::Kcmos, 40) << hex("4B434D4F53 28000000");
        QTest::newRow("KCMOA 0") << ChatMessage::withOffset(Type::Kcmoa, 0)
                                 << hex("4B434D4F41 00000000");
        QTest::newRow("KCMOA 70000")
            << ChatMessage::withOffset(Type::Kcmoa, 70000) << hex("4B434D4F41 70110100");
        QTest::newRow("KCSTH") << ChatMessage::withoutFields(Type::Kcsth) << hex("4B43535448");
        ChatMessage unknown;
        unknown.text = "KCXYZ";
        QTest::newRow("unknown tag") << unknown << QByteArray("KCXYZ");
        unknown.text = "kcemt";
        QTest::newRow("tags are compared case-sensitively") << unknown << QByteArray("kcemt");
    }
    void wire() {
        QFETCH(ChatMessage, message);
        QFETCH(QByteArray, wire);
        QCOMPARE(message.encode(), wire);
        QCOMPARE(ChatMessage::typeOfTag(wire.left(5)), message.type);
    }

    // Cut at every byte boundary, a message is nothing until its last byte has come, and then it
    // is the same message; the next message's bytes stay in the buffer.
    void wholeMessagesOnly_data() { wire_data(); }
    void wholeMessagesOnly() {
        QFETCH(ChatMessage, message);
        QFETCH(QByteArray, wire);
        const QByteArray next("KCEMT");
        for (qsizetype cut = 0; cut < wire.size(); ++cut) {
            CChatReader reader;
            QByteArray buffer = wire.left(cut);
            QVERIFY2(reader.take(buffer) == Status::Incomplete, qPrintable(QString::number(cut)));
            buffer += wire.mid(cut) + next;
            QCOMPARE(reader.take(buffer), Status::Complete);
            QCOMPARE(reader.message(), message);
            QCOMPARE(buffer, next);
        }
        const Read byteByByte = readAll(wire, 1, CChatReader::kDefaultMaxTextLength);
        QCOMPARE(byteByByte.messages, QList<ChatMessage>{message});
        QVERIFY(byteByByte.left.isEmpty());
    }

    // Streams whose reading has a rule of its own. Each row is read whole, a byte at a time and in
    // pieces of three: the outcome is the same.
    void streams_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<qint32>("maxText");
        QTest::addColumn<QList<ChatMessage>>("messages");
        QTest::addColumn<Status>("last");
        QTest::addColumn<QByteArray>("left");
        const qint32 max = CChatReader::kDefaultMaxTextLength;
        const ChatMessage emptied = ChatMessage::withoutFields(Type::Kcemt);
        const ChatMessage stillThere = ChatMessage::withoutFields(Type::Kcsth);

        QTest::newRow("N = 0: nothing more is read, the next message follows")
            << kctxtHead(1, 2, 0) + "KCEMT" << max
            << QList<ChatMessage>{ChatMessage::replace(1, 2, ""), emptied} << Status::Incomplete
            << QByteArray();
        QTest::newRow("N negative: the empty text, the next message follows")
            << kctxtHead(1, 2, -5) + "KCSTH" << max
            << QList<ChatMessage>{ChatMessage::replace(1, 2, ""), stillThere} << Status::Incomplete
            << QByteArray();
        QTest::newRow("messages back to back come one at a time, in order")
            << ChatMessage::withOffset(Type::Kcmos, 40).encode() +
                   ChatMessage::replace(40, 40, "y").encode() + ChatMessage::select(0, 1).encode()
            << max
            << QList<ChatMessage>{ChatMessage::withOffset(Type::Kcmos, 40),
                                  ChatMessage::replace(40, 40, "y"), ChatMessage::select(0, 1)}
            << Status::Incomplete << QByteArray();
        ChatMessage unknown;
        unknown.text = "KCABC";
        ChatMessage outOfStep;
        outOfStep.text = hex("05000000") + "K";
        QTest::newRow("an unknown tag is taken alone: its fields are read as tags")
            << "KCABC" + integer(5) + "KCEMT" << max << QList<ChatMessage>{unknown, outOfStep}
            << Status::Incomplete << QByteArray("CEMT");
        QTest::newRow("cut after the positions: nothing, the head waits")
            << "KCTXT" + integer(3) + integer(5) << max << QList<ChatMessage>{}
            << Status::Incomplete << "KCTXT" + integer(3) + integer(5);
        QTest::newRow("cut inside the text: nothing, the text is kept by the reader")
            << kctxtHead(3, 5, 4) + "ab" << max << QList<ChatMessage>{} << Status::Incomplete
            << QByteArray();
        QTest::newRow("N at the maximum")
            << kctxtHead(0, 0, 8) + "12345678" << 8
            << QList<ChatMessage>{ChatMessage::replace(0, 0, "12345678")} << Status::Incomplete
            << QByteArray();
        QTest::newRow("N above the maximum: refused at once, nothing more read")
            << "KCEMT" + kctxtHead(0, 0, 9) + "123456789KCEMT" << 8 << QList<ChatMessage>{emptied}
            << Status::TooLong << QByteArray("123456789KCEMT");
        QTest::newRow("N far above the default maximum")
            << kctxtHead(0, 0, 0x7FFFFFFF) << max << QList<ChatMessage>{} << Status::TooLong
            << QByteArray();
    }
    void streams() {
        QFETCH(QByteArray, wire);
        QFETCH(qint32, maxText);
        QFETCH(QList<ChatMessage>, messages);
        QFETCH(Status, last);
        QFETCH(QByteArray, left);
        for (const int piece : {0, 1, 3}) {
            const Read read = readAll(wire, piece, maxText);
            QCOMPARE(read.messages, messages);
            QCOMPARE(read.last, last);
            if (last != Status::TooLong)
                QCOMPARE(read.left, left);
            else // what came after the refused length stays where it was, as much as had come
                QVERIFY(left.startsWith(read.left));
        }
    }

    // A refused length is refused before any text has come, and the reader stays refused.
    void tooLongIsDecidedByTheLengthAlone() {
        CChatReader reader;
        QByteArray buffer = kctxtHead(4, 6, CChatReader::kDefaultMaxTextLength + 1);
        QCOMPARE(reader.take(buffer), Status::TooLong);
        QCOMPARE(reader.message(), ChatMessage::replace(4, 6, ""));
        QCOMPARE(reader.heldBytes(), qsizetype(0));
        buffer = ChatMessage::withoutFields(Type::Kcemt).encode();
        QCOMPARE(reader.take(buffer), Status::TooLong);
        QCOMPARE(buffer.size(), qsizetype(5));
    }

    // The longest text goes through a buffer much smaller than itself, and the memory set aside
    // for it follows what has arrived, whatever length was announced.
    void longestTextThroughASmallBuffer() {
        const qint32 length = CChatReader::kDefaultMaxTextLength;
        QByteArray text(length, '\0');
        for (qint32 i = 0; i < length; ++i)
            text[i] = char(i * 7 + i / 251);
        const QByteArray wire = ChatMessage::replace(0, 0, text).encode();
        CChatReader reader;
        QByteArray buffer;
        constexpr qsizetype kPiece = 1000;
        Status status = Status::Incomplete;
        qsizetype fed = 0;
        while (status == Status::Incomplete && fed < wire.size()) {
            buffer += wire.mid(fed, kPiece);
            fed += kPiece;
            status = reader.take(buffer);
            QVERIFY(buffer.isEmpty());
            if (status == Status::Incomplete)
                QVERIFY2(reader.heldBytes() <=
                             reader.message().text.size() + CChatReader::kTextChunk,
                         qPrintable(QString::number(reader.heldBytes())));
        }
        QCOMPARE(status, Status::Complete);
        QVERIFY(reader.message().text == text);
    }

    // A new maximum holds from the next length read; a text under way keeps the one it had.
    void maximumChangesForTheNextLength() {
        CChatReader reader(4);
        QByteArray buffer = kctxtHead(0, 0, 4) + "ab";
        QCOMPARE(reader.take(buffer), Status::Incomplete);
        reader.setMaxTextLength(2);
        buffer = "cd" + kctxtHead(0, 0, 2) + "ef" + kctxtHead(0, 0, 3);
        QCOMPARE(reader.take(buffer), Status::Complete);
        QCOMPARE(reader.message().text, QByteArray("abcd"));
        QCOMPARE(reader.take(buffer), Status::Complete);
        QCOMPARE(reader.message().text, QByteArray("ef"));
        QCOMPARE(reader.take(buffer), Status::TooLong);
    }
};

QTEST_GUILESS_MAIN(ChatReaderTest)
#include "tst_chatreader.moc"
