#include "frame/CChildFrame.h"

#include "app/CKivApp.h"
#include "chat/CKivView.h"

CChildFrame::CChildFrame(CKivApp& application, CKivView* view) : app(application), kivView(view) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    setWindowTitle(view->title());
    connect(&view->kivDocument(), &CKivDoc::titleChanged, this, &QWidget::setWindowTitle);
}

CChildFrame::~CChildFrame() {
    app.RequestArrange(false);
}
