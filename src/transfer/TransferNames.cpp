#include "transfer/TransferNames.h"

#include <QFileInfo>
#include <QList>

namespace TransferNames {

QByteArray wireName(const QString& filePath) {
    // Whole characters, so that a character outside the Basic Multilingual Plane gives one "_".
    const QList<uint> characters = QFileInfo(filePath).fileName().toUcs4();
    QByteArray name;
    name.reserve(characters.size());
    for (const uint character : characters)
        name.append(character <= 0xFF ? char(character) : '_');
    return name;
}

std::optional<QString> localName(const QByteArray& wireName) {
    if (wireName.contains('\0'))
        return std::nullopt;
    // A Windows peer separates folders with "\", a Linux one with "/": both are cut off.
    const qsizetype lastSeparator = std::max(wireName.lastIndexOf('/'), wireName.lastIndexOf('\\'));
    const QByteArray last = wireName.mid(lastSeparator + 1);
    if (last.isEmpty() || last.startsWith('.'))
        return std::nullopt; // also "." and ".."
    const QString name = QString::fromLatin1(last);
    if (name.toUtf8().size() > kMaxStoredNameLength)
        return std::nullopt;
    return name;
}

} // namespace TransferNames
