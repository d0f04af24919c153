#include "frame/CChildFrame.h"

#include "chat/CKivView.h"
#include "chat/CViewHost.h"

CChildFrame::CChildFrame(CViewHost& viewHost, CKivView* view) : host(viewHost), kivView(view) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    setWindowTitle(view->title());
    connect(&view->kivDocument(), &CKivDoc::titleChanged, this, &QWidget::setWindowTitle);
}

CChildFrame::~CChildFrame() {
    host.RequestArrange(false);
}
