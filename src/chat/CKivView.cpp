#include "chat/CKivView.h"

#include "base/KivMessages.h"
#include "chat/CChatText.h"
#include "chat/CLocalBroadcast.h"
#include "chat/CLocalEditing.h"
#include "chat/CLookupChat.h"
#include "chat/CRemoteChat.h"
#include "chat/CViewHost.h"
#include "chat/ChatMessage.h"
#include "net/CCallSetup.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"
#include "sound/SoundEvents.h"
#include "style/StyleChoices.h"
#include "widgets/CMessageBox.h"
#include "widgets/CommandTable.h"
#include "widgets/DroppedFiles.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTimerEvent>

CKivView::CKivView(CViewHost& viewHost, const CViewSetup& setup, QWidget* parent)
    : QPlainTextEdit(parent), host(viewHost), windowKind(setup.kind), doc(*this, viewHost),
      socketId(setup.kind == WindowKind::Remote ? setup.acceptedSocket : kNoSocket),
      peerAddressToCall(setup.peerAddress), peerNickname(setup.peerName),
      viewStyle(setup.style, font()) {
    // Before the window is first shown, so that its first paint has the stored colours.
    viewStyle.applyTo(*this);
    switch (windowKind) {
    case WindowKind::Local:
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        broadcast = std::make_unique<CLocalBroadcast>(*QPlainTextEdit::document(), host);
        editing = std::make_unique<CLocalEditing>(*this, *broadcast);
        break;
    case WindowKind::Remote:
        setReadOnly(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Read-only, yet the user selects with the keyboard as well as the mouse, to copy.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Nothing here is ever undone; keeping every peer edit for undo would only cost memory.
        setUndoRedoEnabled(false);
        remote = std::make_unique<CRemoteChat>(*this, host);
        break;
    case WindowKind::Finger:
    case WindowKind::Whois:
        setReadOnly(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The answer is the server's, never the user's edit: nothing to undo.
        setUndoRedoEnabled(false);
        lookup = std::make_unique<CLookupChat>(*this, doc, host, windowKind, setup.peerAddress,
                                               setup.followReferrals);
        break;
    case WindowKind::Document:
        setLineWrapMode(QPlainTextEdit::NoWrap);
        break;
    }
    // What enables Cut, Copy, Paste, Undo and Delete.
    connect(this, &QPlainTextEdit::copyAvailable, this, &CKivView::commandStatesChanged);
    connect(this, &QPlainTextEdit::undoAvailable, this, &CKivView::commandStatesChanged);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &CKivView::commandStatesChanged);
    host.viewCreated(this);
}

CKivView::~CKivView() {
    // A window closed while the answering machine serves it ends the machine's call: the
    // machine must take the next call again.
    if (windowKind == WindowKind::Remote && host.answeringView() == this)
        host.answeringFinished();
    if (broadcast) {
        broadcast->send(ChatMessage::withoutFields(ChatMessage::Type::Kcpos));
        editing.reset();
        broadcast.reset();
    }
    lookup.reset();
    CSocketManager* sockets = host.socketManager();
    if (windowKind == WindowKind::Remote && socketId != kNoSocket && sockets) {
        sockets->CloseSocket(socketId);
        sockets->RemoveSocket(socketId);
    }
    host.viewDestroyed(this);
}

void CKivView::setProtectedStart(int position) {
    if (position > protectedFrom)
        QPlainTextEdit::document()->clearUndoRedoStacks();
    protectedFrom = position;
}

int CKivView::textLength() const {
    if (broadcast)
        return broadcast->length();
    const QTextDocument* text = QPlainTextEdit::document();
    // Qt keeps one separator per line break; peers count CR LF as two characters.
    return text->characterCount() - 1 + (text->blockCount() - 1);
}

int CKivView::peerPosition(int position) const {
    if (broadcast)
        return broadcast->toWire(position);
    return position + QPlainTextEdit::document()->findBlock(position).blockNumber();
}

bool CKivView::CanEdit(bool warn) const {
    if (windowKind == WindowKind::Document)
        return true;
    if (windowKind != WindowKind::Local)
        return false;
    const CKivView* local = host.localView();
    if (!local)
        return false;
    if (local->peerPosition(local->textCursor().selectionStart()) >= local->protectedStart())
        return true;
    if (warn)
        warnProtected();
    return false;
}

void CKivView::warnProtected() const {
    CMessageBox::Show({const_cast<CKivView*>(this),
                       QStringLiteral("Connot modify any text which was added\nbefore the "
                                      "last remote window was opened."),
                       QStringLiteral("Kiv Error"), QMessageBox::Ok, QMessageBox::Information});
}

void CKivView::Empty() {
    if (!broadcast)
        return;
    protectedFrom = 0;
    broadcast->clearQuietly();
    // Undo can never bring back what peers saw emptied.
    QPlainTextEdit::document()->clearUndoRedoStacks();
    broadcast->send(ChatMessage::withoutFields(ChatMessage::Type::Kcemt));
}

void CKivView::insertAtEnd(const QByteArray& bytes) {
    if (!broadcast || bytes.isEmpty() || broadcast->length() + bytes.size() > CChatText::kMaxLength)
        return;
    const int end = broadcast->length();
    broadcast->replace(end, end, bytes);
    moveCursor(QTextCursor::End);
}

void CKivView::focusInEvent(QFocusEvent* event) {
    host.viewActivated(this);
    QPlainTextEdit::focusInEvent(event);
}

// Keys that are accelerators belong to their commands, whose enabling rules decide what they do;
// the editor never acts on them by itself.
bool CKivView::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride &&
        IsAccelerator(static_cast<QKeyEvent*>(e)->keyCombination())) {
        e->ignore();
        return true;
    }
    auto* message = dynamic_cast<CRegisteredMessage*>(e);
    if (!message)
        return QPlainTextEdit::event(e);
    if (e->type() == KIV_KM_SETTITLE)
        retitle(static_cast<TitleForm>(message->secondParam()));
    else if (e->type() == KIV_KM_KILLANSWERTIMER)
        answerTimer.stop(); // the machine was switched: the call goes on without a limit
    else
        handleSocketEvent(e->type(), int(message->firstParam()), SocketId(message->secondParam()));
    return true;
}

void CKivView::keyPressEvent(QKeyEvent* event) {
    if (IsAccelerator(event->keyCombination())) {
        event->ignore();
        return;
    }
    if (editing && editing->keyPress(*event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void CKivView::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    if (editing)
        editing->keyReleased(*event);
}

void CKivView::mouseMoveEvent(QMouseEvent* event) {
    if (!editing) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    const std::pair<int, int> before = editing->wireSelection();
    const Qt::MouseButtons buttons = event->buttons();
    const bool copyOnly = editing->dragMayOnlyCopy(buttons);
    if (copyOnly)
        setReadOnly(true);
    // A drag started here runs its own event loop, in which the window may be closed.
    const QPointer<CKivView> alive(this);
    QPlainTextEdit::mouseMoveEvent(event);
    if (!alive)
        return;
    if (copyOnly)
        setReadOnly(false);
    editing->mouseMoved(buttons, before);
}

// A click moves the caret, and the end of a drag may leave the selection elsewhere than the last
// move said (a press inside a selection starts a drag that drops nothing): peers learn where it
// is now.
void CKivView::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    if (editing)
        editing->settleSelection();
}

void CKivView::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (editing && CanEdit(false))
        editing->announceSelection();
}

void CKivView::contextMenuEvent(QContextMenuEvent* event) {
    if (!editing) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    const QPointer<QMenu> menu = createEditMenu(this);
    menu->exec(event->globalPos());
    delete menu;
}

QMenu* CKivView::createEditMenu(QWidget* parent) {
    if (!editing)
        return createStandardContextMenu();
    return editing->createEditMenu(parent);
}

void CKivView::inputMethodEvent(QInputMethodEvent* event) {
    const bool edits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (!editing || !edits) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent checked(event->preeditString(), event->attributes());
    if (const std::optional<QString> commit = editing->allowedCommit(*event))
        checked.setCommitString(*commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&checked);
    event->setAccepted(checked.isAccepted());
}

// Paste, the middle-button paste of the selection and drops all insert here.
void CKivView::insertFromMimeData(const QMimeData* source) {
    if (!editing) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // The document reports the change only when the caller's edit block ends: whoever called
    // this settles the selection afterwards (paste, drop, middle-click).
    if (source && source->hasText())
        editing->insertTyped(CLocalBroadcast::windowText(source->text()));
}

// Files dragged over a window are for the main window, which opens them as documents; the view
// takes only text.
void CKivView::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void CKivView::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void CKivView::dropEvent(QDropEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    if (editing && !editing->allowsDrop(*event)) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(event);
    if (editing)
        editing->settleSelection();
}

void CKivView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != answerTimer.timerId()) {
        QPlainTextEdit::timerEvent(event);
        return;
    }
    // The caller's time is up: the call ends as if the caller had hung up.
    answerTimer.stop();
    connectionEnded();
    finishAnswering();
}

// A Remote Chat Window shows long lines in pieces; what is copied is the text without the
// breaks between them.
QMimeData* CKivView::createMimeDataFromSelection() const {
    if (!remote)
        return QPlainTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(remote->plainText(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

// ---- commands -------------------------------------------------------------------------------

bool CKivView::handlesCommand(int command) {
    switch (command) {
    case Command::Copy:
    case Command::Cut:
    case Command::Paste:
    case Command::Undo:
    case Command::Delete:
    case Command::Empty:
    case Command::AreYouStillThere:
    case Command::Send:
    case Command::SetFont:
    case Command::SetBackgroundColor:
    case Command::SetTabStops:
    case Command::FileSave:
    case Command::FileSaveAs:
    case Command::Snapshot:
    case Command::WordWrap:
        return true;
    default:
        return false;
    }
}

bool CKivView::hasSelection() const {
    return textCursor().hasSelection();
}

bool CKivView::clipboardHasText() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

CommandState CKivView::commandState(int command) const {
    // Remote, whois and finger windows are read-only: nothing in them can be cut or pasted.
    const bool editable =
        (windowKind == WindowKind::Local || windowKind == WindowKind::Document) && CanEdit(false);
    CommandState state;
    switch (command) {
    case Command::Copy:
        state.enabled = hasSelection();
        break;
    case Command::Cut:
    case Command::Delete:
        state.enabled = editable && hasSelection();
        break;
    case Command::Paste:
        state.enabled = editable && clipboardHasText();
        break;
    case Command::Undo:
        state.enabled = editable && QPlainTextEdit::document()->isUndoAvailable();
        break;
    case Command::Empty:
        state.enabled = windowKind == WindowKind::Local;
        break;
    case Command::AreYouStillThere:
        state.enabled = windowKind == WindowKind::Local || windowKind == WindowKind::Remote;
        break;
    case Command::Send:
        state.enabled = !peerAddressForTransfer().isEmpty();
        break;
    case Command::SetFont:
    case Command::SetBackgroundColor:
    case Command::SetTabStops:
    case Command::FileSave:
    case Command::FileSaveAs:
    case Command::Snapshot:
        state.enabled = true;
        break;
    case Command::WordWrap:
        state.enabled = windowKind == WindowKind::Document;
        state.checked = state.enabled && wordWrap();
        break;
    default:
        break;
    }
    return state;
}

void CKivView::OnCommand(int command) {
    if (const StyleChoice choose = StyleChoiceFor(command)) {
        if (choose(this, viewStyle))
            viewStyle.applyTo(*this);
        return;
    }
    // The commands that do not edit this window's text.
    switch (command) {
    case Command::Copy:
        copy();
        return;
    case Command::Empty:
        Empty();
        return;
    case Command::AreYouStillThere:
        askAreYouStillThere();
        return;
    case Command::Send:
        if (const QString peerAddress = peerAddressForTransfer(); !peerAddress.isEmpty())
            host.sendFileTo(peerAddress);
        return;
    case Command::FileSave:
        doc.OnFileSave();
        return;
    case Command::FileSaveAs:
        doc.OnFileSaveAs();
        return;
    case Command::Snapshot:
        snapshot();
        return;
    case Command::WordWrap:
        toggleWordWrap();
        return;
    default:
        break;
    }
    if (!handlesCommand(command) || !CanEdit(true))
        return;
    switch (command) {
    case Command::Cut:
        cut();
        break;
    case Command::Paste:
        paste();
        break;
    case Command::Undo:
        undo();
        break;
    case Command::Delete:
        textCursor().removeSelectedText();
        break;
    default:
        break;
    }
    if (editing)
        editing->settleSelection();
}

// ---- the window's text as a document ----------------------------------------------------------

DecodedText CKivView::windowText() const {
    // Chat text is single-byte, with CR LF line breaks as peers send them.
    constexpr TextFileFormat chatFormat{TextEncoding::Latin1, false, LineEnd::CrLf, true};
    switch (windowKind) {
    case WindowKind::Local:
        return {TextFileCodec::decodeAs(broadcast->text().text(), chatFormat), chatFormat};
    case WindowKind::Remote:
        return {TextFileCodec::decodeAs(remote->mirror().text().text(), chatFormat), chatFormat};
    case WindowKind::Finger:
    case WindowKind::Whois:
        return {editorText(), {TextEncoding::Utf8, false, LineEnd::CrLf, false}};
    case WindowKind::Document:
        break;
    }
    return {editorText(), doc.format()};
}

QString CKivView::editorText() const {
    // The raw text keeps every character (plain text turns U+00A0 into a space); its paragraph
    // separators are the line breaks.
    QString text = QPlainTextEdit::document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// A copy of the whole text in a new, untitled Document window, styled as documents are. A copy
// of a chat or lookup window is written as UTF-8 with the CR LF line breaks that the window's
// text has; a copy of a document as its file is.
void CKivView::snapshot() {
    DecodedText copy = windowText();
    if (windowKind != WindowKind::Document)
        copy.format.encoding = TextEncoding::Utf8;
    CKivView* target = host.newDocumentWindow();
    if (!target)
        return;
    target->kivDocument().setText(copy.text, copy.format);
    target->kivDocument().setModified(!copy.text.isEmpty());
}

// Qt's editor keeps its text, selection, font, colours and tab stops when its wrapping changes.
void CKivView::toggleWordWrap() {
    if (windowKind != WindowKind::Document)
        return;
    setLineWrapMode(wordWrap() ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    ensureCursorVisible();
    Q_EMIT commandStatesChanged();
}

// ---- start and titles -----------------------------------------------------------------------

void CKivView::OnInitialUpdate() {
    switch (windowKind) {
    case WindowKind::Local:
        doc.setTitle(
            host.localAddressKnown()
                ? QStringLiteral("Local Broadcast Window (%1)").arg(host.localAddressText())
                : QStringLiteral("Local Broadcast Window (IP Unavailable)"));
        host.RequestArrange(false);
        break;
    case WindowKind::Remote:
        initialUpdateRemote();
        break;
    case WindowKind::Document:
        host.RequestArrange(false);
        break;
    case WindowKind::Finger:
    case WindowKind::Whois:
        lookup->OnInitialUpdate();
        break;
    }
}

// A Remote Chat Window either takes over a call accepted by the main frame or places one.
void CKivView::initialUpdateRemote() {
    CSocketManager* sockets = host.socketManager();
    if (socketId != kNoSocket && sockets) {
        // Everything typed before this moment was never sent to the new peer: it can no longer
        // change. The peer learns how long it is, and counts from there.
        CKivView* local = host.localView();
        const int localLength = local ? local->textLength() : 0;
        if (local)
            local->setProtectedStart(localLength);
        if (CManagedSocket* s = sockets->socket(socketId)) {
            s->setEventWindow(this);
            s->setClientWindow(this);
            s->setBroadcastMember(true);
        }
        doc.setTitle(QStringLiteral("%1 - Connected (IP Unavailable)").arg(peerName()));
        sockets->QueueSend(socketId,
                           ChatMessage::withOffset(ChatMessage::Type::Kcmos, localLength).encode());
        sockets->FindRemoteAddress(socketId);
        if (host.answeringMachineOn() && host.answeringMachineBusy() && !host.answeringView())
            startAnswering();
    } else if (sockets) {
        // The call joins the broadcast only once the peer has said how long its window is and
        // heard how long this one is (KCMOS, KCMOA): keys typed while it rings reach the other
        // peers, and this one counts them in that length.
        remote->setPlacedCall(true);
        socketId =
            sockets->CreateSocket(kSocketConnection, CSocketManager::kKivPort, peerAddressToCall);
        const QString callee = peerNickname.isEmpty() ? peerAddressToCall : peerNickname;
        doc.setTitle(QStringLiteral("Trying to connect to %1...").arg(callee));
        if (socketId == kNoSocket) {
            // The call could not even be placed: say so as for any failed call.
            host.PlayEventSound(SoundEvent::ConnectFailed);
            PostSetTitle(this, TitleForm::CallEnded);
        }
        if (CManagedSocket* s = sockets->socket(socketId))
            s->setClientWindow(this);
    }
    host.RequestArrange(true);
}

// The answering machine takes this call: the caller reads the automated response at the end of
// the Local Broadcast Window, which every peer receives, and has a limited time for a message.
void CKivView::startAnswering() {
    CKivView* local = host.localView();
    if (!local)
        return;
    host.setAnsweringView(this);
    local->insertAtEnd(
        CRemoteChat::automatedResponse(host.answerHeader(), host.answeringMachineUserName()));
    answerTimer.start(int(host.answeringMachineDuration().count()), this);
}

// After the served call ended: the Local Broadcast Window is emptied for the next caller and the
// caller's message is headed by the time of the call.
void CKivView::finishAnswering() {
    if (!host.answeringMachineBusy() || host.answeringView() != this)
        return;
    answerTimer.stop();
    const QByteArray header = host.answerHeader();
    if (CKivView* local = host.localView())
        local->Empty();
    remote->prepend(header);
    host.answeringFinished();
}

// The peer hung up, the connection broke, or the answering machine's time ran out.
void CKivView::connectionEnded() {
    host.PlayEventSound(SoundEvent::ConnectionClosed);
    if (CSocketManager* sockets = host.socketManager())
        sockets->CloseSocket(socketId);
    PostSetTitle(this, TitleForm::CallEnded);
}

void CKivView::askAreYouStillThere() {
    CSocketManager* sockets = host.socketManager();
    const QByteArray message = ChatMessage::withoutFields(ChatMessage::Type::Kcsth).encode();
    if (sockets && windowKind == WindowKind::Local)
        sockets->QueueBroadcast(message);
    else if (sockets && windowKind == WindowKind::Remote)
        sockets->QueueSend(socketId, message);
    else
        return;
    host.PlayEventSound(SoundEvent::StillThere);
}

// A file goes to the peer of an accepted call whose address is known; not while the call still
// rings, and not once it has ended.
QString CKivView::peerAddressForTransfer() const {
    CSocketManager* sockets = host.socketManager();
    if (windowKind != WindowKind::Remote || !sockets || !sockets->IsOpen(socketId))
        return QString();
    const CManagedSocket* s = sockets->socket(socketId);
    if (!s || s->callState() != kCallEstablished || !s->peerAddressKnown())
        return QString();
    return s->peerAddress();
}

QString CKivView::peerName() const {
    CSocketManager* sockets = host.socketManager();
    CManagedSocket* s = sockets ? sockets->socket(socketId) : nullptr;
    return s ? QString::fromLatin1(s->peerName()) : QString();
}

void CKivView::handleSocketEvent(QEvent::Type type, int code, SocketId socket) {
    if (lookup) {
        lookup->handleSocketEvent(type, code, socket);
        return;
    }
    CSocketManager* sockets = host.socketManager();
    if (windowKind != WindowKind::Remote || !sockets)
        return;
    if (type == ORV_SM_CLOSED) {
        connectionEnded();
        finishAnswering();
    } else if (type == ORV_SM_NOTCONNECTED) {
        host.PlayEventSound(SoundEvent::ConnectFailed);
        PostSetTitle(this, TitleForm::CallEnded);
        sockets->CloseSocket(socketId);
    } else if (type == ORV_SM_ERROR) {
        host.reportSocketError(QStringLiteral("Socket Error"), code, socket);
    } else if (type == ORV_SM_GETREMOTEINFO) {
        if (CManagedSocket* s = sockets->socket(socketId))
            s->setPeerAddressKnown(true);
        PostSetTitle(this, TitleForm::PeerAddressKnown);
    } else if (type == ORV_SM_DATAREADY && socket == socketId) {
        remote->readMessages(socketId);
    }
}

// The title once the call failed or ended. An ended call keeps the peer's name and whatever is
// known of its address, whichever of the connected titles it had.
QString CKivView::endedTitle(const QString& present) {
    const QLatin1String connected(" - Connected");
    const QLatin1String connectedWithoutAddress(" - Connected (IP Unavailable)");
    if (present.startsWith(QLatin1String("Trying")))
        return QLatin1String("Failed") + present.mid(6).chopped(qMin(3, present.size() - 6));
    if (present.endsWith(connected))
        return present.chopped(connected.size()) + QLatin1String(" - Not Connected");
    if (present.endsWith(connectedWithoutAddress))
        return present.chopped(connectedWithoutAddress.size()) +
               QLatin1String(" (IP Unavailable) - Not Connected");
    return present; // failed or ended already
}

void CKivView::retitle(TitleForm form) {
    const QString present = doc.title();
    CSocketManager* sockets = host.socketManager();
    CManagedSocket* s = sockets ? sockets->socket(socketId) : nullptr;
    const QString address = s ? s->peerAddress() : QString();
    switch (form) {
    case TitleForm::CallAccepted:
        doc.setTitle(QStringLiteral("%1 (IP Unavailable) - Connected").arg(peerName()));
        break;
    case TitleForm::CallEnded:
        doc.setTitle(endedTitle(present));
        break;
    case TitleForm::LocalAddressKnown:
        doc.setTitle(QStringLiteral("Local Broadcast Window (%1)").arg(host.localAddressText()));
        break;
    case TitleForm::PeerAddressKnown:
        doc.setTitle(QStringLiteral("%1 (%2) - %3")
                         .arg(peerName(), address,
                              present.endsWith(QLatin1String("Not Connected"))
                                  ? QStringLiteral("Not Connected")
                                  : QStringLiteral("Connected")));
        break;
    case TitleForm::LookupFinished:
        doc.setTitle(present + QLatin1String(" - Finished"));
        break;
    case TitleForm::LookupFailed:
        doc.setTitle(present + QLatin1String(" - Failed"));
        break;
    }
    // Titles follow the connection, and so does whether a file can be sent.
    Q_EMIT commandStatesChanged();
}
