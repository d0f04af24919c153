#pragma once

#include "app/CKivApp.h"
#include "chat/CKivView.h"
#include "frame/CMainFrame.h"

#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>

// The copy's windows of one kind, in the order of its MDI area.
inline QList<CKivView*> ViewsOfKind(const CKivApp& app, WindowKind kind) {
    QList<CKivView*> views;
    for (QMdiSubWindow* child : app.mainFrame()->mdiArea()->subWindowList()) {
        auto* view = qobject_cast<CKivView*>(child->widget());
        if (view && view->kind() == kind)
            views.append(view);
    }
    return views;
}
