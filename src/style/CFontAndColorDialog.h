#pragma once

#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>

class QFontDialog;
class QLabel;
class QPushButton;

// "Font": a window's font and text colour. Qt's font chooser (family, style, size, underline and
// strike-out) with the text colour beside it, which "Color..." changes in Qt's colour chooser. The
// sample shows the text colour. Both are Qt's own choosers, the same on every desktop.
class CFontAndColorDialog : public QDialog {
    Q_OBJECT

public:
    static const QString kTitle; // "Font"

    CFontAndColorDialog(const QFont& font, const QColor& textColor, QWidget* parent = nullptr);

    QFont selectedFont() const;
    QColor selectedColor() const { return color; }

    QFontDialog* fontChooser() const { return chooser; }
    QPushButton* colorButton() const { return colorPushButton; }
    // The colour chooser while "Color..." has it open.
    QColorDialog* colorDialog() const { return colorChooser; }
    QPushButton* okButton() const { return okPushButton; }
    QPushButton* cancelButton() const { return cancelPushButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseColor();
    void showColor(const QColor& textColor);

    QColor color;
    QFontDialog* chooser = nullptr;
    QLabel* swatch = nullptr;
    QPushButton* colorPushButton = nullptr;
    QPushButton* okPushButton = nullptr;
    QPushButton* cancelPushButton = nullptr;
    QPointer<QColorDialog> colorChooser;
};
