#pragma once

#include "settings/CSettingsStore.h"
#include "settings/SettingsRoot.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The one way Kiv reads and writes settings: open a key, read or write its values, close.
// Nothing here reports an error; an absent key or value means the caller's default.
//
// Numbers are 32-bit and stored as 4 bytes, least significant first. Texts are Kiv's
// single-byte text (file paths are local 8-bit bytes) and are stored with a terminating zero
// byte. The value name "" is the key's default (unnamed) value.
class CSettingsKey {
public:
    // Type codes reported by EnumerateValue.
    static constexpr int kEnumeratedOther = 0;
    static constexpr int kEnumeratedNumber = 1;
    static constexpr int kEnumeratedText = 2;

    explicit CSettingsKey(CSettingsStore& store);
    ~CSettingsKey();
    CSettingsKey(const CSettingsKey&) = delete;
    CSettingsKey& operator=(const CSettingsKey&) = delete;

    // Fails, changing nothing, while a key is already open. With `create` the key and any
    // missing keys above it are made; a name longer than 255 characters cannot be made.
    bool Open(SettingsRoot root, const QString& path, bool create);
    // True when no key is open afterwards.
    bool Close();
    // Deletes the key with everything below it. Independent of this object's open key.
    bool DeleteKey(SettingsRoot root, const QString& path);

    bool WriteNumber(const QString& valueName, qint32 value);
    // The stored bytes as a little-endian number, whatever type the value was written as; the
    // default when the value is absent or longer than 4 bytes.
    qint32 ReadNumber(const QString& valueName, qint32 defaultValue);

    // Stores the text up to its first zero byte, then one zero byte.
    bool WriteText(const QString& valueName, const QByteArray& text);
    // The stored bytes up to the first zero byte, of any length and whatever the type.
    QByteArray ReadText(const QString& valueName, const QByteArray& defaultText = QByteArray());

    // Subkeys in case-insensitive name order. Past the last one: false and an empty name.
    bool EnumerateSubkey(int index, QString& name);
    // Values in the order they were first written: a text gives type code 2, a number 1, any
    // other type true with an empty name and 0. Values of any length are returned whole.
    bool EnumerateValue(int index, QString& name, QByteArray& text, qint32& number, int& typeCode);

    bool isOpen() const { return key.has_value(); }

private:
    CSettingsStore& store;
    std::optional<CSettingsStore::KeyHandle> key;
};
