#pragma once

#include "chat/CChatText.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>

class CViewHost;
class QTextDocument;
struct ChatMessage;

// Tells every peer what changed in the Local Broadcast Window's document, whatever changed it
// (keys, paste, cut, undo, redo, drag and drop, input methods).
//
// It keeps a copy of the window's text as peers hold it (wire bytes, CR LF per line break) and
// watches the document's contentsChange: each change is applied to the copy, and the wire edit it
// makes goes to every broadcast member as one KCTXT. So a peer's mirror stays byte for byte equal
// to this window, and positions and lengths are read from the copy without scanning the
// document.
class CLocalBroadcast : public QObject {
    Q_OBJECT

public:
    CLocalBroadcast(QTextDocument& document, CViewHost& host);

    // The window's text as peers hold it.
    const CChatText& text() const { return shadow; }
    int length() const { return shadow.length(); }
    int toWire(int editorPosition) const { return shadow.toWire(editorPosition); }
    int toEditor(int wirePosition) const { return shadow.toEditor(wirePosition); }

    // Sends one message to every broadcast member, and keeps where it leaves the peers' caret.
    void send(const ChatMessage& message);
    // Peers put their caret after the text of each KCTXT and select what each KCSSL says. When
    // the window's selection (start before end) is elsewhere than that, for instance after an
    // edit that was narrowed to what really changed, an undo, or a click, a KCSSL tells peers
    // where it is.
    void settleSelection(int start, int end);

    // Removes the whole text without a KCTXT (the caller sends KCEMT instead).
    void clearQuietly();
    // Replaces the wire bytes start..end by `bytes` exactly as given (a bare CR or LF included)
    // and sends that one KCTXT.
    void replace(int start, int end, const QByteArray& bytes);

    // `typed` as the window can hold it: line breaks (CR LF, CR, LF, U+2028, U+2029) become one
    // paragraph separator each, Tab and the characters 32 to 126 and 160 to 255 stay, other
    // control characters are dropped, and every other character becomes '?' (U+2400 too, which
    // stands for byte 0). Every character of the result is one byte on the wire, a separator two.
    static QString windowText(QStringView typed);
    // The bytes that windowText() output takes on the wire.
    static int wireLength(QStringView windowText);

private:
    void documentChanged(int position, int removed, int added);

    QTextDocument& document;
    CViewHost& host;
    CChatText shadow;
    // Set while this class edits the document itself and keeps the copy on its own.
    bool observing = true;
    // The selection peers show after the messages sent so far.
    CChatText::Selection peerSelection;
};
