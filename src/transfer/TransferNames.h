#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The names a file travels under, and the names a received file is stored under.
//
// The wire carries names as single-byte text (ISO-8859-1); Linux file names are UTF-8. A sent
// file is announced by its own name alone, without folders, each character that ISO-8859-1
// cannot hold replaced by "_". A received name is stored as UTF-8, and only its last component
// is used, so that a peer can never choose the folder; names that cannot be stored safely
// (empty, ".", "..", beginning with a dot, holding a zero byte, longer than a file name may be)
// are refused.
namespace TransferNames {

// The most bytes a stored file name may have (UTF-8), as Linux file systems allow.
inline constexpr int kMaxStoredNameLength = 255;
// The most bytes a name field on the wire may announce: room for a peer's path, whose folders are
// dropped. A longer field is refused before anything is read or set aside for it.
inline constexpr int kMaxWireNameLength = 4096;

// The name `filePath` travels under: its file name without folders, in ISO-8859-1.
QByteArray wireName(const QString& filePath);

// The file name a received wire name is stored under, or nothing when it must be refused.
std::optional<QString> localName(const QByteArray& wireName);

} // namespace TransferNames
