#include "lookup/CLookupDialog.h"

#include <QLineEdit>
#include <QPushButton>

CLookupDialog::CLookupDialog(const QString& title, const QString& host, QWidget* parent)
    : QDialog(parent), units(font()), defaultHost(host) {
    setWindowTitle(title);
    // A caption without a window menu or close button: Cancel and Esc end the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void CLookupDialog::setSizeInUnits(int width, int height) {
    setFixedSize(units.size(width, height));
}

QLineEdit* CLookupDialog::addEntry(const QString& accessibleName, const QRect& unitsRect) {
    entry = new QLineEdit(this);
    entry->setObjectName(QStringLiteral("addressEdit"));
    entry->setAccessibleName(accessibleName);
    entry->setGeometry(
        units.rect(unitsRect.x(), unitsRect.y(), unitsRect.width(), unitsRect.height()));
    return entry;
}

QPushButton* CLookupDialog::addButton(const QString& text, const QString& objectName,
                                      const QRect& unitsRect) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setGeometry(
        units.rect(unitsRect.x(), unitsRect.y(), unitsRect.width(), unitsRect.height()));
    return button;
}

// The entry is the only thing the user can correct, so a failed parse sends the focus there,
// whether the button was clicked or Enter was pressed in the entry.
void CLookupDialog::accept() {
    entered = entry ? entry->text() : QString();
    const std::optional<LookupAddress> parsed = LookupAddress::parse(entered, defaultHost);
    if (!parsed) {
        if (entry)
            entry->setFocus(Qt::OtherFocusReason);
        return;
    }
    parts = *parsed;
    QDialog::accept();
}
