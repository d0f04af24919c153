/*
 * Decides whether a user's edit to the Local Broadcast Window may happen, and carries out the
 * editing keys itself so that each is checked before the editor acts. Typed text, deletions,
 * input-method commits and drops face the same two tests: nothing may change before the view's
 * protected start (compared in peer positions), and the wire length after the change must stay
 * within CChatText::kMaxLength. An edit that ran ends in settleSelection, which hands the wire
 * selection to CLocalBroadcast. Caret moves by key or mouse send a select message through
 * announceSelection. The class holds only references to the view and the broadcast.
 */
#include "chat/CLocalEditing.h"

#include "base/CommandIds.h"
#include "chat/CChatText.h"
#include "chat/CKivView.h"
#include "chat/CLocalBroadcast.h"
#include "chat/ChatMessage.h"
#include "widgets/CommandTable.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>

namespace {

// After these keys are released, the Local Broadcast Window tells peers where its caret is.
bool movesCaret(int key) {
    return key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Up ||
           key == Qt::Key_Right || key == Qt::Key_Down;
}

// A typed character that the editor takes as text (Ctrl and Ctrl+Shift combinations are
// shortcuts, whatever text they carry).
bool typesText(const QKeyEvent& event) {
    // The keypad flag is masked so that a Ctrl combination on the numeric keypad counts the same
    // as on the main keys.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    const QString text = event.text();
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        // The text counts if any character is neither a C0 control (below 32) nor DEL or a C1
        // control (127 to 159). A lone "\x01" is therefore not typed.
        return c.unicode() >= 32 && !(c.unicode() >= 127 && c.unicode() <= 159);
    });
}

QString menuText(int command) {
    // Linear search of the command table; a command missing from it gets an empty label.
    for (const CommandDefinition& definition : CommandTable())
        if (definition.command == command)
            return definition.text;
    return QString();
}

// The range a deleting key takes when nothing is selected.
QTextCursor deletedRange(QTextCursor range, QTextCursor::MoveOperation toward) {
    // With a selection, the key removes exactly that selection. Only an empty one is widened a
    // step toward `toward`: Backspace at position 5 gives 4..5.
    if (!range.hasSelection())
        range.movePosition(toward, QTextCursor::KeepAnchor);
    return range;
}

} // namespace

CLocalEditing::CLocalEditing(CKivView& localView, CLocalBroadcast& localBroadcast)
    : view(localView), broadcast(localBroadcast) {}

bool CLocalEditing::keyPress(QKeyEvent& event) {
    // Most keys are characters typed without Ctrl, Alt or Meta: they go first, without looking
    // up the standard key bindings below, which are built afresh on every look.
    if (!(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        typesText(event)) {
        if (insertTyped(CLocalBroadcast::windowText(event.text())))
            settleSelection();
        // The event is accepted even when the insert was refused, so the editor never inserts the
        // character unchecked.
        event.accept();
        return true;
    }
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // True for no modifier or Shift alone. Backspace, Enter and Tab with Ctrl, Alt or Meta
    // therefore skip their branches below.
    const bool shiftAtMost = (modifiers & ~Qt::ShiftModifier) == 0;
    const QTextCursor range = view.textCursor();
    bool edited = false; // an edit of the text was carried out (it may still change nothing)
    if (key == Qt::Key_Escape) {
        view.Empty();
    } else if (event.matches(QKeySequence::Undo)) {
        // Undo, Cut and Paste go to the view's command handler, not the editor's built-in actions.
        view.OnCommand(Command::Undo);
    } else if (event.matches(QKeySequence::Cut)) {
        view.OnCommand(Command::Cut);
    } else if (event.matches(QKeySequence::Paste)) {
        view.OnCommand(Command::Paste);
    } else if (event.matches(QKeySequence::Redo)) {
        // redoChecked settles the selection itself, so `edited` stays false.
        redoChecked();
    } else if (event.matches(QKeySequence::DeleteStartOfWord)) {
        edited = removeChecked(deletedRange(range, QTextCursor::PreviousWord));
    } else if (event.matches(QKeySequence::DeleteEndOfWord)) {
        edited = removeChecked(deletedRange(range, QTextCursor::NextWord));
    } else if (event.matches(QKeySequence::DeleteEndOfLine)) {
        // At a block's end the paragraph separator is taken instead of an empty range, which joins
        // the next line on.
        edited = removeChecked(deletedRange(range, range.atBlockEnd() ? QTextCursor::NextCharacter
                                                                      : QTextCursor::EndOfBlock));
    } else if (event.matches(QKeySequence::DeleteCompleteLine)) {
        QTextCursor line = range;
        line.movePosition(QTextCursor::StartOfBlock);
        // The block's text without its closing separator; on an empty line the range is empty and
        // nothing changes.
        line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        edited = removeChecked(line);
    } else if (key == Qt::Key_Backspace && shiftAtMost) {
        edited = removeChecked(deletedRange(range, QTextCursor::PreviousCharacter));
    } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        edited = removeChecked(deletedRange(range, QTextCursor::NextCharacter));
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && shiftAtMost) {
        // Shift+Enter too: a line separator would be no line break to peers.
        edited = insertTyped(QString(QChar::ParagraphSeparator));
    } else if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && shiftAtMost) {
        // Backtab inserts a tab too.
        edited = insertTyped(QStringLiteral("\t"));
    } else if (typesText(event)) {
        // A character the window cannot hold becomes '?'; control characters are not typed.
        edited = insertTyped(CLocalBroadcast::windowText(event.text()));
    } else {
        // Moves, selections and other shortcuts are left to the editor.
        return false;
    }
    if (edited)
        settleSelection();
    event.accept();
    return true;
}

void CLocalEditing::keyReleased(const QKeyEvent& event) {
    // Auto-repeat releases are skipped, so holding an arrow sends one select message, on the final
    // release.
    if (movesCaret(event.key()) && !event.isAutoRepeat() && view.CanEdit(false))
        announceSelection();
}

bool CLocalEditing::isProtected(int editorPosition) const {
    // Both sides are peer positions. With a protected start of 10, position 9 is protected and 10
    // is not, so text may go in right at the boundary.
    return view.peerPosition(editorPosition) < view.protectedStart();
}

bool CLocalEditing::fitsAfterReplacing(const QTextCursor& selection, int addedBytes) const {
    // Bytes the selection would remove; with no selection this is 0.
    const int removedBytes =
        view.peerPosition(selection.selectionEnd()) - view.peerPosition(selection.selectionStart());
    // Summed in 64 bits so the arithmetic cannot overflow. Example: 990 bytes, 5 removed, 20 added
    // gives 1005, checked against the limit.
    return qint64(view.textLength()) - removedBytes + addedBytes <= CChatText::kMaxLength;
}

bool CLocalEditing::insertTyped(const QString& typed) {
    if (typed.isEmpty() || !view.CanEdit(true))
        return false;
    QTextCursor cursor = view.textCursor();
    // The limit counts wire bytes, so the typed text is measured by its wire length, not its
    // characters.
    if (!fitsAfterReplacing(cursor, CLocalBroadcast::wireLength(typed))) {
        // Every peer would drop a longer text: the window takes no more.
        QApplication::beep();
        return false;
    }
    // insertText replaces the selection, if any.
    cursor.insertText(typed);
    view.setTextCursor(cursor);
    view.ensureCursorVisible();
    return true;
}

// Removes `range` unless any of it is protected; an empty range changes and sends nothing.
// Returns whether it removed anything.
bool CLocalEditing::removeChecked(QTextCursor range) {
    if (!view.CanEdit(true) || !range.hasSelection())
        return false;
    // Only the start is tested: protected text lies wholly before the protected start, so a range
    // that starts at or after it holds none.
    if (isProtected(range.selectionStart())) {
        view.warnProtected();
        return false;
    }
    range.removeSelectedText();
    view.setTextCursor(range);
    view.ensureCursorVisible();
    return true;
}

void CLocalEditing::redoChecked() {
    if (!view.CanEdit(true))
        return;
    view.redo();
    // Settles even when there was nothing to redo.
    settleSelection();
}

void CLocalEditing::settleSelection() {
    if (!view.CanEdit(false))
        return;
    const auto [start, end] = wireSelection();
    broadcast.settleSelection(start, end);
}

void CLocalEditing::announceSelection() {
    const auto [start, end] = wireSelection();
    // Sends unconditionally; settleSelection instead leaves the choice to the broadcast.
    broadcast.send(ChatMessage::select(start, end));
}

std::pair<int, int> CLocalEditing::wireSelection() const {
    const QTextCursor cursor = view.textCursor();
    // selectionStart never exceeds selectionEnd, so the pair is ordered whichever way the
    // selection was made.
    return {view.peerPosition(cursor.selectionStart()), view.peerPosition(cursor.selectionEnd())};
}

bool CLocalEditing::dragMayOnlyCopy(Qt::MouseButtons buttons) const {
    // After a move to another window the editor removes the dragged text: text that reaches
    // into the protected region may only be copied.
    return (buttons & Qt::LeftButton) && isProtected(view.textCursor().selectionStart()) &&
           !view.isReadOnly();
}

void CLocalEditing::mouseMoved(Qt::MouseButtons buttons, std::pair<int, int> before) {
    // Exactly one button; chords announce nothing.
    const bool oneButton =
        buttons == Qt::LeftButton || buttons == Qt::RightButton || buttons == Qt::MiddleButton;
    // Compared with `before`, so a move that leaves the selection as it was sends nothing.
    if (oneButton && wireSelection() != before && view.CanEdit(false))
        announceSelection();
}

std::optional<QString> CLocalEditing::allowedCommit(const QInputMethodEvent& event) {
    // Converted first, so the length test measures what would actually be inserted.
    const QString commit = CLocalBroadcast::windowText(event.commitString());
    const QTextCursor cursor = view.textCursor();
    bool allowed = view.CanEdit(true);
    if (allowed && event.replacementLength() > 0 &&
        isProtected(qMax(0, cursor.position() + event.replacementStart()))) {
        view.warnProtected();
        allowed = false;
    }
    // The length test weighs the commit against the current selection, not the replacement span.
    if (allowed && !fitsAfterReplacing(cursor, CLocalBroadcast::wireLength(commit))) {
        QApplication::beep();
        allowed = false;
    }
    return allowed ? std::optional<QString>(commit) : std::nullopt;
}

bool CLocalEditing::allowsDrop(const QDropEvent& event) {
    // A move within the window removes the dragged text before the drop is inserted.
    const QTextCursor selection = view.textCursor();
    // Only a move of the view's own selection removes text here.
    const bool movesOwnText =
        event.source() == &view && event.dropAction() == Qt::MoveAction && selection.hasSelection();
    const int dropAt = view.cursorForPosition(event.position().toPoint()).position();
    // Both the drop point and the start of text moved out must lie outside the protected region.
    if (isProtected(dropAt) || (movesOwnText && isProtected(selection.selectionStart()))) {
        view.warnProtected();
        return false;
    }
    const int added =
        CLocalBroadcast::wireLength(CLocalBroadcast::windowText(event.mimeData()->text()));
    // A default cursor has no selection, so a drop from elsewhere removes nothing. Moving 8 bytes
    // within the window adds 8 and removes 8, a net change of 0.
    if (!fitsAfterReplacing(movesOwnText ? selection : QTextCursor(), added)) {
        QApplication::beep();
        return false;
    }
    return true;
}

QMenu* CLocalEditing::createEditMenu(QWidget* parent) {
    // The parent owns the menu through Qt's object tree.
    auto* menu = new QMenu(parent);
    const auto addCommand = [this, menu](int command) {
        QAction* action = menu->addAction(menuText(command));
        // The enabled state is read once, when the menu is built.
        action->setEnabled(view.commandState(command).enabled);
        QObject::connect(action, &QAction::triggered, &view,
                         [this, command] { view.OnCommand(command); });
    };
    addCommand(Command::Undo);
    // Redo is built by hand so that it goes through redoChecked. It is enabled only while the
    // document has something to redo.
    QAction* redoAction = menu->addAction(QObject::tr("&Redo"));
    redoAction->setEnabled(view.CanEdit(false) && view.document()->isRedoAvailable());
    QObject::connect(redoAction, &QAction::triggered, &view, [this] { redoChecked(); });
    menu->addSeparator();
    for (int command : {Command::Cut, Command::Copy, Command::Paste, Command::Delete})
        addCommand(command);
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(QObject::tr("Select &All"));
    // Selecting changes no text, so Select All needs no check.
    QObject::connect(selectAllAction, &QAction::triggered, &view, &QPlainTextEdit::selectAll);
    return menu;
}
