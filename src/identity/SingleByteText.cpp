#include "identity/SingleByteText.h"

#include <QList>

QByteArray ToSingleByteText(QStringView text) {
    // Whole characters, so that a pair of UTF-16 units gives one '?' (a lone unit counts as one).
    const QList<uint> characters = text.toUcs4();
    QByteArray bytes;
    bytes.reserve(characters.size());
    for (const uint character : characters) {
        bytes.append(character <= 0xFF ? char(character) : '?');
    }
    return bytes;
}

QString FromSingleByteText(const QByteArray& text) {
    return QString::fromLatin1(text);
}

bool IsSingleByteText(QStringView text) {
    for (const QChar character : text) {
        if (character.unicode() > 0xFF) {
            return false;
        }
    }
    return true;
}
