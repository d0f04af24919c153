#include "net/CAddressBook.h"

#include "identity/SingleByteText.h"
#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

namespace {

const SettingsRoot kRoot = SettingsRoot::CurrentUser;

QString entryKey(const QByteArray& nickname) {
    return addressBookEntryKey(QString::fromLatin1(nickname));
}

} // namespace

CAddressBook::CAddressBook(CSettingsStore& settings) : settings(settings) {}

QByteArray CAddressBook::EntryText(const QByteArray& nickname, const QByteArray& address) {
    return nickname + ", " + address;
}

QList<CAddressBook::Entry> CAddressBook::Entries() {
    QList<Entry> entries;
    CSettingsKey book(settings);
    if (!book.Open(kRoot, kAddressBookKey, true)) {
        return entries;
    }
    QString subkey;
    for (int index = 0; book.EnumerateSubkey(index, subkey); ++index) {
        // A name written by another program outside Kiv's single-byte text could be neither
        // shown nor named again exactly; such a key is left alone.
        if (!IsSingleByteText(subkey)) {
            continue;
        }
        // A key deleted meanwhile by another copy stays deleted: open without creating.
        CSettingsKey entry(settings);
        if (!entry.Open(kRoot, addressBookEntryKey(subkey), false)) {
            continue;
        }
        QString name;
        QByteArray text;
        qint32 number = 0;
        int type = 0;
        for (int value = 0; entry.EnumerateValue(value, name, text, number, type); ++value) {
            // The value name is matched with its letter case, as the list has always done.
            if (type == CSettingsKey::kEnumeratedText && name == kValueIPAddress) {
                entries.append({subkey.toLatin1(), text});
            }
        }
    }
    return entries;
}

CAddressBook::AddResult CAddressBook::Add(const QByteArray& nickname, const QByteArray& address) {
    if (nickname.contains(',') || address.contains(',')) {
        return AddResult::ContainsComma;
    }
    if (nickname.isEmpty() || address.isEmpty()) {
        return AddResult::MissingValue;
    }
    // A backslash separates key names: "a\b" would be stored as key "b" below a key "a" that
    // has no address, an entry that no list shows and no Remove reaches.
    if (nickname.contains('\\')) {
        return AddResult::ContainsBackslash;
    }
    const QString path = entryKey(nickname);
    {
        CSettingsKey existing(settings);
        if (existing.Open(kRoot, path, false)) {
            return AddResult::NicknameExists;
        }
    }
    CSettingsKey entry(settings);
    if (!entry.Open(kRoot, path, true)) {
        return AddResult::NotStored;
    }
    if (!entry.WriteText(kValueIPAddress, address)) {
        // A key without an address would block the nickname while showing nowhere.
        entry.Close();
        entry.DeleteKey(kRoot, path);
        return AddResult::NotStored;
    }
    return AddResult::Added;
}

bool CAddressBook::Remove(const QByteArray& nickname) {
    // An empty nickname would name the whole book.
    if (nickname.isEmpty()) {
        return false;
    }
    CSettingsKey key(settings);
    return key.DeleteKey(kRoot, entryKey(nickname));
}

CAddressBook::LookupResult CAddressBook::Lookup(const QByteArray& nickname, QByteArray& address) {
    address.clear();
    if (nickname.isEmpty()) {
        return LookupResult::NotFound;
    }
    CSettingsKey entry(settings);
    if (!entry.Open(kRoot, entryKey(nickname), false)) {
        return LookupResult::NotFound;
    }
    address = entry.ReadText(kValueIPAddress);
    return address.isEmpty() ? LookupResult::NoAddress : LookupResult::Found;
}
