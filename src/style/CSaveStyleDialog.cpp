#include "style/CSaveStyleDialog.h"

#include "widgets/DialogUnits.h"
#include "widgets/PlacedButton.h"

#include <QCheckBox>
#include <QStyle>

const QString CSaveStyleDialog::kTitle = QStringLiteral("Save Fonts, Colors, and Tabs");

namespace {

// The text broken into lines between words, each as wide as `width` at most where the words allow.
QString wrapped(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

// A check box of the dialog. Its text is longer than the dialog is wide in most desktop fonts, so
// it is shown on two lines; its accessible name is the text on one.
QCheckBox* placedCheckBox(QWidget* parent, const char* windows, const QString& objectName,
                          const QRect& rect) {
    const QString text =
        QStringLiteral("Save font, color, and tab settings for ") + QLatin1String(windows);
    auto* box = new QCheckBox(parent);
    box->setObjectName(objectName);
    box->setGeometry(rect);
    const QStyle* style = box->style();
    const int textWidth = rect.width() -
                          style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    box->setText(wrapped(text, box->fontMetrics(), textWidth));
    box->setAccessibleName(text);
    return box;
}

} // namespace

CSaveStyleDialog::CSaveStyleDialog(CSettingsStore& store, StyleProfilePart sourcePart,
                                   const StyleProfile& sourceStyle, QWidget* parent)
    : QDialog(parent), settings(store), style(sourceStyle) {
    // A caption without a close box: Save, Cancel or Esc end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("saveStyleDialog"));

    const DialogUnits units(font());
    setFixedSize(units.size(217, 82));

    localBox = placedCheckBox(this, "local broadcast window", QStringLiteral("localBox"),
                              units.rect(7, 2, 203, 20));
    remoteBox = placedCheckBox(this, "remote chat windows", QStringLiteral("remoteBox"),
                               units.rect(7, 22, 203, 20));
    documentBox = placedCheckBox(this, "document windows", QStringLiteral("documentBox"),
                                 units.rect(7, 42, 203, 20));
    checkBox(sourcePart)->setChecked(true);

    savePushButton = PlacedButton(this, QStringLiteral("Save"), QStringLiteral("saveButton"),
                                  units.rect(50, 64, 50, 14));
    savePushButton->setDefault(true);
    cancelPushButton = PlacedButton(this, QStringLiteral("Cancel"), QStringLiteral("cancelButton"),
                                    units.rect(117, 64, 50, 14));
    connect(savePushButton, &QPushButton::clicked, this, &CSaveStyleDialog::accept);
    connect(cancelPushButton, &QPushButton::clicked, this, &QDialog::reject);
}

QCheckBox* CSaveStyleDialog::checkBox(StyleProfilePart part) const {
    switch (part) {
    case StyleProfilePart::Local:
        return localBox;
    case StyleProfilePart::Remote:
        return remoteBox;
    case StyleProfilePart::Document:
        break;
    }
    return documentBox;
}

void CSaveStyleDialog::accept() {
    // Failures are not shown: a profile that could not be stored keeps what it had.
    for (StyleProfilePart part :
         {StyleProfilePart::Local, StyleProfilePart::Remote, StyleProfilePart::Document}) {
        if (checkBox(part)->isChecked())
            SaveStyleProfile(settings, part, style);
    }
    QDialog::accept();
}
