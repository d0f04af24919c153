#include "chat/CRemoteMirror.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
// Bytes looked at in one go when a line's start or end is searched for.
constexpr int kScanWindow = 4096;

bool isLineBreakByte(char byte) {
    return byte == kCR || byte == kLF;
}

// Whether the pieces between `cuts` (a segment's start, its breaks, its end) may stay as they
// are: none empty, none longer than a piece may be, and no two side by side that would fit in
// one.
bool piecesFit(const std::vector<int>& cuts) {
    for (size_t i = 1; i < cuts.size(); ++i) {
        const int length = cuts[i] - cuts[i - 1];
        if (length < 1 || length > CRemoteMirror::kPieceLength)
            return false;
        if (i >= 2 && cuts[i] - cuts[i - 2] <= CRemoteMirror::kPieceLength)
            return false;
    }
    return true;
}

} // namespace

QByteArray CRemoteMirror::closedNotice() {
    return QByteArrayLiteral("\r\n*** Remote user closed broadcast window ***\r\n");
}

CRemoteMirror::CRemoteMirror(int chunkSize) : mirror(chunkSize) {}

CRemoteMirror::Outcome CRemoteMirror::apply(const ChatMessage& message) {
    using Type = ChatMessage::Type;
    Outcome outcome;
    switch (message.type) {
    case Type::Kctxt: {
        const Range range = translate(message.start, message.end);
        const qint64 grown =
            qint64(mirror.length()) - std::abs(range.end - range.start) + message.text.size();
        if (grown > CChatText::kMaxLength) {
            outcome.broken = true;
            return outcome;
        }
        return replaceText(range.start, range.end, message.text);
    }
    case Type::Kcssl: {
        const Range range = translate(message.start, message.end);
        caret = range.end;
        return selectionOutcome(range.start, range.end);
    }
    case Type::Kcemt:
        outcome.edits.append({0, displayLength(), QString()});
        mirror.clear();
        breaks.clear();
        peer = base = caret = 0;
        outcome.selects = true;
        return outcome;
    case Type::Kcpos: {
        const QByteArray notice = closedNotice();
        if (qint64(mirror.length()) + notice.size() > CChatText::kMaxLength) {
            outcome.broken = true;
            return outcome;
        }
        outcome = replaceText(mirror.length(), mirror.length(), notice);
        // The peer's next window counts from 0 again and lands after the notice.
        base = mirror.length();
        peer = 0;
        return outcome;
    }
    case Type::Kcmos:
        peer = message.offset;
        outcome.replyWithOffset = !answeredOffset;
        answeredOffset = true;
        return outcome;
    case Type::Kcmoa:
        peer = message.offset;
        return outcome;
    case Type::Kcsth:
        outcome.playStillThere = true;
        return outcome;
    case Type::Unknown:
        return outcome;
    }
    return outcome;
}

CRemoteMirror::Outcome CRemoteMirror::prepend(const QByteArray& bytes) {
    if (qint64(mirror.length()) + bytes.size() > CChatText::kMaxLength)
        return {};
    Outcome outcome = replaceText(0, 0, bytes);
    base += int(bytes.size());
    return outcome;
}

// ---- positions ------------------------------------------------------------------------------

int CRemoteMirror::translatePosition(qint32 position) const {
    // A negative position stays negative: the edit control reads it as the end.
    if (position < 0)
        return position;
    const qint64 shown = qint64(position) - peer + base;
    return int(std::clamp<qint64>(shown, base, INT_MAX));
}

CRemoteMirror::Range CRemoteMirror::translate(qint32 start, qint32 end) const {
    const int caretAt = std::clamp(caret, base, mirror.length());
    const CChatText::Selection selection = mirror.clampSelection(
        start == -1 ? -1 : translatePosition(start), translatePosition(end), caretAt);
    return {selection.start, selection.end};
}

CRemoteMirror::Outcome CRemoteMirror::selectionOutcome(int anchor, int caretAt) const {
    Outcome outcome;
    outcome.selects = true;
    outcome.anchor = toDisplay(mirror.toEditor(anchor));
    outcome.caret = toDisplay(mirror.toEditor(caretAt));
    return outcome;
}

int CRemoteMirror::displayLength() const {
    return mirror.editorLength() + int(breaks.size());
}

int CRemoteMirror::toDisplay(int editorPosition) const {
    const int position = std::clamp(editorPosition, 0, mirror.editorLength());
    return position +
           int(std::upper_bound(breaks.begin(), breaks.end(), position) - breaks.begin());
}

int CRemoteMirror::fromDisplay(int displayPosition) const {
    // Soft break i sits at display position breaks[i] + i, which rises with i.
    int low = 0;
    int high = int(breaks.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        if (breaks[size_t(middle)] + middle < displayPosition)
            low = middle + 1;
        else
            high = middle;
    }
    return std::clamp(displayPosition - low, 0, mirror.editorLength());
}

QString CRemoteMirror::plainText(int displayStart, int displayEnd) const {
    if (displayStart > displayEnd)
        std::swap(displayStart, displayEnd);
    const int start = fromDisplay(displayStart);
    const int end = fromDisplay(displayEnd);
    QString text = CChatText::render(mirror.mid(mirror.toWire(start), mirror.toWire(end)));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString CRemoteMirror::displayText() const {
    return displayOf(0, mirror.editorLength());
}

QString CRemoteMirror::displayOf(int start, int end) const {
    const QString plain = CChatText::render(mirror.mid(mirror.toWire(start), mirror.toWire(end)));
    auto next = std::upper_bound(breaks.begin(), breaks.end(), start);
    if (next == breaks.end() || *next >= end)
        return plain;
    QString shown;
    shown.reserve(plain.size() + 16);
    int from = start;
    for (; next != breaks.end() && *next < end; ++next) {
        shown += QStringView(plain).mid(from - start, *next - from);
        shown += QChar::ParagraphSeparator;
        from = *next;
    }
    shown += QStringView(plain).mid(from - start);
    return shown;
}

// ---- pieces ---------------------------------------------------------------------------------

bool CRemoteMirror::isBreak(int editorPosition) const {
    return std::binary_search(breaks.begin(), breaks.end(), editorPosition);
}

int CRemoteMirror::lineStartBefore(int editorPosition, int notBefore) const {
    const int lowest = mirror.toWire(notBefore);
    int to = mirror.toWire(editorPosition);
    while (to > lowest) {
        const int from = std::max(lowest, to - kScanWindow);
        const QByteArray bytes = mirror.mid(from, to);
        for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
            if (isLineBreakByte(bytes[i]))
                return mirror.toEditor(from + int(i) + 1);
        }
        to = from;
    }
    return notBefore;
}

int CRemoteMirror::lineEndAfter(int editorPosition, int notAfter) const {
    const int highest = mirror.toWire(notAfter);
    int from = mirror.toWire(editorPosition);
    while (from < highest) {
        const int to = std::min(highest, from + kScanWindow);
        const QByteArray bytes = mirror.mid(from, to);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (isLineBreakByte(bytes[i]))
                return mirror.toEditor(from + int(i));
        }
        from = to;
    }
    return notAfter;
}

// The start of the piece that holds the character at `editorPosition`: a line's start or a soft
// break, whichever comes last.
int CRemoteMirror::pieceStart(int editorPosition) const {
    const auto after = std::upper_bound(breaks.begin(), breaks.end(), editorPosition);
    const int lastBreak = after == breaks.begin() ? 0 : *(after - 1);
    return lineStartBefore(editorPosition, lastBreak);
}

// The end of that piece: its line's end (the position of the line break) or the next soft break.
int CRemoteMirror::pieceEnd(int editorPosition) const {
    const auto next = std::upper_bound(breaks.begin(), breaks.end(), editorPosition);
    const int nextBreak = next == breaks.end() ? mirror.editorLength() : *next;
    return lineEndAfter(editorPosition, nextBreak);
}

// The soft breaks for editor positions start..end of the present text. Breaks that were there
// (`kept`, ascending) stay where they still cut their line well; a line whose pieces no longer
// fit is cut afresh into even pieces.
std::vector<int> CRemoteMirror::cutRegion(int start, int end, const std::vector<int>& kept) const {
    const QString plain = CChatText::render(mirror.mid(mirror.toWire(start), mirror.toWire(end)));
    std::vector<int> cut;
    auto candidate = kept.begin();
    int segmentStart = start;
    for (qsizetype i = 0; i <= plain.size(); ++i) {
        if (i < plain.size() && plain[i] != QChar::ParagraphSeparator)
            continue;
        const int segmentEnd = start + int(i);
        std::vector<int> cuts{segmentStart};
        for (; candidate != kept.end() && *candidate < segmentEnd; ++candidate) {
            if (*candidate > segmentStart)
                cuts.push_back(*candidate);
        }
        // A break on the line break itself belongs to no segment; skip past it.
        while (candidate != kept.end() && *candidate <= segmentEnd)
            ++candidate;
        cuts.push_back(segmentEnd);
        if (piecesFit(cuts)) {
            cut.insert(cut.end(), cuts.begin() + 1, cuts.end() - 1);
        } else {
            const qint64 length = segmentEnd - segmentStart;
            const qint64 pieces = (length + kPieceLength - 1) / kPieceLength;
            for (qint64 piece = 1; piece < pieces; ++piece)
                cut.push_back(segmentStart + int(length * piece / pieces));
        }
        segmentStart = segmentEnd + 1;
    }
    return cut;
}

// ---- edits ----------------------------------------------------------------------------------

// Replaces the wire bytes start..end and re-cuts the pieces around the change: the piece that
// holds each end of it and one more on either side within the line, so that pieces that became
// short can join their neighbours. The display edit is that region, narrowed to what changed.
CRemoteMirror::Outcome CRemoteMirror::replaceText(int start, int end, const QByteArray& bytes) {
    if (start > end)
        std::swap(start, end);
    const int editorLength = mirror.editorLength();
    // The editor characters that the edit may touch, a line break at either edge included.
    const int first = std::max(0, mirror.toEditor(start) - 1);
    const int last = std::min(editorLength, mirror.toEditor(end) + 1);
    int regionStart = pieceStart(first);
    if (regionStart > 0 && isBreak(regionStart))
        regionStart = pieceStart(regionStart - 1);
    int regionEnd = pieceEnd(last);
    if (regionEnd < editorLength && isBreak(regionEnd))
        regionEnd = pieceEnd(regionEnd);

    const int displayStart = toDisplay(regionStart);
    const QString before = displayOf(regionStart, regionEnd);
    const CChatText::EditorEdit edit = mirror.replace(start, end, bytes);
    const int shift = int(edit.inserted.size()) - edit.removed;

    // Breaks inside the region follow the text around them; those in what was removed go.
    std::vector<int> kept;
    const auto inside = std::upper_bound(breaks.begin(), breaks.end(), regionStart);
    const auto behind = std::lower_bound(inside, breaks.end(), regionEnd);
    for (auto it = inside; it != behind; ++it) {
        if (*it <= edit.position)
            kept.push_back(*it);
        else if (*it >= edit.position + edit.removed)
            kept.push_back(*it + shift);
    }
    const std::vector<int> cut = cutRegion(regionStart, regionEnd + shift, kept);
    std::vector<int> rebuilt(breaks.begin(), inside);
    rebuilt.insert(rebuilt.end(), cut.begin(), cut.end());
    for (auto it = behind; it != breaks.end(); ++it)
        rebuilt.push_back(*it + shift);
    breaks = std::move(rebuilt);
    const QString after = displayOf(regionStart, regionEnd + shift);

    caret = start + int(bytes.size());
    Outcome outcome = selectionOutcome(caret, caret);
    CChatText::EditorEdit change = CChatText::narrowed(displayStart, before, after);
    if (change.removed > 0 || !change.inserted.isEmpty())
        outcome.edits.append({change.position, change.removed, std::move(change.inserted)});
    return outcome;
}
