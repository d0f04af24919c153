#pragma once

#include "net/CAddressBook.h"

#include <QDialog>
#include <QString>

#include <functional>

class CSettingsStore;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Enter an IP Address": the user names the peer to call by address, by nickname, or both, and
// keeps the address book. Ends with Accepted and the peer's address and nickname, or Rejected.
// Add and Remove change the book at once, whichever way the dialog then ends.
class CConnectDialog : public QDialog {
    Q_OBJECT

public:
    // Shows an information message box with an OK button; tests answer it without blocking.
    using InformationBox =
        std::function<void(QWidget* parent, const QString& caption, const QString& text)>;

    explicit CConnectDialog(CSettingsStore& settings, QWidget* parent = nullptr);

    // The results once the dialog was accepted: the address to call (typed, or read from the
    // book for a nickname alone) and the nickname, both without surrounding white space.
    QString address() const { return peerAddress; }
    QString nickname() const { return peerNickname; }

    void setInformationBox(InformationBox box) { informationBox = std::move(box); }

    // The Connect button, Enter and a double click on an entry.
    void accept() override;

private:
    void addEntry();
    void removeEntry();
    void clearTexts();
    void entrySelected();
    void updateButtons();
    void inform(const QString& caption, const QString& text);

    CAddressBook book;
    InformationBox informationBox;
    QString peerAddress;
    QString peerNickname;

    QPushButton* connectButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* addButton = nullptr;
    QListWidget* entryList = nullptr;
    QLineEdit* addressEdit = nullptr;
    QLineEdit* nicknameEdit = nullptr;
    bool selectingByProgram = false;
};
