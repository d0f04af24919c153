/*
 * Holds back CRs across chunks and settles each run on the next character: a LF makes the whole
 * run one line break, and anything else makes each CR a break of its own.
 */
#include "lookup/CEditorLineBreaks.h"

QString CEditorLineBreaks::convert(const QString& chunk) {
    QString text;
    text.reserve(chunk.size());
    for (const QChar c : chunk) {
        if (c == u'\r') {
            ++waitingCRs;
        } else if (c == u'\n') {
            text.append(u'\n');
            waitingCRs = 0;
        } else {
            text.append(finish());
            text.append(c);
        }
    }
    return text;
}

QString CEditorLineBreaks::finish() {
    const QString breaks(waitingCRs, u'\n');
    waitingCRs = 0;
    return breaks;
}
