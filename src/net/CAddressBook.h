#pragma once

#include <QByteArray>
#include <QList>

class CSettingsStore;

// The address book: nickname and address pairs kept in the settings store, one key per entry
// below "Software\ORV\Kiv\AddressBook" named after the nickname, holding the address as the
// text value "IPAddress". Nicknames and addresses are Kiv's single-byte text. Key names ignore
// ASCII letter case, so nicknames differing only in that case are one entry.
class CAddressBook {
public:
    struct Entry {
        QByteArray nickname;
        QByteArray address;
        // What the list shows: nickname ", " address.
        QByteArray text() const { return EntryText(nickname, address); }
    };

    enum class AddResult {
        Added,
        ContainsComma,     // the nickname or the address holds a comma
        MissingValue,      // the nickname or the address is empty
        ContainsBackslash, // the nickname holds a backslash, which would nest keys
        NicknameExists,
        NotStored // the store refused the key or the value; nothing was kept
    };

    enum class LookupResult { Found, NotFound, NoAddress };

    explicit CAddressBook(CSettingsStore& settings);

    // Every entry with a text value named exactly "IPAddress", in the store's subkey order.
    // Opening the book creates its key.
    QList<Entry> Entries();

    // Checks in this order: comma, empty, backslash, existing nickname; then stores the entry.
    AddResult Add(const QByteArray& nickname, const QByteArray& address);

    // Deletes the entry's key; false when there was none to delete.
    bool Remove(const QByteArray& nickname);

    // The stored address of `nickname`, without creating anything.
    LookupResult Lookup(const QByteArray& nickname, QByteArray& address);

    static QByteArray EntryText(const QByteArray& nickname, const QByteArray& address);

private:
    CSettingsStore& settings;
};
