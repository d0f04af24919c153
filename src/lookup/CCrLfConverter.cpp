#include "lookup/CCrLfConverter.h"

QString CCrLfConverter::ToCRLF(const QString& chunk) {
    if (chunk.isEmpty())
        return QString();
    const QChar cr(u'\r');
    const QChar lf(u'\n');
    QString converted;
    converted.reserve(chunk.size() + chunk.size() / 8 + 2);
    qsizetype start = 0;
    if (chunk.front() == lf) {
        // A LF at the start completes the CR that ended the chunk before, or gets its own.
        if (!endsWithCR)
            converted.append(cr);
        converted.append(lf);
        start = 1;
    }
    for (qsizetype i = start; i < chunk.size(); ++i) {
        const QChar c = chunk.at(i);
        if (c == lf && chunk.at(i - 1) != cr)
            converted.append(cr);
        converted.append(c);
    }
    endsWithCR = converted.back() == cr;
    return converted;
}
