/*
 * Checks TextFileCodec's decode, decodeAs and encode as a pair. Decode reads bytes into text plus
 * a format: an encoding (UTF-8 or Latin-1), a byte order mark flag, a main line end and a standIns
 * flag. Encode must turn that text and format back into the same bytes. Table rows pin down how
 * mixed line ends and NUL turn into control pictures, when a file falls back to Latin-1, and how
 * edited text is written. A seeded random sweep then checks the round trip and editor safety over
 * twenty thousand byte strings.
 */
#include "document/TextFileCodec.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Expected texts are built from these. In the rows below, a NUL byte, a bare CR in an LF file, and
// a bare LF in a CR LF or CR file come out as these pictures, so each real line break is one '\n'.
const QString kNul(QChar(TextFileCodec::kNulPicture));
const QString kCr(QChar(TextFileCodec::kCrPicture));
const QString kLf(QChar(TextFileCodec::kLfPicture));

// With size left at -1 the text ends at its first NUL; pass a size to keep embedded NUL bytes, as
// the NUL row does with 3.
QByteArray bytes(const char* text, qsizetype size = -1) {
    return size < 0 ? QByteArray(text) : QByteArray(text, size);
}

// Bytes that exercise what the codec decides on: line ends of every kind, NUL, Latin-1 letters,
// pieces and wholes of UTF-8 sequences (é, the CR picture U+240D, U+2029, a surrogate's
// encoding), the byte order mark.
QByteArray randomBytes(QRandomGenerator& random) {
    // Whole and cut-off multi-byte sequences are mixed, so a random string may be valid UTF-8,
    // nearly valid, or plainly Latin-1.
    static const QList<QByteArray> pieces{"\r",
                                          "\n",
                                          "\r\n",
                                          QByteArray(1, '\0'),
                                          "a",
                                          "Z",
                                          " ",
                                          "\t",
                                          "\xe9",
                                          "\xa0",
                                          "\xc3\xa9",
                                          "\xc3",
                                          "\xa9",
                                          "\xe2\x90\x8d",
                                          "\xe2\x90",
                                          "\xe2\x80\xa9",
                                          "\xed\xa0\x80",
                                          "\xef\xbb\xbf",
                                          "\xef\xb7\x90",
                                          "\xf0\x9f\x98\x80",
                                          "\xff"};
    QByteArray out;
    // Zero to 23 pieces, so the empty file is drawn now and then too.
    const int count = int(random.bounded(24));
    for (int i = 0; i < count; ++i) {
        // One pick in eight is an arbitrary byte, reaching values the piece list lacks.
        if (random.bounded(8) == 0)
            out += char(random.bounded(256));
        else
            out += pieces[random.bounded(int(pieces.size()))];
    }
    return out;
}

// Valid UTF-8 text that may use line ends of every kind, NUL, and the characters the codec
// treats with care (control pictures, U+2028, U+2029, U+FEFF, U+FFFC, characters beyond U+FFFF).
QByteArray randomUtf8(QRandomGenerator& random) {
    // CR, LF and NUL are valid UTF-8 too, so even a file that decodes as UTF-8 must have them
    // mapped for the text to stay editor safe.
    static const QList<char32_t> specials{U'\r',     U'\n',     U'\0',        U'\u2400', U'\u240A',
                                          U'\u240D', U'\u2028', U'\u2029',    U'\uFEFF', U'\uFFFC',
                                          U'\u00E9', U'\u20AC', U'\U0001F600'};
    QString text;
    const int count = int(random.bounded(24));
    for (int i = 0; i < count; ++i) {
        // One pick in three is a special, the rest are lowercase ASCII letters.
        const char32_t c = random.bounded(3) == 0 ? specials[random.bounded(int(specials.size()))]
                                                  : char32_t(u'a' + random.bounded(26));
        // fromUcs4 turns a code point beyond U+FFFF into a surrogate pair, and toUtf8 then writes
        // its four-byte form.
        text += QString::fromUcs4(&c, 1);
    }
    return text.toUtf8();
}

// What an editor must never be given: it would take them for line breaks or lose them.
bool editorSafe(const QString& text) {
    for (const QChar c : text) {
        // '\n' is allowed: it is the one line break decoded text uses, as the table rows show.
        if (c == u'\r' || c.isNull() || c == QChar::ParagraphSeparator || c == u'\uFDD0' ||
            c == u'\uFDD1')
            return false;
    }
    return true;
}

} // namespace

// addColumn and QFETCH need these enum types registered as metatypes.
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(LineEnd)

class TextFileCodecTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What a file shows and which format it is found in.
    void decodeFindsTextAndFormat_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<LineEnd>("lineEnd");
        QTest::addColumn<bool>("standIns");
        const auto utf8 = TextEncoding::Utf8;
        const auto latin1 = TextEncoding::Latin1;
        // An empty file decodes as UTF-8 with LF and standIns set, and encodes back to nothing.
        QTest::newRow("empty") << QByteArray() << QString() << utf8 << false << LineEnd::Lf << true;
        QTest::newRow("one line") << bytes("abc") << QStringLiteral("abc") << utf8 << false
                                  << LineEnd::Lf << true;
        QTest::newRow("LF") << bytes("a\nb\n") << QStringLiteral("a\nb\n") << utf8 << false
                            << LineEnd::Lf << true;
        QTest::newRow("CR LF") << bytes("a\r\nb\r\n") << QStringLiteral("a\nb\n") << utf8 << false
                               << LineEnd::CrLf << true;
        QTest::newRow("CR") << bytes("a\rb\r") << QStringLiteral("a\nb\n") << utf8 << false
                            << LineEnd::Cr << true;
        QTest::newRow("mostly CR LF, one LF")
            << bytes("a\r\nb\r\nc\nd") << (QStringLiteral("a\nb\nc") + kLf + u'd') << utf8 << false
            << LineEnd::CrLf << true;
        QTest::newRow("mostly LF, one CR LF")
            << bytes("a\nb\r\nc\n") << (QStringLiteral("a\nb") + kCr + QStringLiteral("\nc\n"))
            << utf8 << false << LineEnd::Lf << true;
        // The CR before a CR LF counts as a bare CR. Two CR LF and no LF make CR LF the line end,
        // so the lone CR becomes kCr.
        QTest::newRow("bare CR before a CR LF")
            << bytes("a\r\r\nb\r\n") << (u'a' + kCr + QStringLiteral("\nb\n")) << utf8 << false
            << LineEnd::CrLf << true;
        // One LF and one CR LF tie and LF is chosen; the CR LF's CR is then a bare CR and shows as
        // kCr.
        QTest::newRow("a tie goes to LF")
            << bytes("a\nb\r\n") << (QStringLiteral("a\nb") + kCr + u'\n') << utf8 << false
            << LineEnd::Lf << true;
        // Three CRs beat one CR LF: that CR still ends a line, and its LF becomes kLf.
        QTest::newRow("mostly CR, one CR LF")
            << bytes("a\rb\rc\r\n") << (QStringLiteral("a\nb\nc\n") + kLf) << utf8 << false
            << LineEnd::Cr << true;
        QTest::newRow("NUL") << bytes("a\0b", 3) << (u'a' + kNul + u'b') << utf8 << false
                             << LineEnd::Lf << true;
        QTest::newRow("UTF-8") << bytes("caf\xc3\xa9 \xe2\x82\xac\n")
                               << QStringLiteral("caf\u00e9 \u20ac\n") << utf8 << false
                               << LineEnd::Lf << true;
        // The mark is dropped from the text and kept in byteOrderMark, so encode writes it again.
        QTest::newRow("UTF-8 with a mark") << bytes("\xef\xbb\xbfhi\r\n") << QStringLiteral("hi\n")
                                           << utf8 << true << LineEnd::CrLf << true;
        // Bytes that are not valid UTF-8 send the whole file to Latin-1, each byte becoming the
        // character of the same value.
        QTest::newRow("Latin-1") << bytes("caf\xe9\xa0\r\n") << QStringLiteral("caf\u00e9\u00a0\n")
                                 << latin1 << false << LineEnd::CrLf << true;
        // Valid UTF-8 with a single line end kind needs no pictures, so a picture character in the
        // file stays itself and standIns is false.
        QTest::newRow("a control picture of its own")
            << bytes("\xe2\x90\x8d is CR\n") << QStringLiteral("\u240d is CR\n") << utf8 << false
            << LineEnd::Lf << false;
        // The file holds a picture of its own and needs pictures for the CR LF's CR in an LF file.
        // Decoding as Latin-1 spreads the picture's bytes over three characters, so only the
        // inserted kCr is a picture.
        QTest::newRow("a control picture and a stray CR")
            << bytes("\xe2\x90\x8d\r\n\n")
            << (QStringLiteral("\u00e2\u0090\u008d") + kCr + u'\n' + u'\n') << latin1 << false
            << LineEnd::Lf << true;
        // U+2029 and U+FDD0 are valid UTF-8 but must not reach an editor, so such files are read
        // as Latin-1, three characters per sequence.
        QTest::newRow("U+2029") << bytes("a\xe2\x80\xa9") << QStringLiteral("a\u00e2\u0080\u00a9")
                                << latin1 << false << LineEnd::Lf << true;
        QTest::newRow("U+FDD0") << bytes("\xef\xb7\x90") << QStringLiteral("\u00ef\u00b7\u0090")
                                << latin1 << false << LineEnd::Lf << true;
        // An encoded surrogate is not valid UTF-8, so the file is Latin-1 as well.
        QTest::newRow("encoded surrogate")
            << bytes("\xed\xa0\x80") << QStringLiteral("\u00ed\u00a0\u0080") << latin1 << false
            << LineEnd::Lf << true;
        // A mark followed by non-UTF-8 bytes gives Latin-1 with byteOrderMark false: the mark's
        // three bytes stay in the text as characters.
        QTest::newRow("mark, then not UTF-8")
            << bytes("\xef\xbb\xbf\xe9") << QStringLiteral("\u00ef\u00bb\u00bf\u00e9") << latin1
            << false << LineEnd::Lf << true;
    }
    void decodeFindsTextAndFormat() {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        QFETCH(bool, mark);
        QFETCH(LineEnd, lineEnd);
        QFETCH(bool, standIns);
        const DecodedText decoded = TextFileCodec::decode(file);
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.format.encoding, encoding);
        QCOMPARE(decoded.format.byteOrderMark, mark);
        QCOMPARE(decoded.format.lineEnd, lineEnd);
        QCOMPARE(decoded.format.standIns, standIns);
        // This makes every row a round trip: the format decode found must write the file back
        // unchanged.
        QCOMPARE(TextFileCodec::encode(decoded.text, decoded.format), file);
    }

    // An edited text is written in its file's encoding and line ends; an editor's paragraph
    // separator is a line break too.
    void editedTextKeepsTheFormat_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QByteArray>("written");
        // '\n' is written as the file's CR LF, and ü as one Latin-1 byte. The literal is split
        // after \xfc because a hex escape would otherwise swallow the following "be".
        QTest::newRow("CR LF, Latin-1")
            << bytes("caf\xe9\r\n") << QStringLiteral("caf\u00e9\n\u00fcber\n")
            << bytes("caf\xe9\r\n\xfc"
                     "ber\r\n");
        // A U+2029 from the editor is written as the file's CR, just like '\n', and the mark is
        // written again in front.
        QTest::newRow("CR, UTF-8 with a mark")
            << bytes("\xef\xbb\xbf\xc3\xa9\r") << QStringLiteral("\u00e9\u2029\u20ac")
            << bytes("\xef\xbb\xbf\xc3\xa9\r\xe2\x82\xac");
        // The file is LF (two LF against one CR LF). Each kCr in the edited text is written as a
        // CR byte, both the one kept from the file and the one typed at the end.
        QTest::newRow("LF, stray CR kept, one typed")
            << bytes("a\r\nb\n\n") << (QStringLiteral("a") + kCr + QStringLiteral("\nb") + kCr)
            << bytes("a\r\nb\r");
        // With standIns false a picture character is written as its own UTF-8 bytes, including a
        // newly typed one.
        QTest::newRow("own control picture stays a character")
            << bytes("\xe2\x90\x80\n") << QStringLiteral("\u2400\n\u2400")
            << bytes("\xe2\x90\x80\n\xe2\x90\x80");
    }
    void editedTextKeepsTheFormat() {
        QFETCH(QByteArray, file);
        QFETCH(QString, edited);
        QFETCH(QByteArray, written);
        const TextFileFormat format = TextFileCodec::decode(file).format;
        QCOMPARE(TextFileCodec::encode(edited, format), written);
    }

    // encode's result tests false when a character has no Latin-1 byte, as with the euro sign; the
    // pound sign fits in one byte.
    void latin1CannotHoldEveryCharacter() {
        const TextFileFormat latin1 = TextFileCodec::decode(bytes("\xe9")).format;
        QCOMPARE(latin1.encoding, TextEncoding::Latin1);
        QVERIFY(!TextFileCodec::encode(QStringLiteral("10 \u20ac"), latin1));
        QCOMPARE(TextFileCodec::encode(QStringLiteral("10 \u00a3"), latin1), bytes("10 \xa3"));
    }

    // Chat text is single-byte with CR LF line breaks; read in that format, any bytes come back.
    void decodeAsChatTextIsExact() {
        const TextFileFormat chat{TextEncoding::Latin1, false, LineEnd::CrLf, true};
        // The size of 16 keeps the NUL. Given a format, decodeAs does not judge the bytes: the
        // bare CR and LF become pictures, and the UTF-8 pair is read as two Latin-1 characters.
        const QByteArray text("Hi\r\nbare\rLF\n\0\xe9\xc3\xa9", 16);
        const QString shown = TextFileCodec::decodeAs(text, chat);
        QCOMPARE(shown, QStringLiteral("Hi\nbare") + kCr + QStringLiteral("LF") + kLf + kNul +
                            QStringLiteral("\u00e9\u00c3\u00a9"));
        QCOMPARE(TextFileCodec::encode(shown, chat), text);
    }

    // Whatever the bytes, the text shown is safe for an editor and writes back byte for byte.
    void everyByteStringRoundTrips() {
        // A fixed seed keeps the sequence, and so any failure, the same on every run.
        QRandomGenerator random(20261213);
        for (int i = 0; i < 20000; ++i) {
            // Odd rounds use arbitrary bytes, even rounds valid UTF-8.
            const QByteArray file = i % 2 ? randomBytes(random) : randomUtf8(random);
            const DecodedText decoded = TextFileCodec::decode(file);
            // The failure message carries the input as space-separated hex bytes.
            if (!editorSafe(decoded.text) ||
                TextFileCodec::encode(decoded.text, decoded.format) != file)
                QFAIL(qPrintable(QStringLiteral("not kept: ") +
                                 QString::fromLatin1(file.toHex(' '))));
        }
    }
};

// The codec needs no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TextFileCodecTest)
#include "tst_textfilecodec.moc"
