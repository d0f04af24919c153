#pragma once

#include <QStringList>

class QMimeData;

// The local files among what is dragged or dropped: the main window opens them as documents,
// and the windows inside it leave them to it.
QStringList DroppedFiles(const QMimeData* data);
