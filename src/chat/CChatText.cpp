#include "chat/CChatText.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char16_t kNulSymbol = 0x2400;

// What a run of bytes contributes to positions: its byte count, the CR LF pairs inside it, and
// its first and last byte, which decide whether two runs put side by side make one more pair.
struct Summary {
    int bytes = 0;
    int pairs = 0;
    char first = 0;
    char last = 0;

    // Editor characters that begin in the run (a pair is one; its CR begins it).
    int editorChars() const { return bytes - pairs; }
};

const Summary kNothing;

// The summary of `left` followed directly by `right`.
Summary join(const Summary& left, const Summary& right) {
    if (left.bytes == 0)
        return right;
    if (right.bytes == 0)
        return left;
    const int joined = left.last == kCR && right.first == kLF ? 1 : 0;
    return {left.bytes + right.bytes, left.pairs + right.pairs + joined, left.first, right.last};
}

Summary summarize(const char* bytes, int count) {
    Summary summary;
    if (count == 0)
        return summary;
    summary.bytes = count;
    summary.first = bytes[0];
    summary.last = bytes[count - 1];
    for (int i = 1; i < count; ++i) {
        if (bytes[i] == kLF && bytes[i - 1] == kCR)
            ++summary.pairs;
    }
    return summary;
}

} // namespace

// One chunk of the text and the subtree below it. The tree is ordered by position (a chunk's
// bytes come after those of its left subtree and before those of its right one) and is a heap by
// priority, which keeps it balanced with high probability. A chunk is never empty and holds at
// most chunkMax bytes, and at least half of that unless it is the text's only chunk; a CR LF pair
// may be split between two chunks (the summaries count it where the chunks meet).
struct CChatText::Node {
    QByteArray chunk;
    Summary own;     // of chunk
    Summary subtree; // of the whole subtree, in order
    quint32 priority = 0;
    Node* left = nullptr;
    Node* right = nullptr;

    Node(QByteArray bytes, quint32 heapPriority)
        : chunk(std::move(bytes)), own(summarize(chunk.constData(), int(chunk.size()))),
          subtree(own), priority(heapPriority) {}

    static const Summary& summaryOf(const Node* node) { return node ? node->subtree : kNothing; }

    void update() { subtree = join(join(summaryOf(left), own), summaryOf(right)); }

    static void destroy(Node* node) {
        if (!node)
            return;
        destroy(node->left);
        destroy(node->right);
        delete node;
    }

    // `left` followed by `right`, as one tree.
    static Node* merge(Node* left, Node* right) {
        if (!left)
            return right;
        if (!right)
            return left;
        if (left->priority > right->priority) {
            left->right = merge(left->right, right);
            left->update();
            return left;
        }
        right->left = merge(left, right->left);
        right->update();
        return right;
    }

    // Splits `node` between whole chunks: `before` takes the chunks whose first byte (byEnd
    // false) or whose end (byEnd true) lies at or before `limit`, `after` the rest.
    static void split(Node* node, int limit, bool byEnd, Node*& before, Node*& after) {
        if (!node) {
            before = after = nullptr;
            return;
        }
        const int chunkStart = summaryOf(node->left).bytes;
        const int chunkEnd = chunkStart + int(node->chunk.size());
        if ((byEnd ? chunkEnd : chunkStart) <= limit) {
            split(node->right, limit - chunkEnd, byEnd, node->right, after);
            before = node;
        } else {
            split(node->left, limit, byEnd, before, node->left);
            after = node;
        }
        node->update();
    }

    // Appends the bytes of `node` from `start` up to `end` (relative to the subtree) to `out`.
    static void appendRange(const Node* node, int start, int end, QByteArray& out) {
        if (!node || start >= end)
            return;
        const int chunkStart = summaryOf(node->left).bytes;
        const int chunkEnd = chunkStart + int(node->chunk.size());
        if (start < chunkStart)
            appendRange(node->left, start, std::min(end, chunkStart), out);
        if (start < chunkEnd && end > chunkStart) {
            const int from = std::max(start, chunkStart) - chunkStart;
            const int to = std::min(end, chunkEnd) - chunkStart;
            out.append(node->chunk.constData() + from, to - from);
        }
        if (end > chunkEnd)
            appendRange(node->right, std::max(start, chunkEnd) - chunkEnd, end - chunkEnd, out);
    }
};

CChatText::CChatText(int chunkSize) : chunkMax(std::max(chunkSize, 2)) {}

CChatText::~CChatText() {
    Node::destroy(root);
}

quint32 CChatText::nextPriority() {
    // xorshift32: cheap, and the same tree shape for the same edits on every run.
    priorityState ^= priorityState << 13;
    priorityState ^= priorityState >> 17;
    priorityState ^= priorityState << 5;
    return priorityState;
}

QString CChatText::render(const QByteArray& bytes) {
    QString shown(bytes.size(), Qt::Uninitialized);
    QChar* out = shown.data();
    qsizetype count = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == kCR || byte == kLF) {
            if (byte == kCR && i + 1 < bytes.size() && bytes[i + 1] == kLF)
                ++i;
            out[count++] = QChar::ParagraphSeparator;
        } else if (byte == 0) {
            out[count++] = QChar(kNulSymbol);
        } else {
            out[count++] = QChar(char16_t(uchar(byte)));
        }
    }
    shown.truncate(count);
    return shown;
}

QByteArray CChatText::fromEditor(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar character : text) {
        if (character == QChar::ParagraphSeparator)
            bytes.append("\r\n", 2);
        else if (character.unicode() == kNulSymbol)
            bytes.append('\0');
        else if (character.unicode() <= 0xFF)
            bytes.append(char(character.unicode()));
        else
            bytes.append('?');
    }
    return bytes;
}

int CChatText::length() const {
    return Node::summaryOf(root).bytes;
}

int CChatText::editorLength() const {
    return Node::summaryOf(root).editorChars();
}

QByteArray CChatText::text() const {
    return mid(0, length());
}

QByteArray CChatText::mid(int start, int end) const {
    start = std::clamp(start, 0, length());
    end = std::clamp(end, start, length());
    QByteArray bytes;
    bytes.reserve(end - start);
    Node::appendRange(root, start, end, bytes);
    return bytes;
}

void CChatText::clear() {
    Node::destroy(root);
    root = nullptr;
}

int CChatText::toEditor(int wirePosition) const {
    const int position = std::clamp(wirePosition, 0, length());
    // The summary of the bytes before `position`, gathered on the way down.
    Summary before;
    const Node* node = root;
    int rest = position;
    while (node && rest > 0) {
        const Summary& left = Node::summaryOf(node->left);
        if (rest <= left.bytes) {
            node = node->left;
            continue;
        }
        before = join(before, left);
        rest -= left.bytes;
        if (rest <= node->chunk.size()) {
            before = join(before, summarize(node->chunk.constData(), rest));
            break;
        }
        before = join(before, node->own);
        rest -= int(node->chunk.size());
        node = node->right;
    }
    // Between the CR and the LF of a pair: the separator's start.
    if (before.last == kCR && byteAt(position) == kLF)
        return before.editorChars() - 1;
    return before.editorChars();
}

int CChatText::toWire(int editorPosition) const {
    const int position = std::clamp(editorPosition, 0, editorLength());
    if (position == editorLength())
        return length();
    // Find the byte that begins editor character `position`.
    Summary before;
    int wire = 0;
    const Node* node = root;
    while (node) {
        const Summary withLeft = join(before, Node::summaryOf(node->left));
        if (withLeft.editorChars() > position) {
            node = node->left;
            continue;
        }
        before = withLeft;
        wire += Node::summaryOf(node->left).bytes;
        const Summary withChunk = join(before, node->own);
        if (withChunk.editorChars() > position) {
            int begun = before.editorChars();
            char previous = before.last;
            for (int i = 0;; ++i) {
                const char byte = node->chunk[i];
                // The LF of a pair begins nothing.
                if (!(byte == kLF && previous == kCR)) {
                    if (begun == position)
                        return wire + i;
                    ++begun;
                }
                previous = byte;
            }
        }
        before = withChunk;
        wire += int(node->chunk.size());
        node = node->right;
    }
    Q_UNREACHABLE();
    return length();
}

char CChatText::byteAt(int position) const {
    if (position < 0 || position >= length())
        return 0;
    const Node* node = root;
    for (;;) {
        const int chunkStart = Node::summaryOf(node->left).bytes;
        if (position < chunkStart) {
            node = node->left;
        } else if (position < chunkStart + node->chunk.size()) {
            return node->chunk[position - chunkStart];
        } else {
            position -= chunkStart + int(node->chunk.size());
            node = node->right;
        }
    }
}

CChatText::EditorEdit CChatText::replace(int start, int end, const QByteArray& bytes) {
    start = std::clamp(start, 0, length());
    end = std::clamp(end, 0, length());
    if (start > end)
        std::swap(start, end);

    // Widen the range to whole editor characters whose look may change: a CR just before it may
    // pair with a new LF or lose its LF, and an LF just after it may gain or lose its CR. Outside
    // the widened range nothing is shown differently, so rendering the range before and after
    // gives the editor's change.
    const int from = start > 0 && byteAt(start - 1) == kCR ? start - 1 : start;
    const int to = byteAt(end) == kLF ? end + 1 : end;
    const int editorFrom = toEditor(from);
    const QString shownBefore = render(mid(from, to));

    // The chunks that the edit touches come out of the tree whole, are edited as one array and
    // go back in as chunks of even size.
    Node* before = nullptr;
    Node* rest = nullptr;
    Node* touched = nullptr;
    Node* after = nullptr;
    Node::split(root, start - 1, true, before, rest);
    const int offset = Node::summaryOf(before).bytes;
    Node::split(rest, end - offset, false, touched, after);
    QByteArray piece;
    Node::appendRange(touched, 0, Node::summaryOf(touched).bytes, piece);
    Node::destroy(touched);
    piece.replace(start - offset, end - start, bytes);

    // A short piece takes in a neighbouring chunk, so that no chunk is left under half size.
    if (piece.size() < chunkMax / 2) {
        Node* neighbour = nullptr;
        if (after) {
            Node::split(after, 0, false, neighbour, after);
            piece.append(neighbour->chunk);
        } else if (before) {
            Node::split(before, Node::summaryOf(before).bytes - 1, true, before, neighbour);
            piece.prepend(neighbour->chunk);
        }
        Node::destroy(neighbour);
    }

    const qsizetype chunks = (piece.size() + chunkMax - 1) / chunkMax;
    Node* rebuilt = nullptr;
    for (qsizetype i = 0; i < chunks; ++i) {
        const qsizetype chunkStart = piece.size() * i / chunks;
        const qsizetype chunkEnd = piece.size() * (i + 1) / chunks;
        rebuilt = Node::merge(
            rebuilt, new Node(piece.mid(chunkStart, chunkEnd - chunkStart), nextPriority()));
    }
    root = Node::merge(Node::merge(before, rebuilt), after);

    const int newTo = to + int(bytes.size()) - (end - start);
    return narrowed(editorFrom, shownBefore, render(mid(from, newTo)));
}

CChatText::EditorEdit CChatText::narrowEditorChange(int position, int removed,
                                                    const QString& inserted) const {
    position = std::clamp(position, 0, editorLength());
    // A count that takes in the document's final paragraph separator, which is no character of
    // the text, stops at the text's end.
    removed = std::clamp(removed, 0, editorLength() - position);
    return narrowed(position, render(mid(toWire(position), toWire(position + removed))), inserted);
}

CChatText::WireEdit CChatText::applyEditorChange(int position, int removed,
                                                 const QString& inserted) {
    const EditorEdit change = narrowEditorChange(position, removed, inserted);
    WireEdit edit;
    edit.start = toWire(change.position);
    edit.end = toWire(change.position + change.removed);
    edit.bytes = fromEditor(change.inserted);

    // A bare CR just before the edit and a bare LF just after it would become one pair, and peers
    // would see one line break where the editor shows two. An LF after the CR keeps them apart.
    const char firstAfter = edit.bytes.isEmpty() ? byteAt(edit.end) : edit.bytes.front();
    if (edit.start > 0 && byteAt(edit.start - 1) == kCR && firstAfter == kLF)
        edit.bytes.prepend(kLF);

    replace(edit.start, edit.end, edit.bytes);
    return edit;
}

CChatText::Selection CChatText::clampSelection(int start, int end, int caret) const {
    const int textLength = length();
    if (start == -1) {
        const int at = std::clamp(caret, 0, textLength);
        return {at, at};
    }
    const auto clamped = [textLength](int position) {
        return position < 0 || position > textLength ? textLength : position;
    };
    return {clamped(start), clamped(end)};
}

CChatText::EditorEdit CChatText::narrowed(int position, QStringView before, QStringView after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return {position + int(head), int(before.size() - head - tail),
            after.mid(head, after.size() - head - tail).toString()};
}
