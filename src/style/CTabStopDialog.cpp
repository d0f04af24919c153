/*
 * Asks for a window's tab stop spacing in characters. The constructor lays out a fixed-size dialog
 * in dialog units and shows the current value, and setValue puts a number in the field with its
 * text selected. OK runs accept, which parses the trimmed text as a base-10 integer and checks its
 * range. A failure goes to refuse, which warns and leaves the dialog open; only a valid number
 * replaces characters before the dialog closes.
 */
#include "style/CTabStopDialog.h"

#include "style/CViewStyle.h"
#include "widgets/CMessageBox.h"
#include "widgets/DialogUnits.h"
#include "widgets/PlacedButton.h"

#include <QLabel>
#include <QLineEdit>

const QString CTabStopDialog::kTitle = QStringLiteral("Set tab stops");
const QString CTabStopDialog::kNotAnInteger = QStringLiteral("Please enter an integer.");
const int CTabStopDialog::kMinValue = 1;
// kMaxTabStops counts dialog units, four to a character, so 4 * 1024 units give 1024 characters.
const int CTabStopDialog::kMaxValue = CViewStyle::kMaxTabStops / 4;

CTabStopDialog::CTabStopDialog(QWidget* parent) : QDialog(parent) {
    // A caption without a close box: OK, Cancel or Esc end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("tabStopDialog"));

    const DialogUnits units(font());
    setFixedSize(units.size(127, 61));

    prompt = new QLabel(QStringLiteral("New tab stop value:"), this);
    prompt->setObjectName(QStringLiteral("promptLabel"));
    prompt->setGeometry(units.rect(7, 7, 113, 10));
    prompt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("valueEdit"));
    edit->setGeometry(units.rect(39, 20, 49, 14));
    edit->setAlignment(Qt::AlignHCenter);
    edit->setAccessibleName(QStringLiteral("Tab stop value in characters"));
    prompt->setBuddy(edit);

    okPushButton = PlacedButton(this, QStringLiteral("OK"), QStringLiteral("okButton"),
                                units.rect(7, 40, 50, 14));
    okPushButton->setDefault(true);
    cancelPushButton = PlacedButton(this, QStringLiteral("Cancel"), QStringLiteral("cancelButton"),
                                    units.rect(70, 40, 50, 14));
    connect(okPushButton, &QPushButton::clicked, this, &CTabStopDialog::accept);
    connect(cancelPushButton, &QPushButton::clicked, this, &QDialog::reject);

    // characters starts at 0, so the field shows "0" until a caller calls setValue; OK on that is
    // refused as below kMinValue.
    setValue(characters);
    edit->setFocus();
}

void CTabStopDialog::setValue(int value) {
    characters = value;
    edit->setText(QString::number(value));
    edit->selectAll();
}

QString CTabStopDialog::outOfRangeMessage() {
    return QStringLiteral("Please enter an integer between %1 and %2.")
        .arg(kMinValue)
        .arg(kMaxValue);
}

void CTabStopDialog::accept() {
    bool isInteger = false;
    // Text that overflows int, such as "99999999999", also fails toInt and gets the not-an-integer
    // message, while "2000" parses and gets the range message.
    const int typed = edit->text().trimmed().toInt(&isInteger, 10);
    if (!isInteger) {
        refuse(kNotAnInteger);
        return;
    }
    if (typed < kMinValue || typed > kMaxValue) {
        refuse(outOfRangeMessage());
        return;
    }
    // Refused or cancelled input leaves characters at the last setValue.
    characters = typed;
    QDialog::accept();
}

void CTabStopDialog::refuse(const QString& message) {
    CMessageBox::Show(
        {this, message, QStringLiteral("Kiv"), QMessageBox::Ok, QMessageBox::Warning});
    edit->setFocus();
    edit->selectAll();
}
