// libFuzzer target for what a peer can do to a Remote Chat Window: any bytes, cut into any
// pieces, go through the chat reader into the mirror. The input's first byte seeds how the
// stream is cut; the rest is the stream.
//
// The oracle: nothing crashes; the mirror never holds more than a window may; the display that
// the mirror's edits build, edit by edit, is always the mirror's own display, with no line
// longer than a piece; the memory set aside for a text never runs more than a chunk ahead of
// the bytes that have come. A refused length or a message that would overflow the mirror ends
// the stream, as the window ends the connection.
#include "chat/CChatReader.h"
#include "chat/CRemoteMirror.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool linesFit(const QString& display) {
    qsizetype line = 0;
    for (const QChar c : display) {
        line = c == QChar::ParagraphSeparator ? 0 : line + 1;
        if (line > CRemoteMirror::kPieceLength)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t pieces = data[0];
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), int(size - 1));
    CChatReader reader;
    CRemoteMirror mirror;
    QString document;
    QByteArray buffer;
    uint32_t state = pieces * 2654435761u + 1;
    qsizetype fed = 0;
    while (fed < stream.size()) {
        state = state * 1103515245u + 12345u;
        const qsizetype piece =
            std::min<qsizetype>(1 + (state >> 16) % (1 + pieces), stream.size() - fed);
        buffer += stream.mid(fed, piece);
        fed += piece;
        for (;;) {
            const CChatReader::Status status = reader.take(buffer);
            check(reader.heldBytes() <= reader.message().text.size() + CChatReader::kTextChunk);
            if (status == CChatReader::Status::Incomplete)
                break;
            if (status == CChatReader::Status::TooLong)
                return 0;
            const CRemoteMirror::Outcome outcome = mirror.apply(reader.message());
            check(mirror.text().length() <= CChatText::kMaxLength);
            if (outcome.broken)
                return 0;
            for (const CRemoteMirror::DisplayEdit& edit : outcome.edits) {
                check(edit.position >= 0 && edit.removed >= 0 &&
                      edit.position + edit.removed <= document.size());
                document.replace(edit.position, edit.removed, edit.inserted);
            }
            check(document == mirror.displayText());
            check(linesFit(document));
            check(!outcome.selects ||
                  (outcome.anchor <= document.size() && outcome.caret <= document.size()));
        }
    }
    return 0;
}
