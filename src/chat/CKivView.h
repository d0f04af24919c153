#pragma once

#include "base/CommandIds.h"
#include "base/KivMessages.h"
#include "base/WindowKind.h"
#include "chat/CKivDoc.h"
#include "chat/CViewSetup.h"
#include "document/TextFileCodec.h"
#include "net/SocketId.h"
#include "style/CViewStyle.h"

#include <QBasicTimer>
#include <QPlainTextEdit>

#include <memory>

class CLocalBroadcast;
class CLocalEditing;
class CLookupChat;
class CRemoteChat;
class CViewHost;
class QMenu;

// The one view behind every child window. Its kind, fixed at construction, decides what the
// window is: the Local Broadcast Window, a Remote Chat Window, a text document, or a finger or
// whois window.
class CKivView : public QPlainTextEdit {
    Q_OBJECT

public:
    CKivView(CViewHost& host, const CViewSetup& setup, QWidget* parent = nullptr);
    ~CKivView() override;

    WindowKind kind() const { return windowKind; }
    CKivDoc& kivDocument() { return doc; }
    QString title() const { return doc.title(); }
    // The window's font, colours and tab stops.
    const CViewStyle& style() const { return viewStyle; }
    // The window's connection (Remote Chat Window), or none.
    SocketId connection() const { return socketId; }
    // Remote Chat Window: what it shows of the peer and how; none for other kinds.
    const CRemoteChat* remoteChat() const { return remote.get(); }
    CRemoteChat* remoteChat() { return remote.get(); }
    // Finger and whois windows: the lookup; none for other kinds.
    const CLookupChat* lookupChat() const { return lookup.get(); }
    // Remote Chat Window: the answering machine's timer runs for this call.
    bool answerTimerActive() const { return answerTimer.isActive(); }

    // Positions below this may not be edited (Local Broadcast Window).
    int protectedStart() const { return protectedFrom; }
    // When the protected text grows (a Remote Chat Window opened), undo and redo are forgotten,
    // so that they can never reach text that peers can no longer follow.
    void setProtectedStart(int position);

    // The text's length as peers count it: a line break is two characters, CR LF.
    int textLength() const;
    // The editor position `position` as peers count positions (CR LF for each line break).
    int peerPosition(int position) const;

    // Whether the user may edit here now: never in a Remote Chat, finger or whois window, always in
    // a document, and in the Local Broadcast Window only while its selection starts outside its
    // protected text. With `warn`, a refusal is explained in a message box.
    bool CanEdit(bool warn) const;
    // The message that refuses an edit of protected text.
    void warnProtected() const;

    // Local Broadcast Window: removes all of its text, makes it all editable again and tells every
    // peer (KCEMT). Other kinds: nothing.
    void Empty();
    // Local Broadcast Window: puts single-byte text at the end, where it is always editable, and
    // sends it to every peer. Nothing happens when the window would grow past the most it holds.
    // Other kinds: nothing.
    void insertAtEnd(const QByteArray& bytes);

    // The window's text as a file holds it, and that file's format: a Document window's in its
    // file's format; the Local Broadcast Window's and a Remote Chat Window's single-byte text
    // exactly (Latin-1, CR LF, a Remote window's without its soft breaks); a lookup window's as
    // UTF-8 with CR LF.
    DecodedText windowText() const;
    // Document windows: long lines wrap at the window's edge instead of scrolling sideways.
    bool wordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }

    // The Local Broadcast Window's context menu: the edit commands with their enabling rules.
    QMenu* createEditMenu(QWidget* parent);

    // Sets the title and the window's starting state; called once the window is in its frame.
    void OnInitialUpdate();

    // The commands this view handles, asked before the application's own.
    static bool handlesCommand(int command);
    CommandState commandState(int command) const;
    void OnCommand(int command);

Q_SIGNALS:
    // Something that enables or disables one of the view's commands changed.
    void commandStatesChanged();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void initialUpdateRemote();
    void startAnswering();
    void finishAnswering();
    void connectionEnded();
    void askAreYouStillThere();
    void retitle(TitleForm form);
    static QString endedTitle(const QString& present);
    void handleSocketEvent(QEvent::Type type, int code, SocketId socket);
    QString peerName() const;
    QString peerAddressForTransfer() const;
    void snapshot();
    void toggleWordWrap();
    QString editorText() const;
    bool hasSelection() const;
    bool clipboardHasText() const;

    CViewHost& host;
    const WindowKind windowKind;
    CKivDoc doc;
    SocketId socketId = kNoSocket;
    QString peerAddressToCall;
    QString peerNickname;
    CViewStyle viewStyle;
    int protectedFrom = 0;
    // Local Broadcast Window: what peers hold of its text, and the sending of every change.
    std::unique_ptr<CLocalBroadcast> broadcast;
    // Local Broadcast Window: what the user may change, and telling peers where the selection is.
    std::unique_ptr<CLocalEditing> editing;
    std::unique_ptr<CRemoteChat> remote;
    std::unique_ptr<CLookupChat> lookup;
    // The answering machine's time limit for the call this window serves.
    QBasicTimer answerTimer;
};
