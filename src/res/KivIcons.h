#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// Kiv's icons and pictures. They are SVG drawings in the kiv.qrc resource, so every icon is
// rendered for the exact size and device pixel ratio it is shown at.
namespace KivIcons {

// The main toolbar from left to right, by command name; an empty name stands for a separator.
QStringList toolbarLayout();

// The 16 by 16 image of a toolbar command named as in toolbarLayout(); a null icon for any
// other name.
QIcon toolbar(const QString& commandName);

// The program's icon: window icon, About box, desktop entry.
QIcon application();
// The icon of a Kiv text document (.kiv).
QIcon document();
// Shown in the prompt for an incoming chat call.
QIcon incomingCall();
// Shown in the prompt for an incoming file.
QIcon incomingFile();

// The splash window's picture: its size in device-independent pixels, and the picture rendered
// for a screen with the given device pixel ratio. splashImage() may run on any thread: it reads
// only Kiv's resource and needs no font.
QSize splashPictureSize();
QPixmap splashPicture(qreal devicePixelRatio);
QImage splashImage(qreal devicePixelRatio);

} // namespace KivIcons
