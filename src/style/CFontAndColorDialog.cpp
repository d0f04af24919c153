#include "style/CFontAndColorDialog.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

const QString CFontAndColorDialog::kTitle = QStringLiteral("Font");

namespace {

// Qt's font chooser leaves its lists and fields without names for screen readers. Each column of
// its grid is headed by a label ("Font", "Font style", "Size"): the column's controls take its
// text as their name.
void nameChooserControls(QFontDialog& chooser) {
    auto* grid = qobject_cast<QGridLayout*>(chooser.layout());
    if (!grid)
        return;
    for (int column = 0; column < grid->columnCount(); ++column) {
        QLayoutItem* heading = grid->itemAtPosition(0, column);
        const auto* label = heading ? qobject_cast<QLabel*>(heading->widget()) : nullptr;
        if (!label)
            continue;
        const QString name = QString(label->text()).remove(QLatin1Char('&'));
        for (int row = 1; row < grid->rowCount(); ++row) {
            QLayoutItem* item = grid->itemAtPosition(row, column);
            QWidget* control = item ? item->widget() : nullptr;
            if (control && !qobject_cast<QLabel*>(control) && control->accessibleName().isEmpty())
                control->setAccessibleName(name);
        }
    }
}

// The font as the chooser lists it: the face it resolves to, with that face's own style name.
// Without the style name the chooser looks for a style called after the weight ("Normal"), and
// where the face has none of that name (DejaVu's regular style is "Book") it takes the first of
// the list, which may be italic: OK would then change a font the user did not touch.
QFont asListed(const QFont& font) {
    const QFontInfo resolved(font);
    QFont listed(font);
    listed.setFamily(resolved.family());
    listed.setStyleName(resolved.styleName());
    listed.setPointSizeF(resolved.pointSizeF());
    return listed;
}

} // namespace

CFontAndColorDialog::CFontAndColorDialog(const QFont& font, const QColor& textColor,
                                         QWidget* parent)
    : QDialog(parent), color(textColor) {
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("fontDialog"));

    // Qt's font dialog as a part of this one: without its buttons, which are this dialog's.
    chooser = new QFontDialog(this);
    chooser->setObjectName(QStringLiteral("fontChooser"));
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
    chooser->setSizeGripEnabled(false);
    chooser->setCurrentFont(asListed(font));
    nameChooserControls(*chooser);
    // Enter and Esc would end the embedded dialog alone and leave a hole in this one.
    chooser->installEventFilter(this);

    auto* colorLabel = new QLabel(QStringLiteral("Color:"), this);
    swatch = new QLabel(this);
    swatch->setObjectName(QStringLiteral("colorSwatch"));
    swatch->setFixedSize(48, 20);
    swatch->setFrameShape(QFrame::Box);
    swatch->setAutoFillBackground(true);
    colorPushButton = new QPushButton(QStringLiteral("&Color..."), this);
    colorPushButton->setObjectName(QStringLiteral("colorButton"));
    colorPushButton->setAutoDefault(false);
    colorLabel->setBuddy(colorPushButton);
    connect(colorPushButton, &QPushButton::clicked, this, &CFontAndColorDialog::chooseColor);

    okPushButton = new QPushButton(QStringLiteral("OK"), this);
    okPushButton->setObjectName(QStringLiteral("okButton"));
    okPushButton->setDefault(true);
    cancelPushButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelPushButton->setObjectName(QStringLiteral("cancelButton"));
    cancelPushButton->setAutoDefault(false);
    connect(okPushButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelPushButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(colorLabel);
    bottom->addWidget(swatch);
    bottom->addWidget(colorPushButton);
    bottom->addStretch();
    bottom->addWidget(okPushButton);
    bottom->addWidget(cancelPushButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser);
    layout->addLayout(bottom);

    showColor(color);
}

QFont CFontAndColorDialog::selectedFont() const {
    return chooser->currentFont();
}

bool CFontAndColorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chooser && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CFontAndColorDialog::chooseColor() {
    if (colorChooser) {
        colorChooser->raise();
        colorChooser->activateWindow();
        return;
    }
    colorChooser = new QColorDialog(color, this);
    colorChooser->setObjectName(QStringLiteral("textColorDialog"));
    colorChooser->setWindowTitle(QStringLiteral("Text Color"));
    colorChooser->setOption(QColorDialog::DontUseNativeDialog);
    colorChooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(colorChooser, &QColorDialog::colorSelected, this, &CFontAndColorDialog::showColor);
    colorChooser->open();
}

void CFontAndColorDialog::showColor(const QColor& textColor) {
    color = textColor;
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
    swatch->setToolTip(color.name());
    // The chooser's sample line shows the text in the colour chosen.
    if (auto* sample = chooser->findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"))) {
        QPalette samplePalette = sample->palette();
        samplePalette.setColor(QPalette::Text, color);
        sample->setPalette(samplePalette);
    }
}
