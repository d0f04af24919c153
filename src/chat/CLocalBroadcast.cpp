/*
 * Keeps a wire-byte copy of the Local Broadcast Window's text in step with its QTextDocument and
 * sends each change to peers as one replace message. The constructor seeds the copy from any text
 * already present, then documentChanged turns each contentsChange into a wire edit. replace and
 * clearQuietly edit document and copy together with observing off, so their own document change is
 * not sent a second time. send queues every message and records where peers' selection ends up,
 * which settleSelection compares against.
 */
#include "chat/CLocalBroadcast.h"

#include "chat/CViewHost.h"
#include "chat/ChatMessage.h"
#include "net/CSocketManager.h"

#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

namespace {

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// The characters of the document from `position`, `count` of them, never its final separator.
QString documentText(QTextDocument& document, int position, int count) {
    // characterCount includes the document's final paragraph separator, hence the minus one: for
    // "ab" it is 3, so position 1 with count 5 gives end 2 and returns "b".
    const int end = qMin(position + count, document.characterCount() - 1);
    if (end <= position)
        return QString();
    QTextCursor range(&document);
    range.setPosition(position);
    range.setPosition(end, QTextCursor::KeepAnchor);
    return range.selectedText();
}

} // namespace

CLocalBroadcast::CLocalBroadcast(QTextDocument& watched, CViewHost& viewHost)
    : document(watched), host(viewHost) {
    const QString present = documentText(document, 0, document.characterCount());
    if (!present.isEmpty())
        shadow.replace(0, 0, CChatText::fromEditor(present));
    connect(&document, &QTextDocument::contentsChange, this, &CLocalBroadcast::documentChanged);
}

void CLocalBroadcast::send(const ChatMessage& message) {
    if (CSocketManager* sockets = host.socketManager())
        sockets->QueueBroadcast(message.encode());
    switch (message.type) {
    case ChatMessage::Type::Kctxt: {
        // Peers put the caret after the inserted bytes, counted from the lower end: start 4, end 2
        // and 3 bytes give caret 5.
        const int caret = qMin(message.start, message.end) + int(message.text.size());
        peerSelection = {caret, caret};
        break;
    }
    case ChatMessage::Type::Kcssl:
        peerSelection = {message.start, message.end};
        break;
    case ChatMessage::Type::Kcemt:
        peerSelection = {0, 0};
        break;
    default:
        break;
    }
}

void CLocalBroadcast::documentChanged(int position, int removed, int added) {
    if (!observing)
        return;
    const CChatText::WireEdit edit =
        shadow.applyEditorChange(position, removed, documentText(document, position, added));
    // An edit that spans nothing and inserts nothing left the wire text unchanged.
    if (edit.start == edit.end && edit.bytes.isEmpty())
        return; // only formats or layout changed
    send(ChatMessage::replace(edit.start, edit.end, edit.bytes));
}

void CLocalBroadcast::settleSelection(int start, int end) {
    if (start != peerSelection.start || end != peerSelection.end)
        send(ChatMessage::select(start, end));
}

void CLocalBroadcast::clearQuietly() {
    // The rollback restores observing when the function returns, so the removal below is never
    // broadcast as a KCTXT.
    const QScopedValueRollback<bool> quiet(observing, false);
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    shadow.clear();
}

void CLocalBroadcast::replace(int start, int end, const QByteArray& bytes) {
    // With observing off, documentChanged ignores the insertText below, so the KCTXT carries
    // exactly the given bytes and goes out once.
    const QScopedValueRollback<bool> quiet(observing, false);
    const CChatText::EditorEdit edit = shadow.replace(start, end, bytes);
    QTextCursor range(&document);
    range.setPosition(edit.position);
    range.setPosition(edit.position + edit.removed, QTextCursor::KeepAnchor);
    range.insertText(edit.inserted);
    // Peers get the range with start before end, whatever order the caller gave.
    send(ChatMessage::replace(qMin(start, end), qMax(start, end), bytes));
}

QString CLocalBroadcast::windowText(QStringView typed) {
    QString text;
    text.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed[i];
        const char16_t code = c.unicode();
        if (isLineBreak(c)) {
            // CR LF is one break: the LF is skipped so it yields a single separator.
            if (c == u'\r' && i + 1 < typed.size() && typed[i + 1] == u'\n')
                ++i;
            text.append(QChar::ParagraphSeparator);
        } else if (code == u'\t' || (code >= 32 && code <= 126) || (code >= 160 && code <= 255)) {
            text.append(c);
        } else if (code > 255) {
            // U+2400 too: it stands for byte 0. A pair of surrogates is one character: one '?'.
            if (c.isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate())
                ++i;
            text.append(u'?');
        }
    }
    return text;
}

int CLocalBroadcast::wireLength(QStringView windowText) {
    // Each separator is CR LF on the wire and counts twice: "a", separator, "b" is 3 characters
    // and 4 bytes.
    return int(windowText.size() + windowText.count(QChar::ParagraphSeparator));
}
