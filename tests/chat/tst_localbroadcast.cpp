// The Local Broadcast Window as its peers see it: real key, mouse, clipboard, drop and input
// method events go into a Local view, and peers on real loopback connections read what it sent.
// Each peer applies the messages to a mirror of its own, which must stay equal to the window.

#include "../net/EventRecorder.h"
#include "AnswerBoxes.h"
#include "FakeViewHost.h"
#include "base/CommandIds.h"
#include "chat/CChatReader.h"
#include "chat/CChatText.h"
#include "chat/CKivView.h"
#include "chat/ChatMessage.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using Type = ChatMessage::Type;

// Registering the type lets QTest hold QList<ChatMessage> in a data column.
Q_DECLARE_METATYPE(ChatMessage)

char* toString(const ChatMessage& m) {
    // QCOMPARE uses this to print a mismatched message. The text is shown as hex bytes so that CR
    // LF, NUL and Latin-1 bytes can be read.
    return QTest::toString(QStringLiteral("ChatMessage(%1, %2, %3, \"%4\")")
                               .arg(QString::fromLatin1(ChatMessage::tag(m.type)))
                               .arg(m.start)
                               .arg(m.end)
                               .arg(QString::fromLatin1(m.text.toHex(' '))));
}

namespace {

// The exact box text for a refused edit. Tests compare the first box shown, or all of them,
// against it.
const QString kRefusal = QStringLiteral(
    "Connot modify any text which was added\nbefore the last remote window was opened.");

// Builds an expected replace message. The bytes from start to end, counted in wire positions, are
// replaced by `bytes`.
ChatMessage text(int start, int end, const QByteArray& bytes) {
    return ChatMessage::replace(start, end, bytes);
}
ChatMessage select(int start, int end) {
    return ChatMessage::select(start, end);
}

using FakeHost = FakeViewHost;

// A peer at the far end of a chat connection: reads the window's messages and keeps a mirror of
// its text as a Remote Chat Window would, as plain bytes.
struct Peer {
    // Raw bytes are appended to unread, and reader takes whole messages from its front one at a
    // time. Bytes of a partly received message stay there until the rest arrives.
    QTcpSocket socket;
    QByteArray unread;
    CChatReader reader;
    QByteArray mirror;
    // Where the sender's selection is after the last message: KCSSL's, or the caret after the
    // text a KCTXT put in.
    CChatText::Selection selection;
    bool closed = false;     // KCPOS came
    bool outOfRange = false; // a KCTXT reached beyond the mirror

    // Applies one message to the mirror the way a remote window would. For example, text(1, 3,
    // "x") on "hello\r\nworld" gives "hxlo\r\nworld" and puts the caret at 2..2. An out-of-range
    // KCTXT is flagged before it is applied. Message types this peer does not follow are ignored.
    void apply(const ChatMessage& m) {
        switch (m.type) {
        case Type::Kctxt:
            if (m.start < 0 || m.start > m.end || m.end > mirror.size())
                outOfRange = true;
            mirror.replace(m.start, m.end - m.start, m.text);
            selection = {int(m.start + m.text.size()), int(m.start + m.text.size())};
            break;
        case Type::Kcssl:
            selection = {m.start, m.end};
            break;
        case Type::Kcemt:
            mirror.clear();
            selection = {};
            break;
        case Type::Kcpos:
            closed = true;
            break;
        default:
            break;
        }
    }

    // Reads until the marker (KCSTH, which the window never sends here) and returns what came
    // before it, applied to the mirror.
    bool readUntilMarker(QList<ChatMessage>& received) {
        // Gives up after 10 seconds in all, returning false. The marker is broadcast after the
        // window's messages, so everything read before it was sent earlier.
        const QDeadlineTimer deadline(10000);
        for (;;) {
            // Each complete message is taken out of unread. The loop stops when no whole message
            // is left.
            while (reader.take(unread) == CChatReader::Status::Complete) {
                const ChatMessage m = reader.message();
                if (m.type == Type::Kcsth)
                    return true;
                apply(m);
                received.append(m);
            }
            if (deadline.hasExpired())
                return false;
            // The peer waits for readyRead only when nothing is buffered yet. After a wait that
            // timed out, readAll simply adds nothing and the deadline check ends the loop.
            if (socket.bytesAvailable() == 0) {
                QSignalSpy arrived(&socket, &QTcpSocket::readyRead);
                arrived.wait(int(deadline.remainingTime()));
            }
            unread += socket.readAll();
        }
    }
};

// A Local Broadcast Window with peers on real connections.
class Fixture {
public:
    // The listener's real port is read back after it is created. Each peer connects and then waits
    // for the (i+1)-th accepted event. The accepted socket is made a broadcast member so that
    // broadcasts reach it. On any failure the constructor returns before the view is made, so
    // ready() is false.
    explicit Fixture(int peerCount = 1) {
        CNetworkSettings settings;
        settings.bindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        settings.firstProbePort = settings.lastProbePort = 0;
        manager = std::make_unique<CSocketManager>(&events, nullptr, settings);
        const SocketId listener = manager->CreateSocket(kSocketListening, 0);
        const quint16 port = manager->socket(listener)->localPort();
        for (int i = 0; i < peerCount; ++i) {
            auto peer = std::make_unique<Peer>();
            peer->socket.connectToHost(manager->bindAddress(), port);
            if (!peer->socket.waitForConnected(5000) ||
                !events.waitFor(ORV_SM_ACCEPTED, -1, 5000, i + 1))
                return;
            const auto id = static_cast<SocketId>(events.last(ORV_SM_ACCEPTED)->socket);
            manager->socket(id)->setBroadcastMember(true);
            peers.push_back(std::move(peer));
        }
        // The view is built only after every peer is a member and the host knows the manager. It
        // is shown and focused so that key and mouse events reach it as they would on screen.
        host.sockets = manager.get();
        CViewSetup setup;
        setup.kind = WindowKind::Local;
        view = std::make_unique<CKivView>(host, setup);
        view->resize(600, 400);
        view->show();
        view->setFocus();
    }

    bool ready() const { return view && !peers.empty(); }

    // What the window sent since the last call (as the first peer read it); every peer's mirror
    // takes it in.
    QList<ChatMessage> sent() {
        // The marker is queued behind whatever the window sent, and every peer then reads up to
        // it. All mirrors take in the same messages, but only the first peer's list is returned.
        manager->QueueBroadcast(ChatMessage::withoutFields(Type::Kcsth).encode());
        QList<ChatMessage> first;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            QList<ChatMessage> received;
            if (!peers[i]->readUntilMarker(received))
                received.append(ChatMessage::withoutFields(Type::Unknown)); // a failed read shows
            if (i == 0)
                first = received;
        }
        return first;
    }

    // The window's text as peers must hold it.
    QByteArray windowBytes() const { return CChatText::fromEditor(view->document()->toRawText()); }
    // Editor positions are mapped to wire positions. In "hello\nworld", editor position 6 becomes
    // 7, because the break takes two bytes. selectionStart and selectionEnd make start no greater
    // than end, even for a backwards selection.
    CChatText::Selection windowSelection() const {
        const QTextCursor cursor = view->textCursor();
        return {view->peerPosition(cursor.selectionStart()),
                view->peerPosition(cursor.selectionEnd())};
    }
    // A mirror that once received an out-of-range KCTXT counts as unequal even if its bytes match.
    bool mirrorsEqual() const {
        for (const auto& peer : peers)
            if (peer->mirror != windowBytes() || peer->outOfRange)
                return false;
        return true;
    }

    // Types `typed` (line breaks as \n) through the Paste command's way in, and forgets what it
    // sent.
    void setText(const QString& typed) {
        // The text is inserted at the caret, and sent() is called so that this insert's messages
        // are read and applied to the mirrors. The next check then sees only what follows.
        view->insertPlainText(typed);
        sent();
    }
    // Takes editor positions. A position below the anchor gives a backwards selection.
    void setSelection(int anchor, int position) {
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }

    EventRecorder events;
    std::unique_ptr<CSocketManager> manager;
    FakeHost host;
    std::vector<std::unique_ptr<Peer>> peers;
    std::unique_ptr<CKivView> view;
};

// Without typed text, Qt derives the event text from the key. Given text is sent as it stands,
// which is needed for letters outside ASCII and for Key_unknown carrying a soft hyphen.
void click(QWidget* widget, Qt::Key key, const QString& typed = QString(),
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (typed.isEmpty())
        QTest::keyClick(widget, key, modifiers);
    else
        QTest::sendKeyEvent(QTest::Click, widget, key, typed, modifiers);
}

// The first key combination of a standard key sequence on this platform.
QKeyCombination standardKey(QKeySequence::StandardKey key) {
    // An empty combination is returned where the platform has no binding.
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    return bindings.isEmpty() ? QKeyCombination() : bindings.first()[0];
}

// A null QString leaves the mime data without any text, unlike an empty string, which sets empty
// text. The clipboard takes ownership of data.
void setClipboardText(const QString& typed, QClipboard::Mode mode = QClipboard::Clipboard) {
    auto* data = new QMimeData;
    if (!typed.isNull())
        data->setText(typed);
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

} // namespace

class LocalBroadcastTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Boxes are answered with Ok, and boxes is cleared before each test function, so it holds only
    // that function's boxes.
    void initTestCase() { AnswerBoxesWithOk(boxes); }
    void init() { boxes.clear(); }

    void keys_data();
    void keys();
    void editCommandsSendTheirChange();
    void contextMenuFollowsTheRules();
    void dropsAndInputMethods();
    void undoNeverReachesProtectedOrEmptiedText();
    void emptyTellsEveryPeerOnce();
    void insertAtEndSendsOnce();
    void closingTellsPeers();
    void sizeIsBounded();
    void mouseSelectionIsAnnounced();
    void middleClickPastesTheSelection();
    void typingStaysFastInAFullWindow();
    void randomEditsKeepMirrorsEqual();

private:
    QStringList boxes;
};

// Each row: the window's text (line breaks as \n) and selection in editor positions, the protected
// wire positions, a key; then what reaches peers, the text after it, and how many refusals show.
void LocalBroadcastTest::keys_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("protectedStart");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<ChatMessage>>("expected");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("refusals");

    // hello is 11 editor characters and 12 wire bytes. digits has no line break, so its editor and
    // wire positions are the same.
    const QString hello = QStringLiteral("hello\nworld");
    const QString digits = QStringLiteral("0123456789 abcdefghijklmn"); // 25 characters
    const int none = Qt::NoModifier;
    using L = QList<ChatMessage>;

    // "el" at 1..3 is replaced by one x.
    QTest::newRow("letter replaces the selection")
        << hello << 1 << 3 << 0 << int(Qt::Key_X) << QStringLiteral("x") << none
        << L{text(1, 3, "x")} << QByteArray("hxlo\r\nworld") << 0;
    // Editor position 7, after "hello\nw", is wire position 8, and é goes out as the single byte
    // 0xE9.
    QTest::newRow("Latin-1 letter is one byte")
        << hello << 7 << 7 << 0 << int(Qt::Key_Eacute) << QStringLiteral("\u00e9") << none
        << L{text(8, 8, "\xe9")} << QByteArray("hello\r\nw\xe9orld") << 0;
    QTest::newRow("soft hyphen is typed too")
        << hello << 0 << 0 << 0 << int(Qt::Key_unknown) << QStringLiteral("\u00ad") << none
        << L{text(0, 0, "\xad")} << QByteArray("\xadhello\r\nworld") << 0;
    // Editor position 11 is the end, which is wire position 12.
    QTest::newRow("character above 255 is a question mark")
        << hello << 11 << 11 << 0 << 0x20AC << QStringLiteral("\u20ac") << none
        << L{text(12, 12, "?")} << QByteArray("hello\r\nworld?") << 0;
    QTest::newRow("the symbol for NUL is a question mark")
        << hello << 0 << 0 << 0 << 0x2400 << QStringLiteral("\u2400") << none << L{text(0, 0, "?")}
        << QByteArray("?hello\r\nworld") << 0;
    // The caret just after the break is editor 6. Backspace removes wire bytes 5..7, the CR LF.
    QTest::newRow("Backspace after a line break takes CR LF")
        << hello << 6 << 6 << 0 << int(Qt::Key_Backspace) << QString() << none << L{text(5, 7, "")}
        << QByteArray("helloworld") << 0;
    QTest::newRow("Delete on a line break takes CR LF")
        << hello << 5 << 5 << 0 << int(Qt::Key_Delete) << QString() << none << L{text(5, 7, "")}
        << QByteArray("helloworld") << 0;
    // Editor 3..7 covers "lo\nw", which is wire 3..8.
    QTest::newRow("Backspace takes a selection over a line break")
        << hello << 3 << 7 << 0 << int(Qt::Key_Backspace) << QString() << none << L{text(3, 8, "")}
        << QByteArray("helorld") << 0;
    // Nothing changes, so nothing is sent.
    QTest::newRow("Backspace at 0 sends nothing")
        << hello << 0 << 0 << 0 << int(Qt::Key_Backspace) << QString() << none << L{}
        << QByteArray("hello\r\nworld") << 0;
    QTest::newRow("Delete at the end sends nothing")
        << hello << 11 << 11 << 0 << int(Qt::Key_Delete) << QString() << none << L{}
        << QByteArray("hello\r\nworld") << 0;
    // Enter inserts two bytes, and the text grows by 2.
    QTest::newRow("Enter is CR LF")
        << hello << 2 << 2 << 0 << int(Qt::Key_Return) << QString() << none << L{text(2, 2, "\r\n")}
        << QByteArray("he\r\nllo\r\nworld") << 0;
    QTest::newRow("Shift+Enter is Enter")
        << hello << 2 << 2 << 0 << int(Qt::Key_Return) << QString() << int(Qt::ShiftModifier)
        << L{text(2, 2, "\r\n")} << QByteArray("he\r\nllo\r\nworld") << 0;
    QTest::newRow("keypad Enter is Enter")
        << hello << 11 << 11 << 0 << int(Qt::Key_Enter) << QString() << int(Qt::KeypadModifier)
        << L{text(12, 12, "\r\n")} << QByteArray("hello\r\nworld\r\n") << 0;
    // The selected "hello" at 0..5 becomes one tab byte.
    QTest::newRow("Tab") << hello << 0 << 5 << 0 << int(Qt::Key_Tab) << QString() << none
                         << L{text(0, 5, "\t")} << QByteArray("\t\r\nworld") << 0;
    // From 25, Ctrl+Backspace removes the word "abcdefghijklmn" at 11..25 and keeps the space.
    QTest::newRow("Ctrl+Backspace takes the word before")
        << digits << 25 << 25 << 0 << int(Qt::Key_Backspace) << QString()
        << int(Qt::ControlModifier) << L{text(11, 25, "")} << QByteArray("0123456789 ") << 0;
    // The whole text goes, and peers are told with KCEMT alone, not with a KCTXT covering the
    // text.
    QTest::newRow("Esc empties and sends only KCEMT")
        << hello << 3 << 3 << 0 << int(Qt::Key_Escape) << QString() << none
        << L{ChatMessage::withoutFields(Type::Kcemt)} << QByteArray() << 0;
    // Right from editor 5 crosses the break to editor 6, which is wire 7.
    QTest::newRow("Right is announced once released")
        << hello << 5 << 5 << 0 << int(Qt::Key_Right) << QString() << none << L{select(7, 7)}
        << QByteArray("hello\r\nworld") << 0;
    // Shift+Left from 6 leaves anchor 6 and position 5. This is announced as 5..7: ascending, and
    // in wire positions.
    QTest::newRow("Shift+Left announces the selection in order")
        << hello << 6 << 6 << 0 << int(Qt::Key_Left) << QString() << int(Qt::ShiftModifier)
        << L{select(5, 7)} << QByteArray("hello\r\nworld") << 0;
    // End goes to the end of the first line, wire 5.
    QTest::newRow("End") << hello << 0 << 0 << 0 << int(Qt::Key_End) << QString() << none
                         << L{select(5, 5)} << QByteArray("hello\r\nworld") << 0;

    // Text before protectedStart (wire 20) may not change.
    const QByteArray digitBytes = digits.toLatin1();
    // With the caret at 10 and protection up to 20, each of these keys is refused with one box.
    // Nothing is sent and the bytes stay as they were.
    const struct {
        const char* name;
        int key;
        const char* typed;
        int modifiers;
    } refused[] = {
        {"letter", Qt::Key_A, "a", none},
        {"Backspace", Qt::Key_Backspace, "", none},
        {"Delete", Qt::Key_Delete, "", none},
        {"Enter", Qt::Key_Return, "", none},
        {"Tab", Qt::Key_Tab, "", none},
        {"Ctrl+Delete", Qt::Key_Delete, "", Qt::ControlModifier},
    };
    for (const auto& row : refused)
        QTest::addRow("protected: %s refused", row.name)
            << digits << 10 << 10 << 20 << row.key << QString::fromLatin1(row.typed)
            << row.modifiers << L{} << digitBytes << 1;
    // The caret moves from 10 to 9, but a move inside protected text is not announced. keys()
    // checks the move itself.
    QTest::newRow("protected: Left moves unannounced")
        << digits << 10 << 10 << 20 << int(Qt::Key_Left) << QString() << none << L{} << digitBytes
        << 0;
    // Backspace at 20 would remove byte 19, which is protected.
    QTest::newRow("protected: Backspace at the start refused")
        << digits << 20 << 20 << 20 << int(Qt::Key_Backspace) << QString() << none << L{}
        << digitBytes << 1;
    // Delete at 20 removes only byte 20, the 'j', which lies outside the protection.
    QTest::newRow("protected: Delete at the start allowed")
        << digits << 20 << 20 << 20 << int(Qt::Key_Delete) << QString() << none
        << L{text(20, 21, "")} << QByteArray("0123456789 abcdefghiklmn") << 0;
    // From 22, the word reaches back to 11, below the protected 20, so the whole edit is refused.
    QTest::newRow("protected: a word reaching back refused")
        << digits << 22 << 22 << 20 << int(Qt::Key_Backspace) << QString()
        << int(Qt::ControlModifier) << L{} << digitBytes << 1;
}

void LocalBroadcastTest::keys() {
    QFETCH(QString, initial);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, protectedStart);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(int, modifiers);
    QFETCH(QList<ChatMessage>, expected);
    QFETCH(QByteArray, after);
    QFETCH(int, refusals);

    Fixture f;
    QVERIFY(f.ready());
    // The text is inserted before protection is set, so the insert itself is not refused.
    f.setText(initial);
    f.view->setProtectedStart(protectedStart);
    f.setSelection(anchor, position);
    // Taken before the key, for the check of an unannounced Left below.
    const CChatText::Selection before = f.windowSelection();

    click(f.view.get(), Qt::Key(key), typed, Qt::KeyboardModifiers(modifiers));

    QCOMPARE(f.sent(), expected);
    QCOMPARE(f.windowBytes(), after);
    QVERIFY(f.mirrorsEqual());
    QCOMPARE(boxes.size(), refusals);
    if (refusals > 0)
        QCOMPARE(boxes.first(), kRefusal);
    // An unannounced Left still moves the caret one wire position back, for example from 10 to 9.
    if (key == Qt::Key_Left && expected.isEmpty()) // moved, but not announced
        QCOMPARE(f.windowSelection().start, before.start - 1);
}

void LocalBroadcastTest::editCommandsSendTheirChange() {
    Fixture f;
    QVERIFY(f.ready());
    f.setText(QStringLiteral("hello world"));

    // Cut removes "hello " at 0..6 and leaves "world".
    f.setSelection(0, 6);
    f.view->OnCommand(Command::Cut);
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(0, 6, "")}));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello "));

    f.view->moveCursor(QTextCursor::End);
    // Pasted at wire 5, CR LF stays two bytes, € becomes ?, and ü becomes 0xFC. That makes 7 bytes
    // in all.
    setClipboardText(QStringLiteral(" a\r\nb\u20ac\u00fc"));
    f.view->OnCommand(Command::Paste);
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(5, 5, " a\r\nb?\xfc")}));
    QCOMPARE(f.windowBytes(), QByteArray("world a\r\nb?\xfc"));

    // With no text on the clipboard Paste is disabled. Neither this Paste nor the one of empty
    // text sends anything.
    setClipboardText(QString()); // no text at all
    QVERIFY(!f.view->commandState(Command::Paste).enabled);
    f.view->OnCommand(Command::Paste);
    setClipboardText(QStringLiteral(""));
    f.view->OnCommand(Command::Paste);
    QCOMPARE(f.sent(), QList<ChatMessage>{});

    // Undo and redo send exactly what they change, not the whole text.
    f.view->OnCommand(Command::Undo);
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(5, 12, "")}));
    QCOMPARE(f.windowBytes(), QByteArray("world"));
    const QKeyCombination redo = standardKey(QKeySequence::Redo);
    QTest::keyClick(f.view.get(), redo.key(), redo.keyboardModifiers());
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(5, 5, " a\r\nb?\xfc")}));
    // The first Undo takes the paste back again. The second restores "hello " at 0, undoing the
    // cut.
    f.view->OnCommand(Command::Undo);
    f.view->OnCommand(Command::Undo);
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(5, 12, ""), text(0, 0, "hello ")}));
    QCOMPARE(f.windowBytes(), QByteArray("hello world"));

    // "llo wo" at 2..8 is removed, leaving "herld".
    f.setSelection(2, 8);
    f.view->OnCommand(Command::Delete);
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(2, 8, "")}));
    QVERIFY(f.mirrorsEqual());

    // In protected text each command is refused with one message and changes nothing.
    f.view->setProtectedStart(f.view->textLength());
    f.setSelection(0, 2);
    setClipboardText(QStringLiteral("x"));
    for (int command : {Command::Cut, Command::Paste, Command::Delete, Command::Undo})
        f.view->OnCommand(command);
    QCOMPARE(f.sent(), QList<ChatMessage>{});
    QCOMPARE(boxes, QStringList(4, kRefusal));
    QCOMPARE(f.windowBytes(), QByteArray("herld"));
}

void LocalBroadcastTest::contextMenuFollowsTheRules() {
    Fixture f;
    QVERIFY(f.ready());
    f.setText(QStringLiteral("abcdef"));
    f.view->setProtectedStart(3);
    setClipboardText(QStringLiteral("x"));

    // Each action's shortcut after the tab and its & mnemonic are stripped, so only the bare names
    // are compared.
    const auto enabledOf = [](QMenu* menu) {
        QStringList enabled;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                enabled.append(action->text().section(u'\t', 0, 0).remove(u'&'));
        return enabled;
    };
    // 1..4 overlaps the protected 0..3, so only the commands that change nothing stay enabled.
    f.setSelection(1, 4);
    std::unique_ptr<QMenu> menu(f.view->createEditMenu(nullptr));
    QCOMPARE(enabledOf(menu.get()),
             (QStringList{QStringLiteral("Copy"), QStringLiteral("Select All")}));

    // 4..6 lies wholly after the protection, so every edit item is enabled.
    f.setSelection(4, 6);
    menu.reset(f.view->createEditMenu(nullptr));
    QCOMPARE(enabledOf(menu.get()),
             (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"),
                          QStringLiteral("Delete"), QStringLiteral("Select All")}));
    // The menu's Delete sends the same change as the Delete command and is not refused.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QLatin1String("&Delete")))
            action->trigger();
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(4, 6, "")}));
    QVERIFY(boxes.isEmpty());
}

void LocalBroadcastTest::dropsAndInputMethods() {
    Fixture f;
    QVERIFY(f.ready());
    f.setText(QStringLiteral("first line\nsecond"));
    // The first five bytes, "first", are protected.
    f.view->setProtectedStart(5);

    const auto drop = [&f](int editorPosition, const QString& dropped) {
        QTextCursor at = f.view->textCursor();
        at.setPosition(editorPosition);
        const QPoint point = f.view->cursorRect(at).center();
        QMimeData data;
        data.setText(dropped);
        // As a drag ends: entered, moved over the point, dropped.
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view->viewport(), &move);
        QDropEvent event(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view->viewport(), &event);
    };
    // A drop at 1 falls inside the protection and is refused with one box.
    drop(1, QStringLiteral("x"));
    QCOMPARE(f.sent(), QList<ChatMessage>{});
    QCOMPARE(boxes, QStringList{kRefusal});
    // Editor 13, after "first line\nse", is wire 14, and Ж goes out as ?. The text is now 20 wire
    // bytes.
    drop(13, QStringLiteral("\u0416y"));
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(14, 14, "?y")}));

    // What an input method commits is typed text; its composing is not.
    f.view->moveCursor(QTextCursor::End);
    QInputMethodEvent composing(QStringLiteral("\u00fc"), {});
    QApplication::sendEvent(f.view.get(), &composing);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00fc\u4e2d"));
    QApplication::sendEvent(f.view.get(), &commit);
    // Only the commit is sent, at wire 20: ü becomes 0xFC and 中 becomes ?.
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(20, 20, "\xfc?")}));
    f.setSelection(2, 2);
    // At 2, inside the protection, the same commit is refused, which makes a second box.
    QApplication::sendEvent(f.view.get(), &commit);
    QCOMPARE(f.sent(), QList<ChatMessage>{});
    QCOMPARE(boxes.size(), 2);
    QVERIFY(f.mirrorsEqual());
}

void LocalBroadcastTest::undoNeverReachesProtectedOrEmptiedText() {
    Fixture f;
    QVERIFY(f.ready());
    QTest::keyClicks(f.view.get(), QStringLiteral("abc"));
    // Protecting the text also empties the undo stack.
    f.view->setProtectedStart(f.view->textLength()); // a Remote Chat Window opened
    QVERIFY(!f.view->document()->isUndoAvailable());
    QTest::keyClicks(f.view.get(), QStringLiteral("de"));
    // Two Undos take back the typed "de" but can never reach "abc".
    f.view->OnCommand(Command::Undo);
    f.view->OnCommand(Command::Undo);
    QCOMPARE(f.windowBytes(), QByteArray("abc"));

    // Empty clears the undo stack and the protection. The sent() after it drains what Empty sent.
    f.view->Empty();
    QVERIFY(!f.view->document()->isUndoAvailable());
    QVERIFY(!f.view->commandState(Command::Undo).enabled);
    f.sent();
    QTest::keyClicks(f.view.get(), QStringLiteral("x")); // all of it is editable again
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(0, 0, "x")}));
    QVERIFY(boxes.isEmpty());
}

void LocalBroadcastTest::emptyTellsEveryPeerOnce() {
    // Two peers are used so that every one of them is checked to get KCEMT, not only the first.
    Fixture f(2);
    QVERIFY(f.ready());
    f.setText(QStringLiteral("some\ntext"));
    f.view->setProtectedStart(4);
    QVERIFY(f.view->commandState(Command::Empty).enabled);
    f.view->OnCommand(Command::Empty);
    QCOMPARE(f.view->protectedStart(), 0);
    // Reads happen here rather than through sent(), because sent() returns the first peer's list
    // alone.
    f.manager->QueueBroadcast(ChatMessage::withoutFields(Type::Kcsth).encode());
    for (const auto& peer : f.peers) {
        QList<ChatMessage> received;
        QVERIFY(peer->readUntilMarker(received));
        QCOMPARE(received, QList<ChatMessage>{ChatMessage::withoutFields(Type::Kcemt)});
        QVERIFY(peer->mirror.isEmpty());
    }
    QVERIFY(f.view->document()->isEmpty());
}

void LocalBroadcastTest::insertAtEndSendsOnce() {
    Fixture f(2);
    QVERIFY(f.ready());
    f.setText(QStringLiteral("typed"));
    f.view->setProtectedStart(5);
    // The caret is put at 1, inside the protection, but insertAtEnd still appends at wire 5.
    f.setSelection(1, 1);
    // The explicit length keeps the bytes after the NUL. The message is 17 bytes, so the text ends
    // at 5 + 17 = 22.
    const QByteArray message("\r\nAway.\r\nNUL\0here", 17);
    f.view->insertAtEnd(message);
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(5, 5, message)}));
    QVERIFY(f.mirrorsEqual());
    QCOMPARE(f.windowBytes(), QByteArray("typed") + message);
    QCOMPARE(f.view->textLength(), 22);
}

void LocalBroadcastTest::closingTellsPeers() {
    Fixture f(2);
    QVERIFY(f.ready());
    f.setText(QStringLiteral("bye"));
    // Destroying the view sends KCPOS. The second peer's closed flag shows it reached every peer,
    // not only the one sent() returns.
    f.view.reset();
    QCOMPARE(f.sent(), QList<ChatMessage>{ChatMessage::withoutFields(Type::Kcpos)});
    QVERIFY(f.peers[1]->closed);
}

void LocalBroadcastTest::sizeIsBounded() {
    Fixture f;
    QVERIFY(f.ready());
    constexpr int kMax = CChatText::kMaxLength;
    // Lines of 80, as typed text has them: one line of a megabyte would take long to lay out.
    QByteArray filler;
    // The text fills up to kMax - 2 with 80-byte lines of 78 letters and CR LF, then pads the rest
    // with letters.
    while (filler.size() + 80 <= kMax - 2)
        filler += QByteArray(78, 'a') + "\r\n";
    filler += QByteArray(kMax - 2 - filler.size(), 'a');
    f.view->insertAtEnd(filler);
    f.sent();
    f.view->moveCursor(QTextCursor::End);
    // The b brings the text to kMax - 1.
    QTest::keyClick(f.view.get(), Qt::Key_B);
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(kMax - 2, kMax - 2, "b")}));
    // Enter, a paste of "xy" and insertAtEnd("xy") would each pass kMax. All are dropped without a
    // message, and no box is shown.
    QTest::keyClick(f.view.get(), Qt::Key_Return); // two bytes: one too many
    setClipboardText(QStringLiteral("xy"));
    f.view->OnCommand(Command::Paste);
    f.view->insertAtEnd("xy");
    QCOMPARE(f.sent(), QList<ChatMessage>{});
    QCOMPARE(f.view->textLength(), kMax - 1);
    QTest::keyClick(f.view.get(), Qt::Key_C);
    QCOMPARE(f.view->textLength(), kMax);
    // D would pass kMax, so it is dropped as well.
    QTest::keyClick(f.view.get(), Qt::Key_D);
    // Replacing a selection may keep the length.
    f.setSelection(f.view->document()->characterCount() - 3,
                   f.view->document()->characterCount() - 1);
    // characterCount counts the document's final separator, so -3..-1 selects the last two
    // characters, "bc". Replacing them with "xy" keeps the length at kMax.
    f.view->OnCommand(Command::Paste);
    QCOMPARE(f.sent(),
             (QList<ChatMessage>{text(kMax - 1, kMax - 1, "c"), text(kMax - 2, kMax, "xy")}));
    QCOMPARE(f.view->textLength(), kMax);
    QVERIFY(f.mirrorsEqual());
    QVERIFY(boxes.isEmpty());
}

void LocalBroadcastTest::mouseSelectionIsAnnounced() {
    Fixture f;
    QVERIFY(f.ready());
    f.setText(QStringLiteral("one two three\nfour five six"));
    QWidget* viewport = f.view->viewport();
    const auto pointAt = [&f](int editorPosition) {
        QTextCursor at = f.view->textCursor();
        at.setPosition(editorPosition);
        return f.view->cursorRect(at).center();
    };

    // A click that moves the caret tells peers where it is now; one that leaves it says nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointAt(5));
    QCOMPARE(f.sent(), (QList<ChatMessage>{select(5, 5)}));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointAt(5));
    QCOMPARE(f.sent(), QList<ChatMessage>{});

    // Editor 16 lies after the break at 13, so the drag's end is wire 17.
    QTest::mousePress(viewport, Qt::LeftButton, {}, pointAt(4));
    QTest::mouseMove(viewport, pointAt(16));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointAt(16));
    QCOMPARE(f.sent(), (QList<ChatMessage>{select(4, 17)}));

    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pointAt(9));
    const QList<ChatMessage> doubleClick = f.sent();
    QVERIFY(!doubleClick.isEmpty());
    // A double click sends more than one message, so only the last, the word's selection, is
    // checked.
    QCOMPARE(doubleClick.last(), select(8, 13)); // the word "three"

    // Selecting inside protected text is not announced.
    f.view->setProtectedStart(10);
    QTest::mousePress(viewport, Qt::LeftButton, {}, pointAt(1));
    QTest::mouseMove(viewport, pointAt(6));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointAt(6));
    QCOMPARE(f.sent(), QList<ChatMessage>{});
    // The selection inside protected text is still made in the window, just not announced.
    QCOMPARE(f.view->textCursor().selectedText(), QStringLiteral("ne tw"));
}

void LocalBroadcastTest::middleClickPastesTheSelection() {
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no selection clipboard");
    Fixture f;
    QVERIFY(f.ready());
    f.setText(QStringLiteral("abcdef"));
    f.view->setProtectedStart(3);
    setClipboardText(QStringLiteral("\u00e9\u20ac"), QClipboard::Selection);
    // The selection clipboard may take the new text only later on some platforms, so this waits
    // for it.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection),
                 QStringLiteral("\u00e9\u20ac"));
    const auto pointAt = [&f](int editorPosition) {
        QTextCursor at = f.view->textCursor();
        at.setPosition(editorPosition);
        return f.view->cursorRect(at).center();
    };
    // A middle click at 4, after the protected 3, pastes é as 0xE9 and € as ?.
    QTest::mouseClick(f.view->viewport(), Qt::MiddleButton, {}, pointAt(4));
    QCOMPARE(f.sent(), (QList<ChatMessage>{text(4, 4, "\xe9?")}));
    // A middle click at 1 lands in protected text and is refused.
    QTest::mouseClick(f.view->viewport(), Qt::MiddleButton, {}, pointAt(1));
    QCOMPARE(f.sent(), QList<ChatMessage>{});
    QCOMPARE(boxes, QStringList{kRefusal});
    QVERIFY(f.mirrorsEqual());
}

// Typing in a window that holds a megabyte must not cost a pass over the text per key.
void LocalBroadcastTest::typingStaysFastInAFullWindow() {
    Fixture f;
    QVERIFY(f.ready());
    QByteArray lines;
    const QByteArray line = QByteArray(78, 'x') + "\r\n";
    // 12500 lines of 80 bytes make exactly 1,000,000 bytes.
    while (lines.size() + line.size() <= 1'000'000)
        lines += line;
    f.view->insertAtEnd(lines);
    f.sent();
    // Editor position 500000 lies in the middle of the text. The editor counts each break as one
    // character, so it is well inside.
    f.setSelection(500'000, 500'000);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(f.view.get(), Qt::Key_A);
        QTest::keyClick(f.view.get(), Qt::Key_Backspace);
    }
    const qint64 elapsed = timer.elapsed();
    // Each key sends one message: 200 letters and 200 Backspaces.
    QCOMPARE(f.sent().size(), 400);
    QVERIFY(f.mirrorsEqual());
    // 400 edits; a scan of the whole text per key takes well over this.
    QVERIFY2(elapsed < 2000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

void LocalBroadcastTest::randomEditsKeepMirrorsEqual() {
    // Setting KIV_TEST_SEED replays a failed run, and each failure message names the seed.
    const quint32 seed = qEnvironmentVariableIsSet("KIV_TEST_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KIV_TEST_SEED"))
                             : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    Fixture f;
    QVERIFY(f.ready());
    QWidget* viewport = f.view->viewport();

    struct Key {
        Qt::Key key;
        const char16_t* typed;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {Qt::Key_A, u"a", {}},
        {Qt::Key_B, u"b", {}},
        {Qt::Key_Space, u" ", {}},
        {Qt::Key_Eacute, u"\u00e9", {}},
        {Qt::Key_ssharp, u"\u00df", {}},
        {Qt::Key(0x20AC), u"\u20ac", {}},
        {Qt::Key_Return, u"", {}},
        {Qt::Key_Return, u"", Qt::ShiftModifier},
        {Qt::Key_Tab, u"", {}},
        {Qt::Key_Backspace, u"", {}},
        {Qt::Key_Backspace, u"", {}},
        {Qt::Key_Delete, u"", {}},
        {Qt::Key_Backspace, u"", Qt::ControlModifier},
        {Qt::Key_Delete, u"", Qt::ControlModifier},
        {Qt::Key_Left, u"", {}},
        {Qt::Key_Right, u"", {}},
        {Qt::Key_Up, u"", {}},
        {Qt::Key_Down, u"", {}},
        {Qt::Key_Home, u"", {}},
        {Qt::Key_End, u"", {}},
        {Qt::Key_Left, u"", Qt::ShiftModifier},
        {Qt::Key_Right, u"", Qt::ShiftModifier},
        {Qt::Key_Up, u"", Qt::ShiftModifier},
        {Qt::Key_End, u"", Qt::ShiftModifier},
    };
    const QString pastes[] = {QStringLiteral("pasted"), QStringLiteral("two\r\nlines"),
                              QStringLiteral("\u00e0\u4e2d\n"), QStringLiteral("\t")};
    const auto context = [&](int step, const char* what) {
        return QStringLiteral("seed %1 (KIV_TEST_SEED), step %2: %3")
            .arg(seed)
            .arg(step)
            .arg(QLatin1String(what));
    };
    // The area is inset by 2 pixels, so random points stay inside the viewport.
    const QRect area = viewport->rect().adjusted(2, 2, -2, -2);
    const auto randomPoint = [&] {
        return QPoint(area.left() + random.bounded(area.width()),
                      area.top() + random.bounded(area.height()));
    };

    int lastKey = 0;
    for (int step = 0; step < 3000; ++step) {
        // About 80% of steps are keys, 6% pastes, 3% cuts, 4% undos, 2% redos and 4% mouse drags.
        // The last 1% protects the whole text.
        const int choice = random.bounded(100);
        if (choice < 80) {
            const Key& k = keys[random.bounded(int(std::size(keys)))];
            lastKey = k.key;
            click(f.view.get(), k.key, QString::fromUtf16(k.typed), k.modifiers);
        } else if (choice < 86) {
            setClipboardText(pastes[random.bounded(int(std::size(pastes)))]);
            f.view->OnCommand(Command::Paste);
        } else if (choice < 89) {
            f.view->OnCommand(Command::Cut);
        } else if (choice < 93) {
            f.view->OnCommand(Command::Undo);
        } else if (choice < 95) {
            const QKeyCombination redo = standardKey(QKeySequence::Redo);
            QTest::keyClick(f.view.get(), redo.key(), redo.keyboardModifiers());
        } else if (choice < 99) {
            const QPoint from = randomPoint();
            const QPoint to = randomPoint();
            // A press on selected text would start a drag and wait for its drop.
            QTextCursor cursor = f.view->textCursor();
            cursor.clearSelection();
            f.view->setTextCursor(cursor);
            QTest::mousePress(viewport, Qt::LeftButton, {}, from);
            QTest::mouseMove(viewport, to);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        } else {
            f.view->setProtectedStart(f.view->textLength());
        }
        // The same messages are applied to every mirror, and the checks below compare them to the
        // window after every step.
        const QList<ChatMessage> received = f.sent();
        if (!f.mirrorsEqual()) {
            // The mirrors differ or one flagged a message out of range. This comparison prints
            // both texts when they differ, and the QVERIFY2 fails the step in any case.
            QCOMPARE(f.peers[0]->mirror, f.windowBytes()); // shows both texts
            QVERIFY2(false, qPrintable(context(step, "a message reached beyond the mirror")));
        }
        QVERIFY2(f.view->textLength() == f.windowBytes().size(),
                 qPrintable(context(step, "length")));
        // After an edit or an announced move, the peer's caret is the window's.
        if (!received.isEmpty() &&
            (received.last().type == Type::Kcssl || received.last().type == Type::Kctxt)) {
            const CChatText::Selection s = f.windowSelection();
            const CChatText::Selection peer = f.peers[0]->selection;
            QVERIFY2(
                s.start == peer.start && s.end == peer.end,
                qPrintable(context(step, "selection") +
                           QStringLiteral(" %1..%2 in the window, %3..%4 at the peer after %5 "
                                          "(last key %6)")
                               .arg(s.start)
                               .arg(s.end)
                               .arg(peer.start)
                               .arg(peer.end)
                               .arg(QString::fromLatin1(
                                   QScopedArrayPointer<char>(toString(received.last())).data()))
                               .arg(lastKey, 0, 16)));
        }
        // Refused edits are expected during the walk, so boxes is cleared each step to keep it
        // small.
        boxes.clear();
    }
}

QTEST_MAIN(LocalBroadcastTest)
#include "tst_localbroadcast.moc"
