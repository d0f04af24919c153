#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Saves a picture of `widget` as NAME.png in the folder named by KIV_SHOT_DIR, so that the
// windows can be looked at as a test leaves them; does nothing when the variable is not set.
inline void saveShot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("KIV_SHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
