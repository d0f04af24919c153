// The view on its own, with a small host in place of the application: what may be edited where,
// and the edit commands that the view carries out.

#include "FakeViewHost.h"
#include "base/CommandIds.h"
#include "chat/CKivView.h"
#include "widgets/CMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

using FakeHost = FakeViewHost;

// Only the kind is set; every other field keeps what default construction of CViewSetup gives it.
CViewSetup setupOf(WindowKind kind) {
    CViewSetup setup;
    setup.kind = kind;
    return setup;
}

// The state of the view's own edit commands, in the order Cut, Paste, Delete, Undo.
QList<bool> editCommandsEnabled(const CKivView& view) {
    // The four flags come back in a fixed order, so one QCOMPARE against a four-entry list checks
    // them all. Copy is left out because it stays enabled even where editing is refused.
    QList<bool> enabled;
    for (int command : {Command::Cut, Command::Paste, Command::Delete, Command::Undo})
        enabled.append(view.commandState(command).enabled);
    return enabled;
}

} // namespace

Q_DECLARE_METATYPE(WindowKind)

class KivViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Message boxes get an answerer that records each box's text in refusals and answers Ok at
    // once. Nothing blocks, and a test can count how many edits were refused.
    void initTestCase() {
        CMessageBox::SetAnswerer([this](const CMessageBox::Request& request) {
            refusals.append(request.text);
            return QMessageBox::Ok;
        });
    }
    // Runs before each test function. The refusal count starts again at zero, and the clipboard
    // holds a known text, so Paste is enabled and what it inserts is known.
    void init() {
        refusals.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    }

    // The inner scope destroys both views before the last two checks. They show that a view adds
    // itself to the host's list in construction order, takes itself out when destroyed, and that
    // the host's local view goes back to null.
    void entersAndLeavesItsHost() {
        FakeHost host;
        {
            CKivView local(host, setupOf(WindowKind::Local));
            CKivView document(host, setupOf(WindowKind::Document));
            QCOMPARE(host.views, (QList<CKivView*>{&local, &document}));
            QCOMPARE(host.localView(), &local);
        }
        QVERIFY(host.views.isEmpty());
        QCOMPARE(host.localView(), nullptr);
    }

    // With a selection, Document and Local views allow all four edit commands, and Remote and
    // Whois views allow none.
    void editCommandsFollowTheKind_data() {
        QTest::addColumn<WindowKind>("kind");
        QTest::addColumn<QList<bool>>("enabled"); // Cut, Paste, Delete, Undo
        QTest::newRow("document") << WindowKind::Document << QList<bool>{true, true, true, true};
        QTest::newRow("local") << WindowKind::Local << QList<bool>{true, true, true, true};
        QTest::newRow("remote is read-only")
            << WindowKind::Remote << QList<bool>{false, false, false, false};
        QTest::newRow("whois is read-only")
            << WindowKind::Whois << QList<bool>{false, false, false, false};
    }
    void editCommandsFollowTheKind() {
        QFETCH(WindowKind, kind);
        QFETCH(QList<bool>, enabled);
        FakeHost host;
        // A Local view exists in every row. In the Local row, the edits go to that view rather
        // than to a second Local one.
        CKivView local(host, setupOf(WindowKind::Local));
        CKivView view(host, setupOf(kind));
        CKivView& edited = kind == WindowKind::Local ? local : view;
        edited.insertPlainText(QStringLiteral("some text"));
        edited.selectAll();
        QCOMPARE(editCommandsEnabled(edited), enabled);
        QVERIFY(edited.commandState(Command::Copy).enabled);
        // With the caret at the end and nothing selected, Copy and Cut are both disabled, whatever
        // the kind.
        edited.moveCursor(QTextCursor::End);
        QVERIFY(!edited.commandState(Command::Copy).enabled);
        QVERIFY(!edited.commandState(Command::Cut).enabled);
    }

    // Text typed before the last Remote Chat Window opened can no longer change.
    void protectedTextRefusesEditsOnce() {
        FakeHost host;
        CKivView local(host, setupOf(WindowKind::Local));
        local.insertPlainText(QStringLiteral("hello\nworld"));
        // The text is 5 letters, then a 2-byte break, then 5 letters, which makes 12, although the
        // editor holds only 11 characters.
        QCOMPARE(local.textLength(), 12); // the line break counts as CR LF
        // The whole text becomes protected, so the selection from 2 to 4 below lies inside it.
        local.setProtectedStart(local.textLength());

        QTextCursor cursor = local.textCursor();
        cursor.setPosition(2);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        local.setTextCursor(cursor);
        QCOMPARE(editCommandsEnabled(local), (QList<bool>{false, false, false, false}));
        QVERIFY(local.commandState(Command::Copy).enabled); // copying changes nothing

        // A refused Delete leaves the text as it was and shows exactly one box, with the refusal
        // text checked word for word.
        local.OnCommand(Command::Delete);
        QCOMPARE(local.toPlainText(), QStringLiteral("hello\nworld"));
        QCOMPARE(refusals, QStringList{QStringLiteral("Connot modify any text which was added\n"
                                                      "before the last remote window was "
                                                      "opened.")});

        // The paste key is the Paste command's: refused here, instead of pasted by the editor.
        local.setFocus();
        QTest::keyClick(&local, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(local.toPlainText(), QStringLiteral("hello\nworld"));

        // At the end, the caret sits at protectedStart, so no protected text would change. Paste
        // is enabled and appends the "pasted" that init put on the clipboard.
        local.moveCursor(QTextCursor::End);
        QVERIFY(local.commandState(Command::Paste).enabled);
        local.OnCommand(Command::Paste);
        QCOMPARE(local.toPlainText(), QStringLiteral("hello\nworldpasted"));
    }

    // Cut removes "abc " and puts it on the clipboard, and Undo restores it. Delete on a full
    // selection then empties the view, and none of these edits is refused in a Document view.
    void documentCommandsEdit() {
        FakeHost host;
        CKivView document(host, setupOf(WindowKind::Document));
        document.insertPlainText(QStringLiteral("abc def"));
        QTextCursor cursor = document.textCursor();
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        document.setTextCursor(cursor);
        document.OnCommand(Command::Cut);
        QCOMPARE(document.toPlainText(), QStringLiteral("def"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc "));
        document.OnCommand(Command::Undo);
        QCOMPARE(document.toPlainText(), QStringLiteral("abc def"));
        document.selectAll();
        document.OnCommand(Command::Delete);
        QVERIFY(document.toPlainText().isEmpty());
        QVERIFY(refusals.isEmpty());
    }

private:
    // Texts of the message boxes shown since init cleared the list.
    QStringList refusals;
};

QTEST_MAIN(KivViewTest)
#include "tst_kivview.moc"
