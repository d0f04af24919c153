/*
 * Builds a fixed-size dialog measured in dialog units and fills its field from the stored name. On
 * OK it converts the field to single-byte text and writes it back before closing.
 */
#include "identity/CLocalUserNameDialog.h"

#include "identity/LocalUserName.h"
#include "identity/SingleByteText.h"
#include "identity/SingleByteTextValidator.h"
#include "widgets/DialogUnits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CLocalUserNameDialog::CLocalUserNameDialog(CSettingsStore& settings, QWidget* parent)
    : QDialog(parent), settings(settings) {
    setWindowTitle(QStringLiteral("Local User Name"));
    // CustomizeWindowHint with only WindowTitleHint asks for a title bar without close or other
    // title buttons, on platforms that honour these hints.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* prompt = new QLabel(QStringLiteral("Please enter local user name:"), this);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    // The validator takes only U+0001 to U+00FF, and the length cap matches the longest stored
    // name. As a result, ToSingleByteText in accept never has to produce '?'.
    nameEdit->setValidator(NewSingleByteTextValidator(nameEdit));
    nameEdit->setMaxLength(kMaxLocalUserNameLength);
    prompt->setBuddy(nameEdit);

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK also answers Enter, which leads to the overridden accept.
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Sizes in dialog units, as the dialog was designed: 182 by 63 units.
    const DialogUnits units(font());
    // The field is 110 units wide; each button is 50 by 14 units.
    nameEdit->setFixedSize(units.size(110, 14));
    for (QPushButton* button : {okButton, cancelButton}) {
        button->setFixedSize(units.size(50, 14));
    }
    connect(okButton, &QPushButton::clicked, this, &CLocalUserNameDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CLocalUserNameDialog::reject);

    auto* field = new QVBoxLayout;
    field->setSpacing(units.y(3));
    field->addSpacing(units.y(3));
    field->addWidget(prompt);
    field->addWidget(nameEdit);
    field->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(units.y(4));
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    // The field column sits left and the button column right, with a stretch between them and
    // 7-unit margins.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(units.x(7), units.y(7), units.x(7), units.y(7));
    layout->setSpacing(units.x(8));
    layout->addLayout(field);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(units.size(182, 63));

    // The Latin-1 conversion is exact, so the stored bytes show one for one; an absent name leaves
    // the field empty.
    nameEdit->setText(FromSingleByteText(StoredUserName(settings)));
}

// Reads the field itself, so after Cancel it still returns what was typed rather than what is
// stored.
QString CLocalUserNameDialog::name() const {
    return nameEdit->text();
}

void CLocalUserNameDialog::accept() {
    // A failed write leaves the old name, and nothing is shown.
    StoreUserName(settings, ToSingleByteText(nameEdit->text()));
    QDialog::accept();
}
