/*
 * Runs the "Enter an IP Address" dialog: two text edits, three action buttons and an address book
 * list, all sized in dialog units. Picking a list entry copies that entry's stored nickname and
 * address into the edits. Add and Remove change the book first and change the sorted list only
 * when the book changed. Accept prefers a typed address and otherwise looks the nickname up in the
 * book, keeping the results that address() and nickname() return. The selectingByProgram flag
 * keeps list changes made by Add and Remove from acting as a user's pick.
 */
#include "net/CConnectDialog.h"

#include "identity/SingleByteText.h"
#include "identity/SingleByteTextValidator.h"
#include "widgets/DialogUnits.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// Each list item keeps its entry's own nickname and address, so that picking or removing an
// entry whose stored nickname holds a comma (written by hand) reaches that very entry.
constexpr int kNicknameRole = Qt::UserRole;
constexpr int kAddressRole = Qt::UserRole + 1;

const QString kInvalidDataCaption = QStringLiteral("Invalid Data");

// The default information box: a modal box whose exec() returns only after the user closes it.
void showInformationBox(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

QPushButton* makeButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

QLineEdit* makeEdit(const QString& objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setValidator(NewSingleByteTextValidator(edit));
    return edit;
}

// The list keeps its entries sorted by their text, ignoring letter case first.
int sortedRow(const QListWidget& list, const QString& text) {
    int row = 0;
    for (; row < list.count(); ++row) {
        const QString other = list.item(row)->text();
        int order = QString::compare(text, other, Qt::CaseInsensitive);
        if (order == 0) {
            order = QString::compare(text, other, Qt::CaseSensitive);
        }
        if (order < 0) {
            break;
        }
    }
    return row;
}

} // namespace

CConnectDialog::CConnectDialog(CSettingsStore& settings, QWidget* parent)
    : QDialog(parent), book(settings), informationBox(showInformationBox) {
    setWindowTitle(QStringLiteral("Enter an IP Address"));
    // A caption without a window menu or close button: Cancel and Esc end the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* nicknameLabel = new QLabel(QStringLiteral("Nickname:"), this);
    nicknameEdit = makeEdit(QStringLiteral("nicknameEdit"), this);
    nicknameLabel->setBuddy(nicknameEdit);
    auto* addressLabel = new QLabel(QStringLiteral("IP Address:"), this);
    addressEdit = makeEdit(QStringLiteral("addressEdit"), this);
    addressLabel->setBuddy(addressEdit);

    connectButton = makeButton(QStringLiteral("Connect"), QStringLiteral("connectButton"), this);
    connectButton->setDefault(true);
    auto* cancelButton = makeButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    auto* clearButton = makeButton(QStringLiteral("Clear"), QStringLiteral("clearButton"), this);

    auto* bookBox = new QGroupBox(QStringLiteral("Address Book"), this);
    entryList = new QListWidget(bookBox);
    entryList->setObjectName(QStringLiteral("entryList"));
    entryList->setAccessibleName(QStringLiteral("Address Book"));
    entryList->setSelectionMode(QAbstractItemView::SingleSelection);
    entryList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    addButton = makeButton(QStringLiteral("Add"), QStringLiteral("addButton"), bookBox);
    removeButton = makeButton(QStringLiteral("Remove"), QStringLiteral("removeButton"), bookBox);

    // Sizes and gaps in dialog units, as the dialog was designed: 199 by 212 units.
    const DialogUnits units(font());
    for (QLineEdit* edit : {nicknameEdit, addressEdit}) {
        edit->setFixedSize(units.size(125, 15));
    }
    for (QPushButton* button : {connectButton, cancelButton, clearButton}) {
        button->setFixedSize(units.size(50, 14));
    }
    for (QPushButton* button : {addButton, removeButton}) {
        button->setFixedSize(units.size(50, 15));
    }
    entryList->setFixedSize(units.size(125, 120));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(nicknameLabel);
    texts->addSpacing(units.y(2));
    texts->addWidget(nicknameEdit);
    texts->addSpacing(units.y(5));
    texts->addWidget(addressLabel);
    texts->addSpacing(units.y(2));
    texts->addWidget(addressEdit);
    texts->addStretch();
    auto* topButtons = new QVBoxLayout;
    topButtons->setSpacing(units.y(6));
    topButtons->addSpacing(units.y(5) - topButtons->spacing());
    topButtons->addWidget(connectButton);
    topButtons->addWidget(cancelButton);
    topButtons->addWidget(clearButton);
    topButtons->addStretch();
    auto* top = new QHBoxLayout;
    top->setSpacing(units.x(10));
    top->addLayout(texts);
    top->addLayout(topButtons);
    // The book's buttons sit inside the group box: the same inset keeps both columns aligned.
    top->setContentsMargins(0, 0, units.x(5), 0);
    top->addStretch();

    auto* bookButtons = new QVBoxLayout;
    bookButtons->setSpacing(units.y(5));
    bookButtons->addWidget(addButton);
    bookButtons->addWidget(removeButton);
    bookButtons->addStretch();
    auto* bookLayout = new QHBoxLayout(bookBox);
    bookLayout->setContentsMargins(units.x(5), units.y(4), units.x(5), units.y(5));
    bookLayout->setSpacing(units.x(5));
    bookLayout->addWidget(entryList);
    bookLayout->addLayout(bookButtons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units.x(5), units.y(5), units.x(4), units.y(7));
    layout->setSpacing(units.y(5));
    layout->addLayout(top);
    layout->addWidget(bookBox);
    // The dialog takes the layout's size hint as its fixed size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(connectButton, &QPushButton::clicked, this, &CConnectDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CConnectDialog::reject);
    connect(clearButton, &QPushButton::clicked, this, &CConnectDialog::clearTexts);
    connect(addButton, &QPushButton::clicked, this, &CConnectDialog::addEntry);
    connect(removeButton, &QPushButton::clicked, this, &CConnectDialog::removeEntry);
    connect(nicknameEdit, &QLineEdit::textChanged, this, &CConnectDialog::updateButtons);
    connect(addressEdit, &QLineEdit::textChanged, this, &CConnectDialog::updateButtons);
    // Selection changes made by addEntry and removeEntry run under selectingByProgram and are
    // dropped here. Only a user's pick fills the edits.
    connect(entryList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selectingByProgram) {
            entrySelected();
        }
    });
    // A double click first selects the entry, which has already copied its values into the edits;
    // accept then uses those values.
    connect(entryList, &QListWidget::itemDoubleClicked, this, &CConnectDialog::accept);

    // The edits start empty, so every button that needs a value starts disabled until
    // updateButtons runs on the first text change.
    connectButton->setEnabled(false);
    addButton->setEnabled(false);
    removeButton->setEnabled(false);

    const QList<CAddressBook::Entry> entries = book.Entries();
    for (const CAddressBook::Entry& entry : entries) {
        // The shown text comes from the entry, while picking and removing use the nickname and
        // address roles set just below.
        auto* item = new QListWidgetItem(FromSingleByteText(entry.text()));
        item->setData(kNicknameRole, entry.nickname);
        item->setData(kAddressRole, entry.address);
        entryList->insertItem(sortedRow(*entryList, item->text()), item);
    }
}

void CConnectDialog::updateButtons() {
    const bool hasNickname = !nicknameEdit->text().isEmpty();
    const bool hasAddress = !addressEdit->text().isEmpty();
    // Connect needs either value, because a nickname alone is looked up in the book. Add needs
    // both. For example, nickname "home" with an empty address enables Connect and disables Add.
    connectButton->setEnabled(hasNickname || hasAddress);
    addButton->setEnabled(hasNickname && hasAddress);
}

void CConnectDialog::entrySelected() {
    const QList<QListWidgetItem*> selected = entryList->selectedItems();
    // An empty list or a cleared selection leaves nothing to remove, and the edits keep their
    // text.
    if (entryList->count() == 0 || selected.isEmpty()) {
        removeButton->setEnabled(false);
        return;
    }
    const QListWidgetItem* item = selected.first();
    nicknameEdit->setText(FromSingleByteText(item->data(kNicknameRole).toByteArray()));
    addressEdit->setText(FromSingleByteText(item->data(kAddressRole).toByteArray()));
    removeButton->setEnabled(true);
    // updateButtons would enable Add, since an entry has both values, so Add is turned off after
    // it runs.
    updateButtons();
    // An entry just picked is already in the book.
    addButton->setEnabled(false);
}

void CConnectDialog::clearTexts() {
    nicknameEdit->clear();
    addressEdit->clear();
    updateButtons();
}

void CConnectDialog::addEntry() {
    const QByteArray nickname = ToSingleByteText(nicknameEdit->text());
    const QByteArray address = ToSingleByteText(addressEdit->text());
    // The book checks the values and stores the entry. The list gains an item only on Added, and
    // every other result returns with the edits unchanged.
    switch (book.Add(nickname, address)) {
    case CAddressBook::AddResult::ContainsComma:
        inform(kInvalidDataCaption,
               QStringLiteral("The nickname and IP address cannot contain a comma"));
        return;
    case CAddressBook::AddResult::MissingValue:
        inform(kInvalidDataCaption, QStringLiteral("The nickname and IP address must have values"));
        return;
    case CAddressBook::AddResult::ContainsBackslash:
        inform(kInvalidDataCaption, QStringLiteral("The nickname cannot contain a backslash"));
        return;
    case CAddressBook::AddResult::NicknameExists:
        inform(QStringLiteral("Nickname Exists"), QStringLiteral("That nickname already exists"));
        return;
    case CAddressBook::AddResult::NotStored:
        // Store failures are not shown; the list shows only what was kept.
        return;
    case CAddressBook::AddResult::Added:
        break;
    }
    auto* item =
        new QListWidgetItem(FromSingleByteText(CAddressBook::EntryText(nickname, address)));
    item->setData(kNicknameRole, nickname);
    item->setData(kAddressRole, address);
    // The new entry is selected without acting as a pick: edits and buttons stay as they are.
    const QScopedValueRollback<bool> guard(selectingByProgram, true);
    entryList->insertItem(sortedRow(*entryList, item->text()), item);
    // Making the new item current also selects it and emits itemSelectionChanged, which the flag
    // suppresses. The Remove button is not updated here.
    entryList->setCurrentItem(item);
}

void CConnectDialog::removeEntry() {
    const QList<QListWidgetItem*> selected = entryList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    QListWidgetItem* item = selected.first();
    const QByteArray nickname = item->data(kNicknameRole).toByteArray();
    QByteArray stored;
    // The item is dropped when Remove succeeds, or when Remove fails but the lookup no longer
    // finds the nickname. It stays while the book still holds the nickname, whether with an
    // address or without one.
    if (!book.Remove(nickname) &&
        book.Lookup(nickname, stored) != CAddressBook::LookupResult::NotFound) {
        // Not deleted (failures are not shown): the list keeps showing what the book holds.
        return;
    }
    // Edits and buttons stay as they are; no other entry becomes selected.
    const QScopedValueRollback<bool> guard(selectingByProgram, true);
    delete entryList->takeItem(entryList->row(item));
    // Because the flag suppresses entrySelected, Remove can stay enabled with nothing selected. A
    // later click then returns at the empty-selection check.
    entryList->clearSelection();
}

void CConnectDialog::accept() {
    // Both values are trimmed after conversion. A typed address wins even when a nickname is also
    // given, and the nickname is returned as typed.
    const QByteArray nickname = ToSingleByteText(nicknameEdit->text()).trimmed();
    const QByteArray address = ToSingleByteText(addressEdit->text()).trimmed();
    if (!address.isEmpty()) {
        peerAddress = FromSingleByteText(address);
        peerNickname = FromSingleByteText(nickname);
        QDialog::accept();
        return;
    }
    // With both fields empty or only blanks, nothing happens and the dialog stays open.
    if (nickname.isEmpty()) {
        return;
    }
    QByteArray stored;
    switch (book.Lookup(nickname, stored)) {
    case CAddressBook::LookupResult::NotFound:
        inform(QStringLiteral("Nickname Not Found"),
               QStringLiteral("Nickname not found in the address book"));
        return;
    case CAddressBook::LookupResult::NoAddress:
        inform(QStringLiteral("No IP Address"),
               QStringLiteral("No address stored for the requested nickname"));
        return;
    case CAddressBook::LookupResult::Found:
        break;
    }
    // Nickname only: the address comes from the book, and both results are converted back from
    // single-byte text.
    peerAddress = FromSingleByteText(stored);
    peerNickname = FromSingleByteText(nickname);
    QDialog::accept();
}

void CConnectDialog::inform(const QString& caption, const QString& text) {
    // With an empty informationBox, the message is dropped and the dialog still stays open.
    if (informationBox) {
        informationBox(this, caption, text);
    }
}
