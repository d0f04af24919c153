// A Remote Chat Window's mirror against a plain reference: a byte string edited as an edit
// control edits it, with the peer's positions translated by the two bases. The display the
// mirror asks for, edit by edit, must always equal its text with soft breaks added.

#include "chat/CRemoteMirror.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

using Type = ChatMessage::Type;

// The window as an edit control would hold it, given the same messages.
struct Reference {
    // The bytes the window would hold, indexed as the wire counts them, so CR LF is two positions
    // here.
    QByteArray text;
    // The offset the peer last announced with KCMOS or KCMOA; KCPOS and KCEMT set it back to 0.
    qint64 peerBase = 0;
    // Where the peer's current window begins in text: 0 at first, and just past the closed notice
    // after each KCPOS.
    qint64 mirrorBase = 0;
    // A byte index into text, moved by KCTXT and KCSSL.
    qint64 caret = 0;

    // Maps a peer position to a byte index: subtract peerBase, add mirrorBase, then clamp to the
    // peer's window. With peerBase 40, mirrorBase 0 and text "abc", position 41 gives 1, and
    // position 3 gives -37, clamped to 0.
    qint64 shown(qint32 position) const {
        // Any negative position means the end of the text.
        if (position < 0)
            return text.size();
        return std::clamp<qint64>(position - peerBase + mirrorBase, mirrorBase, text.size());
    }
    // Applies one message the way an edit control would, so the mirror's bytes, bases and caret
    // can be checked against it after every message.
    void apply(const ChatMessage& m) {
        switch (m.type) {
        // With start -1 the text goes in at the caret and end is ignored. Otherwise both ends are
        // mapped and either may be the lower one. For example, "abcdefg" with 3,5,"x" replaces
        // [3,5) and gives "abcxfg" with the caret at 4.
        case Type::Kctxt: {
            const qint64 start =
                m.start == -1 ? std::clamp<qint64>(caret, mirrorBase, text.size()) : shown(m.start);
            const qint64 end = m.start == -1 ? start : shown(m.end);
            const qint64 low = std::min(start, end);
            text.replace(low, std::max(start, end) - low, m.text);
            caret = low + m.text.size();
            break;
        }
        // The caret follows the selection's end, mapped like a KCTXT position; start -1 keeps the
        // caret where it was, pulled back into the window.
        case Type::Kcssl:
            caret =
                m.start == -1 ? std::clamp<qint64>(caret, mirrorBase, text.size()) : shown(m.end);
            break;
        // Unlike KCPOS, this drops the earlier transcript and its notices as well.
        case Type::Kcemt:
            text.clear();
            peerBase = mirrorBase = caret = 0;
            break;
        // The peer's next window starts after the notice, and shown() clamps at mirrorBase, so
        // nothing before it can be reached again.
        case Type::Kcpos:
            text += CRemoteMirror::closedNotice();
            mirrorBase = caret = text.size();
            peerBase = 0;
            break;
        // Only the base changes here; whether a KCMOS is answered is checked on the mirror in
        // answersAndSounds.
        case Type::Kcmos:
        case Type::Kcmoa:
            peerBase = m.offset;
            break;
        // Unknown and other types leave everything as it was.
        default:
            break;
        }
    }
};

// What the document holds after the mirror's display edits, applied one after the other.
void applyEdits(QString& document, const CRemoteMirror::Outcome& outcome) {
    // Each edit's position refers to the document as the earlier edits left it, so they must be
    // applied in order, and each must fall inside it.
    for (const CRemoteMirror::DisplayEdit& edit : outcome.edits) {
        QVERIFY(edit.position >= 0 && edit.removed >= 0 &&
                edit.position + edit.removed <= document.size());
        document.replace(edit.position, edit.removed, edit.inserted);
    }
}

// The plain text a reader would see, with line breaks as '\n', to compare against the mirror's
// plainText, which leaves out soft breaks.
QString plainOf(const QByteArray& bytes) {
    return CChatText::render(bytes).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Measures in characters between paragraph separators, so a display with none counts as one line.
int longestDisplayLine(const QString& display) {
    int longest = 0;
    for (const QStringView line : QStringView(display).split(QChar::ParagraphSeparator))
        longest = std::max(longest, int(line.size()));
    return longest;
}

// Everything a mirror must keep true after each message: its bytes are the reference's, the
// document built from its edits is its display, the display without soft breaks is the text,
// every position maps there and back, and no displayed line is longer than a piece.
void checkMirror(const CRemoteMirror& mirror, const Reference& reference, const QString& document) {
    QCOMPARE(mirror.text().text(), reference.text);
    QCOMPARE(mirror.mirrorBase(), int(reference.mirrorBase));
    // The document is rebuilt only from the mirror's incremental edits, so this shows the edits
    // and the full display never drift apart.
    QCOMPARE(document, mirror.displayText());
    QCOMPARE(mirror.displayLength(), int(document.size()));
    QCOMPARE(mirror.plainText(0, mirror.displayLength()), plainOf(reference.text));
    // Soft breaks must keep every displayed line within one piece.
    QVERIFY(longestDisplayLine(document) <= CRemoteMirror::kPieceLength);
    const int editorLength = mirror.text().editorLength();
    // Samples the start, two inner positions and the end; each must map to the display and back
    // unchanged.
    for (int e : {0, editorLength / 3, editorLength / 2, editorLength}) {
        QCOMPARE(mirror.fromDisplay(mirror.toDisplay(e)), e);
        // The character at each mapped display position must be the one at that editor position,
        // so no soft break sits where a character maps. At the end both sides are empty.
        QCOMPARE(document.mid(mirror.toDisplay(e), 1),
                 CChatText::render(mirror.text().text()).mid(e, 1));
    }
}

// Shorthand for a KCTXT message, so the data rows stay short.
ChatMessage text(qint32 start, qint32 end, const QByteArray& bytes) {
    return ChatMessage::replace(start, end, bytes);
}

} // namespace

// Needed for QList<ChatMessage> to serve as a QTest data column.
Q_DECLARE_METATYPE(QList<ChatMessage>)

class RemoteMirrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row: the messages in order, then the mirror's bytes, its bases and the caret shown.
    void messages_data() {
        QTest::addColumn<QList<ChatMessage>>("messages");
        QTest::addColumn<QByteArray>("mirror");
        QTest::addColumn<int>("peerBase");
        QTest::addColumn<int>("mirrorBase");
        // Counted on the display, as the mirror reports it in outcome.caret.
        QTest::addColumn<int>("caret"); // display position

        const QByteArray notice = CRemoteMirror::closedNotice();
        const auto offset = [](Type type, qint32 n) { return ChatMessage::withOffset(type, n); };
        const auto bare = [](Type type) { return ChatMessage::withoutFields(type); };

        // Replacing [3,5) in "abcdefg" with "x" gives "abcxfg", and the caret lands after the "x",
        // at 4.
        QTest::newRow("KCTXT 3,5 x with both bases 0")
            << QList<ChatMessage>{text(0, 0, "abcdefg"), text(3, 5, "x")} << QByteArray("abcxfg")
            << 0 << 0 << 4;
        // 40 - 40 + 0 = 0, so the peer's first position is the mirror's first byte.
        QTest::newRow("peer base 40: KCTXT 40,40 lands at 0")
            << QList<ChatMessage>{offset(Type::Kcmoa, 40), text(40, 40, "y")} << QByteArray("y")
            << 40 << 0 << 1;
        // Position 3 maps to -37 and clamps to 0, and 41 maps to 1, so [0,1) becomes "Z".
        QTest::newRow("positions below the peer base land at the mirror base")
            << QList<ChatMessage>{offset(Type::Kcmos, 40), text(40, 40, "abc"), text(3, 41, "Z")}
            << QByteArray("Zbc") << 40 << 0 << 1;
        // The bytes before the new window are "hi" and the whole notice, so mirrorBase is 2 plus
        // the notice's length.
        QTest::newRow("after KCPOS the peer's new window lands after the notice")
            << QList<ChatMessage>{text(0, 0, "hi"), bare(Type::Kcpos), text(0, 0, "n")}
            << QByteArray("hi" + notice + "n") << 0 << int(2 + notice.size())
            << int(notice.size() + 1); // "hi", the notice with its two CR LF shown as one each, "n"
        QTest::newRow("KCPOS with a peer base: the new window still counts from 0")
            << QList<ChatMessage>{offset(Type::Kcmoa, 40), text(40, 40, "hi"), bare(Type::Kcpos),
                                  text(0, 0, "n")}
            << QByteArray("hi" + notice + "n") << 0 << int(2 + notice.size())
            << int(notice.size() + 1);
        // The end 1000 clamps to the text's size and the start 0 to mirrorBase, so "n" is appended
        // and "hi" survives.
        QTest::newRow("the old transcript cannot be reached after KCPOS")
            << QList<ChatMessage>{text(0, 0, "hi"), bare(Type::Kcpos), text(0, 1000, "n")}
            << QByteArray("hi" + notice + "n") << 0 << int(2 + notice.size())
            << int(notice.size() + 1);
        QTest::newRow("KCEMT empties notices and resets both bases")
            << QList<ChatMessage>{offset(Type::Kcmoa, 7), text(7, 7, "hi"),  bare(Type::Kcpos),
                                  text(0, 0, "x"),        bare(Type::Kcemt), text(0, 0, "new")}
            << QByteArray("new") << 0 << 0 << 3;
        // An empty KCTXT removes [1,4), the "bcd".
        QTest::newRow("length 0 deletes")
            << QList<ChatMessage>{text(0, 0, "abcdef"), text(1, 4, QByteArray())}
            << QByteArray("aef") << 0 << 0 << 1;
        // The explicit length of 7 keeps the zero byte; bare CR and bare LF each take one display
        // position, so the caret shows at 7.
        QTest::newRow("bare CR, bare LF and zero bytes are kept")
            << QList<ChatMessage>{text(0, 0, QByteArray("a\rb\nc\0d", 7))}
            << QByteArray("a\rb\nc\0d", 7) << 0 << 0 << 7;
        // End -1 maps to 3, so [1,3) of "abc" becomes "Z".
        QTest::newRow("end -1 is the end")
            << QList<ChatMessage>{text(0, 0, "abc"), text(1, -1, "Z")} << QByteArray("aZ") << 0 << 0
            << 2;
        // The select puts the caret at 1, and the KCTXT's end 3 is not used.
        QTest::newRow("start -1 inserts at the caret")
            << QList<ChatMessage>{text(0, 0, "abc"), ChatMessage::select(1, 1), text(-1, 3, "Z")}
            << QByteArray("aZbc") << 0 << 0 << 2;
        // Both -7s mean the end, so "Z" is appended.
        QTest::newRow("a negative start is the end")
            << QList<ChatMessage>{text(0, 0, "abc"), text(-7, -7, "Z")} << QByteArray("abcZ") << 0
            << 0 << 4;
        // Both 70 and 90 clamp to 3, the end of "abc".
        QTest::newRow("beyond the end is the end")
            << QList<ChatMessage>{text(0, 0, "abc"), text(70, 90, "Z")} << QByteArray("abcZ") << 0
            << 0 << 4;
        // The caret goes to byte 3, just after the CR LF, which shows as one character, so the
        // display caret is 2.
        QTest::newRow("KCSSL selects, backwards too")
            << QList<ChatMessage>{text(0, 0, "a\r\nbc"), ChatMessage::select(5, 3)}
            << QByteArray("a\r\nbc") << 0 << 0 << 2;
        // The caret stays at 1, where the first select left it.
        QTest::newRow("KCSSL -1 leaves the caret")
            << QList<ChatMessage>{text(0, 0, "abc"), ChatMessage::select(1, 1),
                                  ChatMessage::select(-1, 3)}
            << QByteArray("abc") << 0 << 0 << 1;
        // The last caret reported is still 3, from the KCTXT, since the unknown message reports
        // none.
        QTest::newRow("an unknown tag changes nothing")
            << QList<ChatMessage>{text(0, 0, "abc"), ChatMessage{}} << QByteArray("abc") << 0 << 0
            << 3;
    }
    void messages() {
        QFETCH(QList<ChatMessage>, messages);
        QFETCH(QByteArray, mirror);
        QFETCH(int, peerBase);
        QFETCH(int, mirrorBase);
        QFETCH(int, caret);
        CRemoteMirror remote;
        Reference reference;
        QString document;
        // Stays -1 unless some outcome selects, so a row that expects a caret fails if none is
        // reported.
        int caretShown = -1;
        for (const ChatMessage& m : messages) {
            const CRemoteMirror::Outcome outcome = remote.apply(m);
            QVERIFY(!outcome.broken);
            applyEdits(document, outcome);
            reference.apply(m);
            if (outcome.selects)
                caretShown = outcome.caret;
        }
        QCOMPARE(remote.text().text(), mirror);
        QCOMPARE(reference.text, mirror);
        QCOMPARE(remote.peerBase(), peerBase);
        QCOMPARE(remote.mirrorBase(), mirrorBase);
        // Short text gets no soft breaks, so the display must equal the plain rendering.
        QCOMPARE(document, CChatText::render(mirror));
        QCOMPARE(caretShown, caret);
    }

    // Only the first KCMOS is answered; KCSTH asks for the sound and changes nothing.
    void answersAndSounds() {
        CRemoteMirror remote;
        // The first KCMOS asks for a KCMOA reply and sets the peer base.
        QVERIFY(remote.apply(ChatMessage::withOffset(Type::Kcmos, 40)).replyWithOffset);
        QCOMPARE(remote.peerBase(), 40);
        // A later KCMOS still moves the base to 9 but asks for no second reply.
        const CRemoteMirror::Outcome again = remote.apply(ChatMessage::withOffset(Type::Kcmos, 9));
        QVERIFY(!again.replyWithOffset);
        QCOMPARE(remote.peerBase(), 9);
        // KCMOA never asks for a reply.
        QVERIFY(!remote.apply(ChatMessage::withOffset(Type::Kcmoa, 3)).replyWithOffset);

        const CRemoteMirror::Outcome still = remote.apply(ChatMessage::withoutFields(Type::Kcsth));
        QVERIFY(still.playStillThere);
        QVERIFY(still.edits.isEmpty());
        QVERIFY(!still.selects);
        QCOMPARE(remote.text().length(), 0);
    }

    // Nothing may take the mirror past the most a window holds: such a message breaks the
    // connection and changes nothing.
    void sizeBound_data() {
        QTest::addColumn<QList<ChatMessage>>("messages");
        QTest::addColumn<bool>("broken");
        const int most = CChatText::kMaxLength;
        const int notice = int(CRemoteMirror::closedNotice().size());
        QTest::newRow("fills the window exactly")
            << QList<ChatMessage>{text(0, 0, QByteArray(most, 'a'))} << false;
        // (most - 5) + 6 is most + 1, one byte past the bound.
        QTest::newRow("one byte over") << QList<ChatMessage>{text(0, 0, QByteArray(most - 5, 'a')),
                                                             text(0, 0, QByteArray(6, 'b'))}
                                       << true;
        // Replacing 10 bytes with 10 keeps the length at exactly most.
        QTest::newRow("a replacement that stays within")
            << QList<ChatMessage>{text(0, 0, QByteArray(most, 'a')), text(0, 10, "0123456789")}
            << false;
        // (most - notice + 1) + notice is most + 1, so even KCPOS must be refused.
        QTest::newRow("the notice would not fit")
            << QList<ChatMessage>{text(0, 0, QByteArray(most - notice + 1, 'a')),
                                  ChatMessage::withoutFields(Type::Kcpos)}
            << true;
        QTest::newRow("the notice just fits")
            << QList<ChatMessage>{text(0, 0, QByteArray(most - notice, 'a')),
                                  ChatMessage::withoutFields(Type::Kcpos)}
            << false;
    }
    // Every message but the last must fit. A refused last message must leave no edits and the
    // bytes unchanged, and the length never exceeds the bound either way.
    void sizeBound() {
        QFETCH(QList<ChatMessage>, messages);
        QFETCH(bool, broken);
        CRemoteMirror remote;
        for (int i = 0; i < messages.size() - 1; ++i)
            QVERIFY(!remote.apply(messages[i]).broken);
        const QByteArray before = remote.text().text();
        const CRemoteMirror::Outcome last = remote.apply(messages.last());
        QCOMPARE(last.broken, broken);
        if (broken) {
            QVERIFY(last.edits.isEmpty());
            QCOMPARE(remote.text().text(), before);
        }
        QVERIFY(remote.text().length() <= CChatText::kMaxLength);
    }

    // Kiv's own time stamp at the start moves the peer's text, and later positions follow it.
    void prependKeepsTranslation() {
        // The peer's position 7, the end of its "message", still lands after it, at byte 14, so
        // the prepended stamp sits outside what the peer addresses.
        CRemoteMirror remote;
        QString document;
        applyEdits(document, remote.apply(text(0, 0, "message")));
        applyEdits(document, remote.prepend("stamp\r\n"));
        applyEdits(document, remote.apply(text(7, 7, "!")));
        QCOMPARE(remote.text().text(), QByteArray("stamp\r\nmessage!"));
        QCOMPARE(document, remote.displayText());
    }

    // One line of a million characters is shown in pieces; edits in its middle change only the
    // pieces around them, and the display always maps back to the text.
    void softBreaksInALongLine() {
        CRemoteMirror remote;
        Reference reference;
        QString document;
        // Returns the characters removed plus inserted across the display edits, a measure of how
        // much of the display one message rewrote.
        const auto send = [&](const ChatMessage& m) {
            const CRemoteMirror::Outcome outcome = remote.apply(m);
            applyEdits(document, outcome);
            reference.apply(m);
            int changed = 0;
            for (const CRemoteMirror::DisplayEdit& edit : outcome.edits)
                changed += edit.removed + int(edit.inserted.size());
            return changed;
        };
        // A letter every 997 bytes keeps the pieces from all looking alike, so a wrong cut shows
        // in the comparisons.
        QByteArray line(1000000, 'x');
        for (int i = 0; i < line.size(); i += 997)
            line[i] = char('a' + i % 26);
        send(text(0, 0, line));
        checkMirror(remote, reference, document);
        // At least n/kPieceLength - 1 breaks keeps every piece within its length; at most
        // 2n/kPieceLength keeps the pieces from being cut far shorter than needed.
        QVERIFY(remote.softBreakCount() >= 1000000 / CRemoteMirror::kPieceLength - 1);
        QVERIFY(remote.softBreakCount() <= 2 * 1000000 / CRemoteMirror::kPieceLength);

        int largestChange = 0;
        // Inserts at 300 consecutive positions near the middle, so the piece there grows past its
        // length several times.
        for (int i = 0; i < 300; ++i)
            largestChange = std::max(largestChange, send(text(500000 + i, 500000 + i, "m")));
        checkMirror(remote, reference, document);
        // Growing a piece past its length re-cuts a few pieces, never the line.
        QVERIFY2(largestChange <= 8 * CRemoteMirror::kPieceLength,
                 qPrintable(QString::number(largestChange)));

        send(text(400000, 400010, "\r\n"));    // a line break in the middle
        send(text(100, 250000, QByteArray())); // a long stretch removed
        send(text(0, 0, "\n"));
        send(ChatMessage::select(300000, 300100));
        checkMirror(remote, reference, document);

        // Copying a selection across soft breaks gives the text without them.
        const int from = remote.toDisplay(1000);
        const int to = remote.toDisplay(9000);
        QCOMPARE(
            remote.plainText(from, to),
            plainOf(reference.text.mid(remote.text().toWire(1000),
                                       remote.text().toWire(9000) - remote.text().toWire(1000))));
    }

    // Thousands of random messages, long lines and line breaks of every kind among them,
    // against the reference.
    void randomMessages_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("chunkSize");
        QTest::newRow("seed 1") << 1u << CChatText::kDefaultChunkSize;
        // The same walk, run with a chunk size of 4 as well as the default.
        QTest::newRow("seed 2, small chunks") << 2u << 4;
        QTest::newRow("seed 3") << 3u << CChatText::kDefaultChunkSize;
    }
    void randomMessages() {
        QFETCH(quint32, seed);
        QFETCH(int, chunkSize);
        QRandomGenerator random(seed);
        CRemoteMirror remote(chunkSize);
        Reference reference;
        QString document;
        // CR, LF, zero and space among the letters, so CR LF pairs, bare breaks and zeros all
        // arise by chance.
        const char alphabet[] = {'a', 'b', 'c', '\r', '\n', '\0', ' '};
        // One call in ten gives a long line of 1500 to 4999 'A's. Kinds 1 and 2 may give nothing,
        // which makes a KCTXT a deletion, and the rest give 1 to 5 bytes.
        const auto randomBytes = [&] {
            const int kind = int(random.bounded(10));
            if (kind == 0) // a long line
                return QByteArray(int(random.bounded(1500, 5000)), char('A' + kind));
            QByteArray bytes;
            const int count = int(random.bounded(kind < 3 ? 0 : 1, 6));
            for (int i = 0; i < count; ++i)
                bytes += alphabet[random.bounded(int(sizeof alphabet))];
            return bytes;
        };
        // One in twenty is -1, one in twenty another negative, and the rest range from 0 to 19
        // past the text plus peer base, so positions beyond the end and below the base both occur.
        const auto position = [&]() -> qint32 {
            const int kind = int(random.bounded(20));
            if (kind == 0)
                return -1;
            if (kind == 1)
                return -qint32(random.bounded(1, 100));
            return qint32(random.bounded(int(reference.text.size() + reference.peerBase + 20)));
        };
        for (int step = 0; step < 4000; ++step) {
            ChatMessage m;
            // Out of 100: 75 KCTXT, 15 KCSSL, 2 KCMOA, 1 KCMOS, 2 KCPOS, 1 KCEMT and 4 KCSTH.
            const int kind = int(random.bounded(100));
            if (kind < 75)
                m = text(position(), position(), randomBytes());
            else if (kind < 90)
                m = ChatMessage::select(position(), position());
            else if (kind < 93)
                m = ChatMessage::withOffset(kind < 92 ? Type::Kcmoa : Type::Kcmos,
                                            qint32(random.bounded(30)));
            else if (kind < 95)
                m = ChatMessage::withoutFields(Type::Kcpos);
            else if (kind < 96)
                m = ChatMessage::withoutFields(Type::Kcemt);
            else
                m = ChatMessage::withoutFields(Type::Kcsth);
            const CRemoteMirror::Outcome outcome = remote.apply(m);
            QVERIFY(!outcome.broken);
            applyEdits(document, outcome);
            reference.apply(m);
            // The caret reported on the display must map back to the reference's byte caret taken
            // into editor positions.
            if (outcome.selects)
                QCOMPARE(remote.fromDisplay(outcome.caret),
                         remote.text().toEditor(int(reference.caret)));
            checkMirror(remote, reference, document);
            // A failed QVERIFY inside checkMirror returns only from checkMirror, so the failure is
            // caught here and the walk stops with the step it failed at.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("at step %1").arg(step)));
        }
    }
};

// Only the mirror's data is exercised, so no widget application is started.
QTEST_GUILESS_MAIN(RemoteMirrorTest)
#include "tst_remotemirror.moc"
