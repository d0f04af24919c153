/*
 * Wraps CSettingsStore so callers work on one open key at a time: Open, then reads and writes on
 * that handle, then Close. With no key open, every call returns false or the caller's default.
 * Numbers travel as four little-endian bytes and texts with one terminating zero. Reads decode
 * loosely: any type, and short numbers zero-filled.
 */
#include "settings/CSettingsKey.h"

#include <QtEndian>

#include <algorithm>

namespace {

QByteArray encodeNumber(qint32 value) {
    QByteArray bytes(4, '\0');
    // For example, 258 becomes the bytes 02 01 00 00.
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Up to 4 bytes, zero-filled above the stored ones, as the registry hands a short value to a
// 4-byte buffer.
qint32 decodeNumber(const QByteArray& bytes) {
    char buffer[4] = {0, 0, 0, 0};
    // Stored bytes 05 01 fill the buffer as 05 01 00 00 and read as 261; an empty value reads as
    // 0.
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), 4), buffer);
    return qFromLittleEndian<qint32>(buffer);
}

QByteArray upToFirstZero(const QByteArray& bytes) {
    // "ab\0cd" gives "ab"; bytes without a zero come back whole.
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

} // namespace

CSettingsKey::CSettingsKey(CSettingsStore& store) : store(store) {}

CSettingsKey::~CSettingsKey() {
    Close();
}

bool CSettingsKey::Open(SettingsRoot root, const QString& path, bool create) {
    // Refusing a second Open keeps the handle already held instead of silently replacing it.
    if (key) {
        return false;
    }
    // The store gives no handle for a malformed path or an unopenable store, so the key stays
    // closed.
    key = store.openKey(root, path, create);
    return key.has_value();
}

bool CSettingsKey::Close() {
    key.reset();
    return true;
}

bool CSettingsKey::DeleteKey(SettingsRoot root, const QString& path) {
    return store.deleteKey(root, path);
}

bool CSettingsKey::WriteNumber(const QString& valueName, qint32 value) {
    return key &&
           store.writeValue(*key, valueName, CSettingsStore::kNumberType, encodeNumber(value));
}

qint32 CSettingsKey::ReadNumber(const QString& valueName, qint32 defaultValue) {
    if (!key) {
        return defaultValue;
    }
    const std::optional<QByteArray> stored = store.readValue(*key, valueName);
    // Shorter values are accepted and zero-filled by decodeNumber.
    if (!stored || stored->size() > 4) {
        return defaultValue;
    }
    return decodeNumber(*stored);
}

bool CSettingsKey::WriteText(const QString& valueName, const QByteArray& text) {
    return key &&
           store.writeValue(*key, valueName, CSettingsStore::kTextType, upToFirstZero(text) + '\0');
}

QByteArray CSettingsKey::ReadText(const QString& valueName, const QByteArray& defaultText) {
    if (!key) {
        return defaultText;
    }
    const std::optional<QByteArray> stored = store.readValue(*key, valueName);
    return stored ? upToFirstZero(*stored) : defaultText;
}

bool CSettingsKey::EnumerateSubkey(int index, QString& name) {
    if (!key) {
        return false;
    }
    // Cleared first so a false return always leaves an empty name.
    name.clear();
    const std::optional<QString> found = store.subkeyAt(*key, index);
    if (found) {
        name = *found;
    }
    return found.has_value();
}

bool CSettingsKey::EnumerateValue(int index, QString& name, QByteArray& text, qint32& number,
                                  int& typeCode) {
    if (!key) {
        return false;
    }
    name.clear();
    text.clear();
    number = 0;
    // Set before the lookup, so a missing value and an unknown type both report empty name, empty
    // text, 0 and kEnumeratedOther.
    typeCode = kEnumeratedOther;
    const std::optional<CSettingsStore::StoredValue> value = store.valueAt(*key, index);
    if (!value) {
        return false;
    }
    switch (value->type) {
    case CSettingsStore::kTextType:
    // Expandable text is reported as plain text, its bytes unexpanded.
    case CSettingsStore::kExpandTextType:
        name = value->name;
        text = upToFirstZero(value->data);
        typeCode = kEnumeratedText;
        break;
    case CSettingsStore::kNumberType:
        name = value->name;
        number = decodeNumber(value->data);
        typeCode = kEnumeratedNumber;
        break;
    // True with empty fields lets a caller step past a value of another type and go on
    // enumerating.
    default:
        break;
    }
    return true;
}
