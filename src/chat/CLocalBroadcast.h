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

    // Sends one message to every broadcast member.
    void send(const ChatMessage& message) const;
    // How many KCTXT were sent so far.
    quint64 editsSent() const { return sentEdits; }
    // After an edit of the user's that sent KCTXT: a peer puts its caret after the text of the
    // last one. When the window's selection ended elsewhere (the edit sent was narrowed to what
    // really changed, or an undo left its selection there), a KCSSL tells peers where it is.
    void settleSelection(int start, int end) const;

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
    quint64 sentEdits = 0;
    // Where peers put the caret after the KCTXT sent last.
    int caretAfterEdit = 0;
};
