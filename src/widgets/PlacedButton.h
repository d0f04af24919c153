#pragma once

#include <QPushButton>
#include <QRect>
#include <QString>

// A push button at a fixed place of a dialog laid out in dialog units (DialogUnits::rect); its
// object name lets tests and accessibility tools find it.
inline QPushButton* PlacedButton(QWidget* parent, const QString& text, const QString& objectName,
                                 const QRect& rect) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setGeometry(rect);
    return button;
}
