/*
 * Turns each chunk from a server into window text by applying the byte bound, decoding, scanning
 * the decoded lines for a referral and converting line ends for the editor. finish flushes what
 * the decoder and the editor conversion still hold. startNextServer resets the per-server state
 * but keeps the decoder, the byte count and the cut flag, so the bound covers every server of one
 * lookup.
 */
#include "lookup/CLookupAnswer.h"

namespace {

// Longer lines are never referral lines; the scan does not keep them.
constexpr qsizetype kLongestReferralLine = 512;

} // namespace

CLookupAnswer::CLookupAnswer(qint64 maxBytes) : limit(maxBytes) {}

QString CLookupAnswer::take(const QByteArray& bytes) {
    if (isCut || bytes.isEmpty())
        return QString();
    QByteArray kept = bytes;
    if (taken + kept.size() > limit) {
        // taken never passes limit, so this length is never negative: with limit 10, taken 8 and 5
        // new bytes, 2 are kept; with taken already 10, none are.
        kept.truncate(limit - taken);
        isCut = true;
    }
    taken += kept.size();
    const QString text = decoder.decode(kept);
    scanForReferral(text);
    QString shown = showText(text);
    // A cut answer takes no more bytes, so the decoder's and the editor's waiting text must be
    // flushed now.
    if (isCut)
        shown += finish();
    return shown;
}

QString CLookupAnswer::finish() {
    const QString rest = decoder.finish();
    scanForReferral(rest);
    // The last line, when the server did not end it.
    scanForReferral(QStringLiteral("\n"));
    const QString shown = showText(rest) + editorBreaks.finish();
    if (!shown.isEmpty())
        atLineStart = shown.endsWith(u'\n');
    return shown;
}

QString CLookupAnswer::showText(const QString& text) {
    const QString shown = editorBreaks.convert(lineEnds.ToCRLF(text));
    if (!shown.isEmpty())
        atLineStart = shown.endsWith(u'\n');
    return shown;
}

void CLookupAnswer::scanForReferral(const QString& text) {
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype lineEnd = text.indexOf(u'\n', from);
        const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
        if (!lineTooLong) {
            partialLine += QStringView(text).mid(from, end - from);
            // Past 512 characters the line stops collecting; only its LF clears the flag and
            // starts the next line.
            lineTooLong = partialLine.size() > kLongestReferralLine;
        }
        if (lineEnd < 0)
            break;
        if (!lineTooLong && !referredTo)
            referredTo = WhoisServer::fromReferralLine(partialLine);
        partialLine.clear();
        lineTooLong = false;
        from = lineEnd + 1;
    }
}

QString CLookupAnswer::startNextServer(const WhoisServer& server) {
    // `server` may be the referral this answer holds: it is read before that is forgotten.
    const QString introduction = (atLineStart ? QString() : QStringLiteral("\n")) +
                                 QStringLiteral("\n% Referred to %1\n\n").arg(server.host);
    referredTo.reset();
    partialLine.clear();
    lineTooLong = false;
    lineEnds = CCrLfConverter();
    editorBreaks = CEditorLineBreaks();
    atLineStart = true;
    return introduction;
}
