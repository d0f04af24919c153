#include "TestFonts.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace {

// Name ids of the family, the full name and the typographic family in a font's name table.
constexpr quint16 kFamilyNameIds[] = {1, 4, 16};
constexpr quint16 kMacintoshPlatform = 1;

// Reads outside the bytes give 0, so that a short or damaged file renames nothing.
quint16 read16(const QByteArray& bytes, qsizetype at) {
    const QByteArray field = bytes.mid(at, 2);
    return field.size() == 2 ? qFromBigEndian<quint16>(field.constData()) : 0;
}

quint32 read32(const QByteArray& bytes, qsizetype at) {
    const QByteArray field = bytes.mid(at, 4);
    return field.size() == 4 ? qFromBigEndian<quint32>(field.constData()) : 0;
}

QByteArray bigEndian16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The name as a name record holds it: single bytes on the Macintosh platform, UTF-16 big-endian
// elsewhere.
QByteArray encodedName(const QString& name, quint16 platform) {
    if (platform == kMacintoshPlatform)
        return name.toLatin1();
    QByteArray bytes;
    for (QChar c : name)
        bytes += bigEndian16(c.unicode());
    return bytes;
}

// A name table (format 0) with the family's records replaced.
QByteArray renamedNameTable(const QByteArray& table, const QString& family) {
    const quint16 count = read16(table, 2);
    const quint16 storage = read16(table, 4);
    QByteArray records;
    QByteArray strings;
    for (quint16 index = 0; index < count; ++index) {
        const qsizetype at = 6 + 12 * qsizetype(index);
        const quint16 platform = read16(table, at);
        const quint16 nameId = read16(table, at + 6);
        QByteArray text = table.mid(storage + read16(table, at + 10), read16(table, at + 8));
        if (std::find(std::begin(kFamilyNameIds), std::end(kFamilyNameIds), nameId) !=
            std::end(kFamilyNameIds))
            text = encodedName(family, platform);
        records += table.mid(at, 8) + bigEndian16(quint16(text.size())) +
                   bigEndian16(quint16(strings.size()));
        strings += text;
    }
    return bigEndian16(0) + bigEndian16(count) + bigEndian16(quint16(6 + 12 * count)) + records +
           strings;
}

// The bytes of a TrueType font with `family` (ASCII) as its family and full name.
QByteArray withFamilyName(const QByteArray& font, const QString& family) {
    QByteArray renamed = font;
    const quint16 tableCount = read16(font, 4);
    for (quint16 index = 0; index < tableCount; ++index) {
        const qsizetype entry = 12 + 16 * qsizetype(index);
        if (font.mid(entry, 4) != "name")
            continue;
        const QByteArray table =
            renamedNameTable(font.mid(read32(font, entry + 8), read32(font, entry + 12)), family);
        // The new table goes at the end, on a 4-byte boundary; the directory points there.
        renamed.append((4 - renamed.size() % 4) % 4, '\0');
        renamed.replace(entry + 8, 8,
                        bigEndian32(quint32(renamed.size())) + bigEndian32(quint32(table.size())));
        renamed += table;
    }
    return renamed;
}

} // namespace

namespace TestFonts {

bool hasDejaVu() {
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
            return false;
    }
    return true;
}

QString addRenamed(const QString& family) {
    QDirIterator files(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    if (!files.hasNext())
        return QString();
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const int id =
        QFontDatabase::addApplicationFontFromData(withFamilyName(file.readAll(), family));
    return QFontDatabase::applicationFontFamilies(id).value(0);
}

} // namespace TestFonts
