/*
 * Builds the modal About box: the constructor puts the application icon and a two-line text label
 * side by side inside a group box, with a centred OK button below. The two static functions supply
 * the label's description and version lines.
 */
#include "frame/CAboutDialog.h"

#include "base/KivVersion.h"
#include "res/KivIcons.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Width and height of the icon label in logical pixels. The pixmap is requested at this size times
// the screen's device pixel ratio, so it stays sharp on high-density screens.
constexpr int kIconSize = 32;
} // namespace

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Kiv"));
    setModal(true);

    auto* group = new QGroupBox(QStringLiteral("Kiv"), this);
    group->setObjectName(QStringLiteral("aboutGroup"));

    iconLabel = new QLabel(group);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setFixedSize(kIconSize, kIconSize);
    iconLabel->setPixmap(
        KivIcons::application().pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));

    // The description on the first line and "Version " followed by KIV_VERSION_TEXT on the second.
    textLabel = new QLabel(descriptionText() + QLatin1Char('\n') + versionText(), group);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    // Plain text, so nothing in the description or version is read as rich-text markup.
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLabel->setMinimumWidth(210);

    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(18, 18, 18, 24);
    groupLayout->setSpacing(16);
    groupLayout->addWidget(iconLabel, 0, Qt::AlignTop);
    groupLayout->addWidget(textLabel, 1);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    // As the default button, Enter presses OK; Esc reaches QDialog's own reject.
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(okButton);
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 11, 10, 11);
    layout->addWidget(group);
    layout->addLayout(buttonRow);
    // SetFixedSize makes the dialog take its layout's size hint and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    okButton->setFocus();
}

QString CAboutDialog::descriptionText() {
    return QStringLiteral("Kiv peer-to-peer chat and text editor");
}

QString CAboutDialog::versionText() {
    return QStringLiteral("Version %1").arg(QStringLiteral(KIV_VERSION_TEXT));
}
