#include "chat/CKivDoc.h"

void CKivDoc::setTitle(const QString& title) {
    if (title == documentTitle)
        return;
    documentTitle = title;
    Q_EMIT titleChanged(title);
}
