#pragma once

#include "chat/CChatText.h"
#include "chat/ChatMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// What a Remote Chat Window shows: its mirror of the peer's Local Broadcast Window, with the
// notices and time stamps that Kiv adds itself, and how the peer's positions land in it.
//
// The peer counts positions in its own window. Its positions below `peerBase` (the peer's
// window length when the connection began) name text this mirror never received; the peer's
// present window begins at `mirrorBase` here (after the notice of a closed broadcast window). A
// received position p is shown at p - peerBase + mirrorBase, never below mirrorBase and never
// past the end.
//
// Soft breaks. Qt's editors take time in proportion to the length of a paragraph for every edit
// in it, so that a single line of a megabyte would freeze the window at each keystroke of the
// peer. The document shown therefore breaks a line longer than kPieceLength into pieces of at
// most that many characters. The breaks carry no bytes: they live only in the display, at
// editor positions kept in a short sorted list, and an edit re-cuts only the pieces around it.
// Display positions count the soft breaks; editor positions (CChatText) do not.
class CRemoteMirror {
public:
    // The longest piece of a line that the display shows as one paragraph.
    static constexpr int kPieceLength = 2000;
    // What the window shows when the peer closes its Local Broadcast Window.
    static QByteArray closedNotice();

    // A change of the display: `removed` characters from `position` are replaced by `inserted`
    // (paragraph separators as QChar::ParagraphSeparator), in display positions.
    struct DisplayEdit {
        int position = 0;
        int removed = 0;
        QString inserted;
    };

    // What the window does for one message.
    struct Outcome {
        QList<DisplayEdit> edits; // in order, each on the display as the one before left it
        bool selects = false;     // show the selection anchor..caret and scroll it into view
        int anchor = 0;           // display positions
        int caret = 0;
        bool replyWithOffset = false; // answer KCMOS with KCMOA and this copy's window length
        bool playStillThere = false;
        bool broken = false; // the peer broke the bounds: treat the connection as broken
    };

    explicit CRemoteMirror(int chunkSize = CChatText::kDefaultChunkSize);

    Outcome apply(const ChatMessage& message);
    // Puts bytes of Kiv's own at the start of the window (the answering machine's time stamp).
    // The peer's text moves with them, so later positions still land right. Nothing happens when
    // the window could not hold them.
    Outcome prepend(const QByteArray& bytes);

    int peerBase() const { return peer; }
    int mirrorBase() const { return base; }
    const CChatText& text() const { return mirror; }
    int softBreakCount() const { return int(breaks.size()); }

    int displayLength() const;
    // The whole display, soft breaks included, as the document must hold it.
    QString displayText() const;
    int toDisplay(int editorPosition) const;
    // The editor position of a display position; a soft break maps to the character after it.
    int fromDisplay(int displayPosition) const;
    // The characters shown from `displayStart` to `displayEnd` without the soft breaks, line
    // breaks as '\n': what copying them gives.
    QString plainText(int displayStart, int displayEnd) const;

private:
    struct Range {
        int start = 0;
        int end = 0;
    };

    Outcome replaceText(int start, int end, const QByteArray& bytes);
    Range translate(qint32 start, qint32 end) const;
    int translatePosition(qint32 position) const;
    Outcome selectionOutcome(int anchor, int caretAt) const;

    bool isBreak(int editorPosition) const;
    int lineStartBefore(int editorPosition, int notBefore) const;
    int lineEndAfter(int editorPosition, int notAfter) const;
    int pieceStart(int editorPosition) const;
    int pieceEnd(int editorPosition) const;
    // The display of editor positions start..end: the soft breaks strictly inside, not those at
    // either end.
    QString displayOf(int start, int end) const;
    std::vector<int> cutRegion(int start, int end, const std::vector<int>& kept) const;

    CChatText mirror;
    std::vector<int> breaks; // editor positions, ascending: a soft break before that character
    int peer = 0;
    int base = 0;
    int caret = 0; // wire position of the caret that the window last showed
    bool answeredOffset = false;
};
