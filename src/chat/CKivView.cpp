#include "chat/CKivView.h"

#include "app/CKivApp.h"
#include "app/CMessageBox.h"
#include "app/KivMessages.h"
#include "app/SoundEvents.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"

namespace {

constexpr int kDiscardLimit = 64 * 1024;

} // namespace

CKivView::CKivView(CKivApp& application, QWidget* parent)
    : QPlainTextEdit(parent), app(application), windowKind(application.nextWindowKind) {
    app.nextWindowKind = WindowKind::Document;
    app.AddWindow(this);
    app.lastCreatedView = this;
    switch (windowKind) {
    case WindowKind::Local:
        app.localWindowOpen = true;
        app.localView = this;
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        break;
    case WindowKind::Remote:
        socketId = app.pendingSocket;
        app.pendingSocket = kNoSocket;
        [[fallthrough]];
    case WindowKind::Finger:
    case WindowKind::Whois:
        setReadOnly(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        break;
    case WindowKind::Document:
        setLineWrapMode(QPlainTextEdit::NoWrap);
        break;
    }
}

CKivView::~CKivView() {
    if (windowKind == WindowKind::Remote && socketId != kNoSocket && app.socketManager()) {
        app.socketManager()->CloseSocket(socketId);
        app.socketManager()->RemoveSocket(socketId);
    }
    if (windowKind == WindowKind::Local) {
        app.localWindowOpen = false;
        app.localView = nullptr;
    }
    if (app.activeView == this)
        app.activeView = nullptr;
    if (app.lastCreatedView == this)
        app.lastCreatedView = nullptr;
    app.RemoveWindow(this);
}

int CKivView::textLength() const {
    const QTextDocument* text = QPlainTextEdit::document();
    // Qt keeps one separator per line break; peers count CR LF as two characters.
    return text->characterCount() - 1 + (text->blockCount() - 1);
}

void CKivView::focusInEvent(QFocusEvent* event) {
    app.activeView = this;
    QPlainTextEdit::focusInEvent(event);
}

void CKivView::OnInitialUpdate() {
    switch (windowKind) {
    case WindowKind::Local:
        doc.setTitle(app.localAddressKnown
                         ? QStringLiteral("Local Broadcast Window (%1)").arg(app.localAddressText)
                         : QStringLiteral("Local Broadcast Window (IP Unavailable)"));
        app.RequestArrange(false);
        break;
    case WindowKind::Remote:
        initialUpdateRemote();
        break;
    case WindowKind::Document:
        app.RequestArrange(false);
        break;
    case WindowKind::Finger:
    case WindowKind::Whois:
        app.RequestArrange(true);
        break;
    }
}

// A Remote Chat Window either takes over a call accepted by the main frame or places one.
void CKivView::initialUpdateRemote() {
    // Everything typed before this moment was never sent to the new peer: it can no longer change.
    if (app.localView)
        app.localView->setProtectedStart(app.localView->textLength());
    CSocketManager* sockets = app.socketManager();
    if (socketId != kNoSocket && sockets) {
        if (CManagedSocket* s = sockets->socket(socketId))
            s->setEventWindow(this);
        doc.setTitle(QStringLiteral("%1 - Connected (IP Unavailable)").arg(peerName()));
        sockets->FindRemoteAddress(socketId);
    } else if (sockets) {
        socketId = sockets->CreateSocket(kSocketConnection, CSocketManager::kKivPort,
                                         app.pendingPeerAddress);
        const QString callee =
            app.pendingPeerName.isEmpty() ? app.pendingPeerAddress : app.pendingPeerName;
        doc.setTitle(QStringLiteral("Trying to connect to %1...").arg(callee));
        app.pendingPeerAddress.clear();
        if (socketId == kNoSocket) {
            // The call could not even be placed: say so as for any failed call.
            app.PlayEventSound(SoundEvent::ConnectFailed);
            PostRegisteredMessage(this, KIV_KM_SETTITLE, 0, 1);
        }
    }
    if (CManagedSocket* s = sockets ? sockets->socket(socketId) : nullptr) {
        s->setBroadcastMember(true);
        s->setClientWindow(this);
    }
    app.RequestArrange(true);
}

QString CKivView::peerName() const {
    CManagedSocket* s = app.socketManager() ? app.socketManager()->socket(socketId) : nullptr;
    return s ? QString::fromLatin1(s->peerName()) : QString();
}

bool CKivView::event(QEvent* e) {
    auto* message = dynamic_cast<CRegisteredMessage*>(e);
    if (!message)
        return QPlainTextEdit::event(e);
    if (e->type() == KIV_KM_SETTITLE)
        retitle(int(message->secondParam()));
    else
        handleSocketEvent(e->type(), int(message->firstParam()), SocketId(message->secondParam()));
    return true;
}

void CKivView::handleSocketEvent(QEvent::Type type, int code, SocketId socket) {
    CSocketManager* sockets = app.socketManager();
    if (windowKind != WindowKind::Remote || !sockets)
        return;
    if (type == ORV_SM_CLOSED) {
        app.PlayEventSound(SoundEvent::ConnectionClosed);
        sockets->CloseSocket(socketId);
        PostRegisteredMessage(this, KIV_KM_SETTITLE, 0, 1);
    } else if (type == ORV_SM_NOTCONNECTED) {
        app.PlayEventSound(SoundEvent::ConnectFailed);
        PostRegisteredMessage(this, KIV_KM_SETTITLE, 0, 1);
        sockets->CloseSocket(socketId);
    } else if (type == ORV_SM_ERROR) {
        CMessageBox::Show({this,
                           QStringLiteral("Winsock Error %1 on socket %2").arg(code).arg(socket),
                           QStringLiteral("Socket Error"), QMessageBox::Ok, QMessageBox::Critical});
    } else if (type == ORV_SM_GETREMOTEINFO) {
        if (CManagedSocket* s = sockets->socket(socketId))
            s->setPeerAddressKnown(true);
        PostRegisteredMessage(this, KIV_KM_SETTITLE, 0, 3);
    } else if (type == ORV_SM_DATAREADY) {
        // Chat messages are not read yet: take what came so that it is not announced again.
        sockets->ReceiveText(socketId, 0, false, kDiscardLimit);
        sockets->RearmDataReady(socketId);
    }
}

void CKivView::retitle(int form) {
    const QString present = doc.title();
    CManagedSocket* s = app.socketManager() ? app.socketManager()->socket(socketId) : nullptr;
    const QString address = s ? s->peerAddress() : QString();
    switch (form) {
    case 0:
        doc.setTitle(QStringLiteral("%1 (IP Unavailable) - Connected").arg(peerName()));
        break;
    case 1:
        if (present.startsWith(QLatin1String("Trying")))
            doc.setTitle(QLatin1String("Failed") +
                         present.mid(6).chopped(qMin(3, present.size() - 6)));
        else
            doc.setTitle(present.chopped(qMin(9, present.size())) + QLatin1String("Not Connected"));
        break;
    case 2:
        doc.setTitle(QStringLiteral("Local Broadcast Window (%1)").arg(app.localAddressText));
        break;
    case 3:
        doc.setTitle(QStringLiteral("%1 (%2) - %3")
                         .arg(peerName(), address,
                              present.endsWith(QLatin1String("Not Connected"))
                                  ? QStringLiteral("Not Connected")
                                  : QStringLiteral("Connected")));
        break;
    case 4:
        doc.setTitle(present + QLatin1String(" - Finished"));
        break;
    case 5:
        doc.setTitle(present + QLatin1String(" - Failed"));
        break;
    default:
        break;
    }
}
