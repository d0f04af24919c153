/*
 * Builds the finger dialog on the shared lookup dialog: one entry and two buttons placed in dialog
 * units, with Finger as the default button so that Enter in the entry also parses it.
 */
#include "lookup/CFingerDialog.h"

#include "lookup/LookupLimits.h"

#include <QLineEdit>
#include <QPushButton>

CFingerDialog::CFingerDialog(QWidget* parent)
    : CLookupDialog(QStringLiteral("Enter an E-Mail address"), Lookup::kFingerDefaultHost, parent) {
    setSizeInUnits(142, 55);
    QLineEdit* entry = addEntry(QStringLiteral("E-Mail address"), QRect(10, 10, 120, 15));
    QPushButton* finger =
        addButton(QStringLiteral("Finger"), QStringLiteral("okButton"), QRect(15, 30, 50, 14));
    finger->setDefault(true);
    QPushButton* cancel =
        addButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), QRect(75, 30, 50, 14));
    // The shared accept keeps the dialog open, with focus back in the entry, when the entry does
    // not parse.
    connect(finger, &QPushButton::clicked, this, &CFingerDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CFingerDialog::reject);
    entry->setFocus();
}
