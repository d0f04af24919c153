#pragma once

#include <QString>
#include <QTextCursor>

#include <optional>
#include <utility>

class CKivView;
class CLocalBroadcast;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWidget;

// The Local Broadcast Window's rules for the user's edits. Every edit reaches peers through
// CLocalBroadcast, which sees the document change; what is decided here is whether an edit may
// happen at all: nothing before the protected start may change, and the text stays within what a
// chat window holds. Keys that edit are carried out here, the way the editor would, so that each
// is checked first; keys that only move or select go to the editor. It also tells peers where the
// selection is after moves and edits.
class CLocalEditing {
public:
    CLocalEditing(CKivView& view, CLocalBroadcast& broadcast);

    // Carries out a key that edits, or Esc (Empty); false for keys the editor should handle.
    bool keyPress(QKeyEvent& event);
    // After End, Home or an arrow key is released, peers learn where the caret is.
    void keyReleased(const QKeyEvent& event);

    // Puts text that the window can hold (CLocalBroadcast::windowText) in place of the
    // selection, unless it is refused. Returns whether it did.
    bool insertTyped(const QString& typed);
    // Redo, when the window may be edited.
    void redoChecked();

    // After an edit, or one that turned out to change nothing, peers learn where the selection
    // is when it is not where the messages sent leave theirs. Within protected text it is not
    // told.
    void settleSelection();
    void announceSelection();
    // The window's selection in wire positions, start before end.
    std::pair<int, int> wireSelection() const;

    // A mouse move with these buttons may start a drag; when it would drag protected text away,
    // it may only copy.
    bool dragMayOnlyCopy(Qt::MouseButtons buttons) const;
    // After a mouse move that began with the selection `before`.
    void mouseMoved(Qt::MouseButtons buttons, std::pair<int, int> before);

    // What an input method may commit here, changed as typed text is; none when the commit is
    // refused. The composition goes on either way.
    std::optional<QString> allowedCommit(const QInputMethodEvent& event);
    // Whether a drop may insert its text where it falls (and take it away from where it came, for
    // a move within the window).
    bool allowsDrop(const QDropEvent& event);

    // The window's own context menu: its actions follow the same rules as the commands.
    QMenu* createEditMenu(QWidget* parent);

private:
    bool fitsAfterReplacing(const QTextCursor& selection, int addedBytes) const;
    bool removeChecked(QTextCursor range);
    bool isProtected(int editorPosition) const;

    CKivView& view;
    CLocalBroadcast& broadcast;
};
