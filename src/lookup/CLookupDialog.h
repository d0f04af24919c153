#pragma once

#include "lookup/LookupAddress.h"
#include "widgets/DialogUnits.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// What the finger and whois dialogs share: one entry, parsed when the user presses the default
// button. An entry that cannot be parsed keeps the dialog open, with the keyboard focus back in
// the entry; a parsed one ends the dialog with its two parts.
class CLookupDialog : public QDialog {
    Q_OBJECT

public:
    QString enteredText() const { return entered; }
    // Finger: the user and the host. Whois: the name to look up and the whois server.
    QString firstPart() const { return parts.first; }
    QString secondPart() const { return parts.second; }
    // The parts joined as a lookup window takes them, and whether the host was the default.
    const LookupAddress& address() const { return parts; }

    void accept() override;

protected:
    CLookupDialog(const QString& title, const QString& defaultHost, QWidget* parent);

    // The dialog's controls, placed and sized in dialog units.
    void setSizeInUnits(int width, int height);
    QLineEdit* addEntry(const QString& accessibleName, const QRect& unitsRect);
    QPushButton* addButton(const QString& text, const QString& objectName, const QRect& unitsRect);

    const DialogUnits units;

private:
    const QString defaultHost;
    QLineEdit* entry = nullptr;
    QString entered;
    LookupAddress parts;
};
