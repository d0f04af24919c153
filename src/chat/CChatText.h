#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The text of a chat window as peers see it, and the positions in it.
//
// The text is single-byte: every byte is one character of ISO-8859-1. A position on the wire (a
// "wire position") is a byte offset, so a line break typed in Kiv, the two bytes CR LF, counts as
// two positions. A bare CR or a bare LF received from a peer is kept exactly as sent and counts as
// one position, so that the peer's later positions still land where the peer meant them.
//
// The editor shows the text as render() gives it: one paragraph separator per line break (a CR LF
// pair, a bare CR or a bare LF), one character for every other byte. Editor positions count those
// characters. toEditor() and toWire() convert between the two in O(log n) (a descent of the tree
// and a scan of at most one chunk).
//
// Edits come from either side. A peer's edit, in wire positions, goes through replace(), which
// says what to change in the editor's document; the user's edit, seen in the document, goes
// through applyEditorChange(), which says what to send to peers. Either way this model and the
// document stay equal: the document holds render(text()).
//
// The text lives in a balanced tree (a treap) of chunks of bytes; every node keeps the byte count
// and the CR LF pair count of its subtree. An edit takes the chunks it touches out of the tree and
// puts them back re-cut, in O(log n) plus the bytes it removes and inserts.
class CChatText {
public:
    // The most a chat window holds. Callers keep the text within it.
    static constexpr int kMaxLength = 1048575;
    // Bytes per chunk of the tree at most; every chunk holds at least half of that, unless it is
    // the only one.
    static constexpr int kDefaultChunkSize = 256;

    // A change to make in the editor's document: replace `removed` characters from `position` by
    // `inserted` (paragraph separators as QChar::ParagraphSeparator).
    struct EditorEdit {
        int position = 0;
        int removed = 0;
        QString inserted;
    };

    // A change of the wire text: bytes start..end are replaced by `bytes` (what KCTXT carries).
    struct WireEdit {
        int start = 0;
        int end = 0;
        QByteArray bytes;
    };

    // A selection in wire positions: from `start` to `end`, where the caret is. `start` may lie
    // after `end` (a selection made backwards).
    struct Selection {
        int start = 0;
        int end = 0;
    };

    // `chunkSize` (at least 2) is the most bytes a chunk of the tree holds. Small chunks serve
    // tests that want many chunk boundaries in a short text.
    explicit CChatText(int chunkSize = kDefaultChunkSize);
    ~CChatText();
    CChatText(const CChatText&) = delete;
    CChatText& operator=(const CChatText&) = delete;

    // How the editor shows `bytes`: a CR LF pair, a bare CR and a bare LF each become one
    // QChar::ParagraphSeparator; byte 0 becomes U+2400 (the symbol for NUL), so that the document
    // never holds a NUL; every other byte becomes the ISO-8859-1 character of the same number.
    // `bytes` must not begin with the LF of a pair whose CR is left outside it.
    static QString render(const QByteArray& bytes);

    // The bytes for characters of the editor: a paragraph separator becomes CR LF, U+2400 becomes
    // byte 0, a character up to U+00FF its own byte (CR and LF, which a document never holds, too).
    // A character above U+00FF cannot be held in a chat window and becomes '?', one per UTF-16
    // unit so that positions stay one to one (the view keeps such characters out; this is the
    // fallback).
    static QByteArray fromEditor(QStringView text);

    // The edit that turns `before`, which begins at `position`, into `after`, leaving out what the
    // two share at their start and at their end.
    static EditorEdit narrowed(int position, QStringView before, QStringView after);

    int length() const;
    int editorLength() const;
    QByteArray text() const;
    // The bytes from `start` up to `end`, both clamped to 0..length().
    QByteArray mid(int start, int end) const;
    void clear();

    // The editor position of a wire position, which is clamped to 0..length() first. A position
    // between the CR and the LF of a pair is the start of the pair's separator.
    int toEditor(int wirePosition) const;
    // The wire position of an editor position, which is clamped to 0..editorLength() first. A
    // separator's start is the position of its first byte.
    int toWire(int editorPosition) const;

    // Replaces the wire bytes start..end (clamped to 0..length(), and taken in order when start
    // lies after end) by `bytes`, and returns the smallest edit that keeps the editor's document
    // equal to render(text()). Separators at the edges are handled: a CR that lands before an
    // existing LF joins it into one separator, removing the LF of a pair leaves a bare CR, and so
    // on.
    EditorEdit replace(int start, int end, const QByteArray& bytes);

    // The document reported that `removed` characters from `position` were replaced by
    // `inserted`, and this model still holds the document as it was before. Qt often reports more
    // than changed (a whole block removed and added again, or the whole document when its text is
    // set); the returned edit leaves out the characters that the two sides share at both ends.
    // `inserted` is the document's characters from `position` on, as many as were added but
    // never the document's final paragraph separator (QTextDocument::characterCount() counts it;
    // the text ends before it). A `removed` that counts that separator stops at the text's end.
    EditorEdit narrowEditorChange(int position, int removed, const QString& inserted) const;

    // Applies the document's change to this model and returns the wire edit it is, to be sent
    // to peers. The change is narrowed first, and `inserted` is taken as for narrowEditorChange();
    // fromEditor() gives its bytes. When removing text would bring a bare CR and a bare LF
    // together, where the editor still shows two line breaks, an LF is added after the CR, so
    // that the text peers receive shows two line breaks too.
    WireEdit applyEditorChange(int position, int removed, const QString& inserted);

    // The selection the edit control makes of a start and end as received: a position beyond the
    // end of the text, or a negative one (the control reads positions unsigned), means the end;
    // so an end of -1 is the end; a start of -1 removes the selection and leaves the caret where
    // it is, at `caret`.
    Selection clampSelection(int start, int end, int caret) const;

private:
    struct Node;

    quint32 nextPriority();
    // The byte at `position`, or 0 outside the text.
    char byteAt(int position) const;

    Node* root = nullptr;
    const int chunkMax;
    quint32 priorityState = 0x9E3779B9u;
};
