/*
 * Builds the whois dialog on the shared lookup dialog: a centred hint line above the entry, then
 * Who Is? as the default button and Cancel, all placed in dialog units. The server passed in is
 * the default that fills an entry naming no host.
 */
#include "lookup/CWhoisDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CWhoisDialog::CWhoisDialog(const QString& defaultServer, QWidget* parent)
    : CLookupDialog(QStringLiteral("Enter a Whois Lookup Address"), defaultServer, parent) {
    setSizeInUnits(142, 69);
    auto* form = new QLabel(QStringLiteral("Use the form: user@example.com"), this);
    form->setObjectName(QStringLiteral("formLabel"));
    form->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    form->setGeometry(units.rect(10, 10, 120, 8));
    QLineEdit* entry = addEntry(QStringLiteral("Whois lookup address"), QRect(10, 25, 120, 15));
    form->setBuddy(entry);
    QPushButton* whois =
        addButton(QStringLiteral("Who Is?"), QStringLiteral("okButton"), QRect(15, 45, 50, 14));
    whois->setDefault(true);
    QPushButton* cancel =
        addButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), QRect(75, 45, 50, 14));
    connect(whois, &QPushButton::clicked, this, &CWhoisDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CWhoisDialog::reject);
    // Focus starts in the entry so that the user can type at once.
    entry->setFocus();
}
