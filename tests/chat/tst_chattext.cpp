// The chat text model against plain references: a QByteArray for the wire text, a QString for
// the editor's document, and the edit control's rules for selections.

#include "chat/CChatText.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <iterator>

namespace {

// Checks CChatText, which holds a chat window's wire bytes and maps them to the editor's document,
// against plain references. Fixed tables cover rendering, conversion back from the editor, the
// position maps, wire edits returned as editor edits, editor changes returned as wire edits, and
// selection clamping. The random run mixes peer edits, user edits and whole-window replacements.
// It keeps a QByteArray reference and a QString document changed only through the edits CChatText
// returns, and compares text, lengths and positions after every step. Several tests run with
// chunks of two or a few bytes, so that internal boundaries fall inside line breaks.
constexpr char16_t kSeparator = QChar::ParagraphSeparator;
// The character the editor shows for a NUL byte, as the render and fromEditor tables check in both
// directions.
constexpr char16_t kNulSymbol = 0x2400;

// Where each wire position shows in the editor, and where each editor position begins on the
// wire, found by walking the bytes as an edit control shows them.
struct PositionMaps {
    // One entry per wire position from 0 to the text's size inclusive. The position between a CR
    // and its LF gets the same editor position as the CR.
    QList<int> editorOfWire;
    // One entry per editor position from 0 to the editor length inclusive. Each holds the wire
    // position where that shown character begins.
    QList<int> wireOfEditor;
};

// Walks "a\r\nb" as wire 0 to editor 0, then the pair at wire 1 and 2 both to editor 1, then wire
// 3 to editor 2, then the end to 3. This gives editorOfWire {0,1,1,2,3} and wireOfEditor
// {0,1,3,4}, the "pair" row of positions_data.
PositionMaps mapPositions(const QByteArray& text) {
    PositionMaps maps;
    int editor = 0;
    // The editor position advances once per shown character, while the wire position advances by
    // one, or by two for a pair.
    for (int wire = 0; wire < text.size(); ++editor) {
        maps.wireOfEditor.append(wire);
        maps.editorOfWire.append(editor);
        // Only CR followed by LF collapses into one separator; LF then CR, a bare CR and a bare LF
        // each count as one character.
        if (text[wire] == '\r' && wire + 1 < text.size() && text[wire + 1] == '\n') {
            maps.editorOfWire.append(editor); // between the CR and the LF
            wire += 2;
        } else {
            wire += 1;
        }
    }
    // Closes both maps so that the end of the text maps to the end of the document, even for an
    // empty text.
    maps.editorOfWire.append(editor);
    maps.wireOfEditor.append(int(text.size()));
    return maps;
}

// The edit control's selection of a received start and end, as the reference for
// CChatText::clampSelection: positions read unsigned, so a negative one is beyond the end.
CChatText::Selection editControlSelection(int start, int end, int caret, int length) {
    // A start of -1 keeps the caret as both ends and ignores the end given.
    if (start == -1)
        return {caret, caret};
    // Casting to uint turns a negative position into a huge one, so it clamps to the length. With
    // length 10, start -5 becomes 10 while end 2 stays 2, the "other negative start" row; end -1
    // also becomes 10.
    const auto clamp = [length](int p) { return uint(p) > uint(length) ? length : p; };
    return {clamp(start), clamp(end)};
}

// Applies an EditorEdit to a copy of the document the way the editor would. Position and removed
// count UTF-16 units of the rendered text.
QString applied(QString shown, const CChatText::EditorEdit& edit) {
    return shown.replace(edit.position, edit.removed, edit.inserted);
}

// Puts `bytes` into `text` one byte at a time, so that its chunks are cut in many places.
void buildInPieces(CChatText& text, const QByteArray& bytes) {
    // Each byte is inserted at the current end with start equal to end, so the text grows by
    // appending single bytes.
    for (int i = 0; i < bytes.size(); ++i)
        text.replace(i, i, bytes.mid(i, 1));
}

} // namespace

// Each _data slot builds a table that the slot of the same name checks row by row; the private
// helpers serve randomEdits only.
class ChatTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every line-break form shows as one U+2029. "LF CR is two" because only CR then LF pairs, and
    // a pair next to a stray CR or LF leaves that stray one alone.
    void render_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("abc") << QStringLiteral("abc");
        QTest::newRow("CR LF is one separator")
            << QByteArray("a\r\nb") << QStringLiteral("a\u2029b");
        QTest::newRow("bare CR") << QByteArray("a\rb") << QStringLiteral("a\u2029b");
        QTest::newRow("bare LF") << QByteArray("a\nb") << QStringLiteral("a\u2029b");
        QTest::newRow("LF CR is two") << QByteArray("a\n\rb") << QStringLiteral("a\u2029\u2029b");
        QTest::newRow("CR before a pair") << QByteArray("\r\r\n") << QStringLiteral("\u2029\u2029");
        QTest::newRow("LF after a pair") << QByteArray("\r\n\n") << QStringLiteral("\u2029\u2029");
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QStringLiteral("a\u2400b");
        QTest::newRow("bytes above 127 are ISO-8859-1")
            << QByteArray("\xe9\x80\xff") << QStringLiteral("\u00e9\u0080\u00ff");
    }
    // The static render and the model built by one replace on an empty text must agree on the
    // shown length.
    void render() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(CChatText::render(bytes), shown);
        CChatText text;
        text.replace(0, 0, bytes);
        QCOMPARE(text.editorLength(), shown.size());
    }

    // The reverse of render: a separator becomes CR LF, the NUL symbol becomes NUL, and any
    // character above U+00FF becomes one '?'.
    void fromEditor_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("separator is CR LF") << QStringLiteral("a\u2029b") << QByteArray("a\r\nb");
        QTest::newRow("NUL symbol is NUL") << QStringLiteral("\u2400") << QByteArray("\0", 1);
        QTest::newRow("ISO-8859-1") << QStringLiteral("\u00e9\u00ff\t") << QByteArray("\xe9\xff\t");
        QTest::newRow("beyond ISO-8859-1") << QStringLiteral("\u20ac") << QByteArray("?");
        // One byte per UTF-16 unit keeps the positions of both sides one to one.
        QTest::newRow("surrogate pair") << QStringLiteral("x\U0001F600") << QByteArray("x??");
    }
    void fromEditor() {
        QFETCH(QString, shown);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CChatText::fromEditor(shown), bytes);
    }

    // editorOfWire has bytes.size() + 1 entries and wireOfEditor has editorLength + 1, so the
    // editor length is taken from the latter.
    void positions_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("editorOfWire");
        QTest::addColumn<QList<int>>("wireOfEditor");
        QTest::newRow("empty") << QByteArray() << QList<int>{0} << QList<int>{0};
        QTest::newRow("plain") << QByteArray("ab") << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
        QTest::newRow("pair") << QByteArray("a\r\nb") << QList<int>{0, 1, 1, 2, 3}
                              << QList<int>{0, 1, 3, 4};
        QTest::newRow("bare CR") << QByteArray("a\rb") << QList<int>{0, 1, 2, 3}
                                 << QList<int>{0, 1, 2, 3};
        QTest::newRow("LF CR") << QByteArray("\n\r") << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
        QTest::newRow("only a pair")
            << QByteArray("\r\n") << QList<int>{0, 0, 1} << QList<int>{0, 2};
        QTest::newRow("two pairs")
            << QByteArray("\r\n\r\n") << QList<int>{0, 0, 1, 1, 2} << QList<int>{0, 2, 4};
        QTest::newRow("CR before a pair")
            << QByteArray("\r\r\n") << QList<int>{0, 1, 1, 2} << QList<int>{0, 1, 3};
        QTest::newRow("LF after a pair")
            << QByteArray("\r\n\n") << QList<int>{0, 0, 1, 2} << QList<int>{0, 2, 3};
        QTest::newRow("begins and ends with pairs")
            << QByteArray("\r\nab\r\n") << QList<int>{0, 0, 1, 2, 3, 3, 4}
            << QList<int>{0, 2, 3, 4, 6};
    }
    void positions() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, editorOfWire);
        QFETCH(QList<int>, wireOfEditor);
        // With chunks of two bytes, pairs are split between chunks in some of the layouts.
        for (const int chunkSize : {2, 3, CChatText::kDefaultChunkSize}) {
            for (const bool inPieces : {false, true}) {
                // Building in pieces grows the chunks through many small inserts rather than one
                // bulk insert, exercising a different internal layout for the same bytes.
                CChatText text(chunkSize);
                if (inPieces)
                    buildInPieces(text, bytes);
                else
                    text.replace(0, 0, bytes);
                QCOMPARE(text.text(), bytes);
                QCOMPARE(text.editorLength(), wireOfEditor.size() - 1);
                // Covers every wire position, including the one inside each pair and the end of
                // the text.
                for (int wire = 0; wire < editorOfWire.size(); ++wire)
                    QCOMPARE(text.toEditor(wire), editorOfWire[wire]);
                for (int editor = 0; editor < wireOfEditor.size(); ++editor)
                    QCOMPARE(text.toWire(editor), wireOfEditor[editor]);
                // Out of range: clamped.
                QCOMPARE(text.toEditor(-3), 0);
                QCOMPARE(text.toEditor(int(bytes.size()) + 5), text.editorLength());
                QCOMPARE(text.toWire(-1), 0);
                QCOMPARE(text.toWire(text.editorLength() + 2), int(bytes.size()));
            }
        }
    }

    // Each row gives a text, a wire range and the bytes put there, then the expected text and the
    // smallest editor edit that matches it.
    void wireEdits_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        const QString none;
        const QString separator(QChar::ParagraphSeparator);
        // A line break whose bytes change shape but which still shows as one separator asks
        // nothing of the editor.
        QTest::newRow("CR inserted before LF joins it")
            << QByteArray("a\nb") << 1 << 1 << QByteArray("\r") << QByteArray("a\r\nb") << 0 << 0
            << none;
        QTest::newRow("LF inserted after CR joins it")
            << QByteArray("a\rb") << 2 << 2 << QByteArray("\n") << QByteArray("a\r\nb") << 0 << 0
            << none;
        QTest::newRow("removing the LF of a pair leaves a bare CR")
            << QByteArray("a\r\nb") << 2 << 3 << QByteArray() << QByteArray("a\rb") << 0 << 0
            << none;
        QTest::newRow("removing the CR of a pair leaves a bare LF")
            << QByteArray("a\r\nb") << 1 << 2 << QByteArray() << QByteArray("a\nb") << 0 << 0
            << none;
        QTest::newRow("LF added to a bare CR at the end")
            << QByteArray("a\r") << 2 << 2 << QByteArray("\n") << QByteArray("a\r\n") << 0 << 0
            << none;
        // The shown document "a¶b" becomes "a¶x¶b", since the CR and the LF are now two
        // separators. The smallest edit inserts "x¶" at editor position 2 and removes nothing.
        QTest::newRow("text between CR and LF splits the pair")
            << QByteArray("a\r\nb") << 2 << 2 << QByteArray("x") << QByteArray("a\rx\nb") << 2 << 0
            << QStringLiteral("x\u2029");
        // "\rx\n" shows as "¶x¶". Without the x the two bytes pair into one separator, so the edit
        // removes two characters at position 1.
        QTest::newRow("removing what stood between CR and LF makes a pair")
            << QByteArray("\rx\n") << 1 << 2 << QByteArray() << QByteArray("\r\n") << 1 << 2
            << none;
        QTest::newRow("CR before a pair") << QByteArray("\r\n") << 0 << 0 << QByteArray("\r")
                                          << QByteArray("\r\r\n") << 0 << 0 << separator;
        // The pair stays one separator and the new LF adds a second after it, inserted at editor
        // position 1.
        QTest::newRow("LF after a pair") << QByteArray("\r\n") << 2 << 2 << QByteArray("\n")
                                         << QByteArray("\r\n\n") << 1 << 0 << separator;
        QTest::newRow("first line break removed")
            << QByteArray("\r\nab\r\n") << 0 << 2 << QByteArray() << QByteArray("ab\r\n") << 0 << 1
            << none;
        QTest::newRow("last line break removed")
            << QByteArray("\r\nab\r\n") << 4 << 6 << QByteArray() << QByteArray("\r\nab") << 3 << 1
            << none;
        QTest::newRow("line break replaced by a letter")
            << QByteArray("a\r\nb") << 1 << 3 << QByteArray("-") << QByteArray("a-b") << 1 << 1
            << QStringLiteral("-");
        // Start 4 and end 1 replace wire bytes 1 to 4, so "bcd" becomes "X".
        QTest::newRow("start after end is taken in order")
            << QByteArray("abcdef") << 4 << 1 << QByteArray("X") << QByteArray("aXef") << 1 << 3
            << QStringLiteral("X");
        QTest::newRow("end beyond the text is the end")
            << QByteArray("abc") << 1 << 99 << QByteArray() << QByteArray("a") << 1 << 2 << none;
        QTest::newRow("NUL shows as its symbol")
            << QByteArray("ab") << 1 << 1 << QByteArray("\0", 1) << QByteArray("a\0b", 3) << 1 << 0
            << QString(QChar(kNulSymbol));
        QTest::newRow("same bytes again change nothing")
            << QByteArray("abc") << 0 << 3 << QByteArray("abc") << QByteArray("abc") << 0 << 0
            << none;
    }
    // Besides the table, every row is checked by applying the returned edit to the old rendering,
    // which must give the new one.
    void wireEdits() {
        QFETCH(QByteArray, before);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, after);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        // Chunks of two bytes put the CR and LF of some pairs into different chunks.
        CChatText text(2);
        text.replace(0, 0, before);
        const CChatText::EditorEdit edit = text.replace(start, end, bytes);
        QCOMPARE(text.text(), after);
        QCOMPARE(applied(CChatText::render(before), edit), CChatText::render(after));
        // Where an empty edit is placed does not matter.
        if (removed > 0 || !inserted.isEmpty())
            QCOMPARE(edit.position, position);
        QCOMPARE(edit.removed, removed);
        QCOMPARE(edit.inserted, inserted);
    }

    // Each row gives a change as the editor reports it, then the wire range and bytes expected
    // from it and the resulting text.
    void editorChanges_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("letter typed") << QByteArray("ab") << 1 << 0 << QStringLiteral("x") << 1 << 1
                                      << QByteArray("x") << QByteArray("axb");
        QTest::newRow("Enter is CR LF") << QByteArray("ab") << 1 << 0 << QStringLiteral("\u2029")
                                        << 1 << 1 << QByteArray("\r\n") << QByteArray("a\r\nb");
        QTest::newRow("Enter after a line break")
            << QByteArray("a\r\nb") << 2 << 0 << QStringLiteral("\u2029") << 3 << 3
            << QByteArray("\r\n") << QByteArray("a\r\n\r\nb");
        // Removing the one separator of a CR LF pair removes both wire bytes, 1 to 3.
        QTest::newRow("a line break goes whole") << QByteArray("a\r\nb") << 1 << 1 << QString() << 1
                                                 << 3 << QByteArray() << QByteArray("ab");
        QTest::newRow("a bare CR goes alone") << QByteArray("a\rb") << 1 << 1 << QString() << 1 << 2
                                              << QByteArray() << QByteArray("ab");
        // Removing x joins a bare CR and a bare LF that would pair on the wire. The edit sends
        // "\n" in place of x, and the text becomes "\r\n\n", so the user still sees two
        // separators.
        QTest::newRow("bare CR and bare LF brought together stay two line breaks")
            << QByteArray("\rx\n") << 1 << 1 << QString() << 1 << 2 << QByteArray("\n")
            << QByteArray("\r\n\n");
        QTest::newRow("NUL symbol is NUL")
            << QByteArray("ab") << 1 << 0 << QStringLiteral("\u2400") << 1 << 1
            << QByteArray("\0", 1) << QByteArray("a\0b", 3);
        QTest::newRow("character beyond ISO-8859-1")
            << QByteArray("ab") << 1 << 0 << QStringLiteral("\u20ac") << 1 << 1 << QByteArray("?")
            << QByteArray("a?b");
        // Qt reports the whole block "hello" replaced by "hallo"; the wire edit narrows to the one
        // byte that changed, range 1 to 2.
        QTest::newRow("whole block reported, one letter changed")
            << QByteArray("hello\r\nworld") << 0 << 5 << QStringLiteral("hallo") << 1 << 2
            << QByteArray("a") << QByteArray("hallo\r\nworld");
        // "ab\r\ncd" shows as five characters, yet the removal is 6, one past the end for the
        // final separator. Only the added X reaches the wire, at 6.
        QTest::newRow("removal counting the final separator")
            << QByteArray("ab\r\ncd") << 0 << 6 << QStringLiteral("ab\u2029cdX") << 6 << 6
            << QByteArray("X") << QByteArray("ab\r\ncdX");
        QTest::newRow("whole text set anew")
            << QByteArray("old") << 0 << 4 << QStringLiteral("new text") << 0 << 3
            << QByteArray("new text") << QByteArray("new text");
        // A position past the document is taken as its end, wire position 2.
        QTest::newRow("position beyond the text")
            << QByteArray("ab") << 7 << 0 << QStringLiteral("x") << 2 << 2 << QByteArray("x")
            << QByteArray("abx");
    }
    void editorChanges() {
        QFETCH(QByteArray, before);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, after);
        CChatText text(2);
        text.replace(0, 0, before);
        const CChatText::WireEdit edit = text.applyEditorChange(position, removed, inserted);
        QCOMPARE(edit.start, start);
        QCOMPARE(edit.end, end);
        QCOMPARE(edit.bytes, bytes);
        QCOMPARE(text.text(), after);
    }

    // The ten-byte text "01234\r\n789" has its pair at wire 5 and 6. Starts, ends, caret and
    // expected results are all wire positions.
    void selection_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selectedStart");
        QTest::addColumn<int>("selectedEnd");
        const QByteArray ten("01234\r\n789");
        QTest::newRow("inside") << ten << 2 << 5 << 0 << 2 << 5;
        QTest::newRow("backwards") << ten << 5 << 2 << 0 << 5 << 2;
        QTest::newRow("end beyond the text") << ten << 3 << 50 << 0 << 3 << 10;
        QTest::newRow("both beyond the text") << ten << 20 << 30 << 0 << 10 << 10;
        QTest::newRow("end -1 is the end") << ten << 0 << -1 << 0 << 0 << 10;
        QTest::newRow("start -1 keeps the caret") << ten << -1 << 4 << 7 << 7 << 7;
        QTest::newRow("start -1, caret beyond the text") << ten << -1 << -1 << 50 << 10 << 10;
        QTest::newRow("other negative start is beyond the end") << ten << -5 << 2 << 0 << 10 << 2;
        // Position 6 lies between the CR and the LF and is not moved to either side of the pair.
        QTest::newRow("inside a line break stays there") << ten << 6 << 6 << 0 << 6 << 6;
        QTest::newRow("empty text") << QByteArray() << 3 << -1 << 0 << 0 << 0;
    }
    void selection() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, caret);
        QFETCH(int, selectedStart);
        QFETCH(int, selectedEnd);
        CChatText text;
        text.replace(0, 0, bytes);
        const CChatText::Selection selection = text.clampSelection(start, end, caret);
        QCOMPARE(selection.start, selectedStart);
        QCOMPARE(selection.end, selectedEnd);
    }

    // After clear, a position past the end maps to 0, and the next insert reports a plain "x"
    // edit, so no editor state outlived the clear.
    void clearEmptiesBothSides() {
        CChatText text(4);
        text.replace(0, 0, QByteArray("line\r\nline\rline\n"));
        text.clear();
        QCOMPARE(text.length(), 0);
        QCOMPARE(text.editorLength(), 0);
        QCOMPARE(text.text(), QByteArray());
        QCOMPARE(text.toWire(3), 0);
        const CChatText::EditorEdit edit = text.replace(0, 0, QByteArray("x"));
        QCOMPARE(edit.inserted, QStringLiteral("x"));
    }

    // Thousands of random edits from both sides, each checked against the references.
    void randomEdits_data() {
        // Small chunk sizes make chunk boundaries frequent, so most edits touch or split chunks
        // and pairs.
        QTest::addColumn<int>("chunkSize");
        QTest::newRow("chunks of 2") << 2;
        QTest::newRow("chunks of 7") << 7;
        QTest::newRow("chunks of 64") << 64;
        QTest::newRow("default chunks") << int(CChatText::kDefaultChunkSize);
    }
    void randomEdits() {
        QFETCH(int, chunkSize);
        // A fixed seed, so that a run repeats; KIV_CHATTEXT_SEED chooses another.
        const quint32 seed = qEnvironmentVariableIsSet("KIV_CHATTEXT_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("KIV_CHATTEXT_SEED"))
                                 : 20231117u;
        // Every random choice below comes from this generator, so one seed repeats the whole run
        // step by step.
        QRandomGenerator random(seed);
        int step = 0;
        // Names the seed and the step of a failure.
        struct FailureReport {
            // Held by reference so that the destructor, run whenever randomEdits returns, reports
            // the step reached and not the one at construction.
            const quint32& seed;
            const int& step;
            ~FailureReport() {
                if (QTest::currentTestFailed())
                    qWarning("failed with KIV_CHATTEXT_SEED=%u at step %d", seed, step);
            }
        } report{seed, step};

        CChatText text(chunkSize);
        QByteArray reference;
        QString shown; // the editor's document, as the edits returned keep it
        // The wire position after the last edit, used as both ends when a peer selection starts at
        // -1.
        int caret = 0;
        constexpr int kSteps = 4000;
        for (step = 0; step < kSteps; ++step) {
            // Kinds 0 to 8 are peer edits (9 in 20), 9 to 18 user edits (10 in 20), and 19
            // replaces the whole window.
            const int kind = random.bounded(20);
            if (kind < 9) {
                // A peer's edit: select as the edit control does, replace the selection.
                // Mostly a caret or a few characters, as typing sends; now and then any range.
                const int start = randomPosition(random, int(reference.size()));
                // Three times in four the end is start plus 0 to 3. Otherwise it is drawn on its
                // own, so it may precede start, be -1 or lie past the end.
                const int end = random.bounded(4) ? start + int(random.bounded(4))
                                                  : randomPosition(random, int(reference.size()));
                const QByteArray bytes = randomBytes(random, reference.size());
                const CChatText::Selection expected =
                    editControlSelection(start, end, caret, int(reference.size()));
                const CChatText::Selection selection = text.clampSelection(start, end, caret);
                QCOMPARE(selection.start, expected.start);
                QCOMPARE(selection.end, expected.end);
                // The selection may run backwards, but the reference replaces the ordered range,
                // as the wireEdits row with start after end requires.
                const int from = std::min(expected.start, expected.end);
                const int to = std::max(expected.start, expected.end);
                const QString before = shown;
                const CChatText::EditorEdit edit =
                    text.replace(selection.start, selection.end, bytes);
                reference.replace(from, to - from, bytes);
                caret = from + int(bytes.size());
                // The returned edit must lie inside the document as it stood before it was
                // applied.
                QVERIFY(edit.position >= 0 && edit.removed >= 0);
                QVERIFY(edit.position + edit.removed <= before.size());
                shown = applied(shown, edit);
                QCOMPARE(shown, CChatText::render(reference));
                // The edit is the smallest: its ends differ from what they replace.
                if (edit.removed > 0 && !edit.inserted.isEmpty()) {
                    // Neither the first nor the last replaced character equals the matching
                    // inserted one; otherwise the edit could shrink.
                    QVERIFY(before[edit.position] != edit.inserted.front());
                    QVERIFY(before[edit.position + edit.removed - 1] != edit.inserted.back());
                }
            } else if (kind < 19) {
                // The user's edit in the document, reported exactly or, as Qt does, wider.
                const int position = int(random.bounded(shown.size() + 1));
                // The removal never runs past the document. It stays within 3 characters except in
                // one draw in four, when up to 200 may go.
                const int removed = int(random.bounded(
                    std::min<qsizetype>(shown.size() - position, random.bounded(4) ? 3 : 200) + 1));
                const QString inserted = randomEditorText(random, shown.size());
                // The document after the user's change, which the wire edit must reproduce when
                // rendered.
                const QString document = QString(shown).replace(position, removed, inserted);
                int reportedPosition = position;
                int reportedRemoved = removed;
                int reportedAdded = int(inserted.size());
                // One time in three the report is widened by unchanged characters on both sides.
                // With "abcd", position 2, removed 1, "X", wider 1 and widerAfter 1 give position
                // 1, removed 3 and added "bXd" from the new document "abXd".
                if (random.bounded(3) == 0) {
                    const int wider = int(random.bounded(position + 1));
                    const int widerAfter =
                        int(random.bounded(shown.size() - position - removed + 1));
                    reportedPosition -= wider;
                    reportedRemoved += wider + widerAfter;
                    reportedAdded += wider + widerAfter;
                } else if (random.bounded(10) == 0) {
                    // The whole document, its final separator counted in the removal.
                    reportedPosition = 0;
                    // Added is the whole new document, taken from position 0.
                    reportedRemoved = int(shown.size()) + 1;
                    reportedAdded = int(document.size());
                }
                const CChatText::WireEdit edit =
                    text.applyEditorChange(reportedPosition, reportedRemoved,
                                           document.mid(reportedPosition, reportedAdded));
                // The wire edit must be an ordered range inside the reference, or the replace
                // below would not mirror what CChatText did.
                QVERIFY(0 <= edit.start && edit.start <= edit.end);
                QVERIFY(edit.end <= reference.size());
                reference.replace(edit.start, edit.end - edit.start, edit.bytes);
                // Here the document is taken as the editor's own, whereas peer edits reach it only
                // through the returned EditorEdit.
                shown = document;
                caret = edit.start + int(edit.bytes.size());
                QCOMPARE(CChatText::render(reference), shown);
            } else {
                // The window emptied, or a large paste into it.
                const bool empty = random.bounded(4) == 0 || reference.size() > 8000;
                const QByteArray bytes =
                    empty ? QByteArray() : randomBytes(random, 0, int(random.bounded(5000)));
                // Start 0 and end -1 select the whole text, whatever the caret.
                const CChatText::Selection all = text.clampSelection(0, -1, caret);
                const CChatText::EditorEdit edit = text.replace(all.start, all.end, bytes);
                reference = bytes;
                shown = applied(shown, edit);
                QCOMPARE(shown, CChatText::render(reference));
                caret = int(reference.size());
            }
            QCOMPARE(text.text(), reference);
            QCOMPARE(text.length(), int(reference.size()));
            QCOMPARE(text.editorLength(), int(shown.size()));
            checkPositions(random, text, reference);
            // A failure inside the helper returns from the helper only: stop at this step.
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    // A received position: mostly inside the text, sometimes -1 or beyond the end.
    static int randomPosition(QRandomGenerator& random, int length) {
        // Returns -1, a position past the end or exactly the end, each one time in sixteen;
        // otherwise a uniform position inside.
        switch (random.bounded(16)) {
        case 0:
            return -1;
        case 1:
            return length + 1 + int(random.bounded(5));
        case 2:
            return length;
        default:
            return int(random.bounded(length + 1));
        }
    }

    // Bytes biased towards CR, LF, CR LF and NUL; long runs now and then, fewer as the text grows.
    static QByteArray randomBytes(QRandomGenerator& random, qsizetype length, int count = -1) {
        // With no count given, 0 to 4 bytes, and one time in forty a run of up to 1499 while the
        // text is under 4000 bytes.
        if (count < 0) {
            count = int(random.bounded(5));
            if (random.bounded(40) == 0 && length < 4000)
                count = int(random.bounded(1500));
        }
        static const QByteArray pieces[] = {
            QByteArray("\r"), QByteArray("\n"), QByteArray("\r\n"), QByteArray("\0", 1),
            QByteArray("a"),  QByteArray("Z"),  QByteArray("\xe9"), QByteArray("\t")};
        QByteArray bytes;
        // A two-byte CR LF piece can push the result one byte past count.
        while (bytes.size() < count)
            bytes += pieces[random.bounded(int(std::size(pieces)))];
        return bytes;
    }

    // What the user may put into the document: letters, separators, the NUL symbol, ISO-8859-1.
    static QString randomEditorText(QRandomGenerator& random, qsizetype length) {
        int count = int(random.bounded(4));
        if (random.bounded(40) == 0 && length < 4000)
            count = int(random.bounded(800));
        // The separator is listed twice, so it is drawn twice as often as each other character.
        static const char16_t characters[] = {kSeparator, kSeparator, kNulSymbol, u'b',
                                              u'Y',       u'\u00e9',  u'\t'};
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(characters[random.bounded(int(std::size(characters)))]);
        return text;
    }

    // toEditor and toWire agree with the walk of the bytes: every position of a short text, a
    // sample of a long one; mid() agrees with the reference's.
    static void checkPositions(QRandomGenerator& random, const CChatText& text,
                               const QByteArray& reference) {
        // Texts up to 300 bytes have every position checked; longer ones have 64 random positions
        // checked each way to keep a step cheap.
        const PositionMaps maps = mapPositions(reference);
        const bool every = reference.size() <= 300;
        for (int i = 0; i < (every ? maps.editorOfWire.size() : 64); ++i) {
            const int wire = every ? i : int(random.bounded(maps.editorOfWire.size()));
            QCOMPARE(text.toEditor(wire), maps.editorOfWire[wire]);
        }
        for (int i = 0; i < (every ? maps.wireOfEditor.size() : 64); ++i) {
            const int editor = every ? i : int(random.bounded(maps.wireOfEditor.size()));
            QCOMPARE(text.toWire(editor), maps.wireOfEditor[editor]);
        }
        // From and to are drawn independently. When to is before from, the reference's length
        // clamps to 0, so mid must return nothing.
        const int from = int(random.bounded(reference.size() + 1));
        const int to = int(random.bounded(reference.size() + 1));
        QCOMPARE(text.mid(from, to), reference.mid(from, std::max(0, to - from)));
    }
};

// No widgets are used, so a core application is enough to run the tests.
QTEST_GUILESS_MAIN(ChatTextTest)
#include "tst_chattext.moc"
