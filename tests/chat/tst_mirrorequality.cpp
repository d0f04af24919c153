// Two and three real copies of Kiv on loopback, in this process: whatever is done in one copy's
// Local Broadcast Window, with real key and mouse events, pastes, cuts and undos, the peer's
// Remote Chat Window shows the same text and the same selection after every step.

#include "AnswerBoxes.h"
#include "KivCopy.h"
#include "chat/CChatText.h"
#include "chat/CKivView.h"
#include "chat/CRemoteChat.h"
#include "chat/CRemoteMirror.h"
#include "frame/CMainFrame.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

#include <QAction>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

namespace {

// The text of a chat window as peers count it, and its selection (start before end).
struct ChatState {
    QByteArray text;
    int start = 0;
    int end = 0;
    bool operator==(const ChatState& other) const {
        return text == other.text && start == other.start && end == other.end;
    }
};

// The state for a failure message: printable ASCII as it is, every other byte as \xHH.
QByteArray describe(const ChatState& state) {
    QByteArray text;
    for (char c : state.text)
        text += c >= 32 && c < 127 && c != '\\' ? QByteArray(1, c)
                                                : "\\x" + QByteArray::number(uchar(c), 16);
    return QByteArray::number(state.start) + ".." + QByteArray::number(state.end) + " in \"" +
           text + '"';
}

ChatState localState(CKivView& local) {
    QTextCursor all(local.document());
    all.select(QTextCursor::Document);
    const QTextCursor cursor = local.textCursor();
    return {CChatText::fromEditor(all.selectedText()), local.peerPosition(cursor.selectionStart()),
            local.peerPosition(cursor.selectionEnd())};
}

// What the Remote window shows, as wire bytes and wire positions of its mirror.
ChatState mirrorState(CKivView& view) {
    const CRemoteMirror& mirror = view.remoteChat()->mirror();
    const QTextCursor cursor = view.textCursor();
    const auto wire = [&](int display) {
        return mirror.text().toWire(mirror.fromDisplay(display));
    };
    return {mirror.text().text(), wire(cursor.selectionStart()), wire(cursor.selectionEnd())};
}

// Copy n's address: the run on an X server takes other addresses than the offscreen one, so that
// CTest can run both at once.
QByteArray address(int n) {
    const int base = QGuiApplication::platformName() == QLatin1String("xcb") ? 170 : 160;
    return "127.0.0." + QByteArray::number(base + n);
}

struct Copy {
    std::unique_ptr<KivCopy> kiv;

    Copy(int n, const QByteArray& name) : kiv(std::make_unique<KivCopy>(address(n).constData())) {
        CSettingsKey key(kiv->store);
        key.Open(SettingsRoot::CurrentUser, kUserKey, true);
        key.WriteText(kValueLocalUserName, name);
    }

    bool start(std::function<bool(const QByteArray&)> question = {}) {
        if (!kiv->app->InitInstance({}))
            return false;
        kiv->app->mainFrame()->setIncomingCallQuestion(
            question ? question : [](const QByteArray&) { return true; });
        return true;
    }

    CKivApp& app() const { return *kiv->app; }
    CKivView& local() const { return *app().localView(); }
    CSocketManager& sockets() const { return *app().socketManager(); }

    void call(int peer) {
        app().setConnectQuestion([=](QString& a, QString& n) {
            a = QString::fromLatin1(address(peer));
            n.clear();
            return true;
        });
        app().OnCommand(32773); // Remote Chat Window...
    }

    // The Remote window whose peer is called `name`.
    CKivView* mirrorOf(const QByteArray& name) const {
        for (CKivView* view : ViewsOfKind(app(), WindowKind::Remote)) {
            CManagedSocket* s = sockets().socket(view->connection());
            if (s && s->peerName() == name)
                return view;
        }
        return nullptr;
    }

    // Every connection of this copy has joined the broadcast and has nothing waiting to leave.
    bool joined(int peers) const {
        int members = 0;
        for (CKivView* view : ViewsOfKind(app(), WindowKind::Remote)) {
            CManagedSocket* s = sockets().socket(view->connection());
            members += s && s->broadcastMember() && s->callState() == 4 ? 1 : 0;
        }
        return members == peers;
    }
};

// Runs the event loop until the mirror shows `expected` and nothing is on its way to it; the
// mirror's own changes end each wait, so no step waits longer than its messages take.
bool waitForMirror(CKivView& mirror, const std::function<ChatState()>& expected, ChatState* last) {
    QDeadlineTimer deadline(5000);
    QTimer wake;
    wake.setSingleShot(true);
    for (;;) {
        QCoreApplication::processEvents();
        *last = mirrorState(mirror);
        if (*last == expected())
            return true;
        if (deadline.hasExpired())
            return false;
        wake.start(int(qMax<qint64>(1, deadline.remainingTime())));
        QEventLoop().processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

class MirrorEqualityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        AnswerBoxesWithOk(boxes);
    }
    void init() { boxes.clear(); }

    void randomEditsKeepTheMirrorEqual();
    void typingWhileTheCallRingsLandsRight();
    void threeCopiesEachMirrorShowsItsOwnPeer();

private:
    QStringList boxes;
};

namespace {

// One random step in the Local Broadcast Window, with real keys and mouse events, and the
// commands through their actions as the menus and accelerators run them.
QString randomStep(Copy& copy, QRandomGenerator& random) {
    CKivView& view = copy.local();
    const int kind = int(random.bounded(100));
    if (kind < 40) {
        const char letter = char('a' + random.bounded(26));
        QTest::keyClick(&view, letter);
        return QStringLiteral("type %1").arg(QLatin1Char(letter));
    }
    if (kind < 45) {
        static const char16_t latin1[] = {0xE9, 0xFC, 0xDF, 0xA3, 0xF1, 0xC7};
        const QChar letter(latin1[random.bounded(6)]);
        QTest::sendKeyEvent(QTest::KeyAction::Click, &view, Qt::Key_unknown, QString(letter),
                            Qt::NoModifier);
        return QStringLiteral("type U+%1").arg(letter.unicode(), 4, 16, QLatin1Char('0'));
    }
    struct Key {
        Qt::Key key;
        const char* name;
    };
    static const Key keys[] = {{Qt::Key_Return, "Enter"},   {Qt::Key_Tab, "Tab"},
                               {Qt::Key_Backspace, "Bksp"}, {Qt::Key_Delete, "Del"},
                               {Qt::Key_Left, "Left"},      {Qt::Key_Right, "Right"},
                               {Qt::Key_Up, "Up"},          {Qt::Key_Down, "Down"},
                               {Qt::Key_Home, "Home"},      {Qt::Key_End, "End"}};
    if (kind < 85) {
        const Key& key = keys[random.bounded(int(std::size(keys)))];
        const bool shift = key.key >= Qt::Key_Home && random.bounded(2) == 1;
        QTest::keyClick(&view, key.key, shift ? Qt::ShiftModifier : Qt::NoModifier);
        return QStringLiteral("%1%2").arg(shift ? QStringLiteral("Shift+") : QString(),
                                          QLatin1String(key.name));
    }
    CMainFrame* frame = copy.app().mainFrame();
    if (kind < 90) {
        const QString text = random.bounded(3) == 0 ? QStringLiteral("two\nlines")
                                                    : QStringLiteral("p%1").arg(random.bounded(9));
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        return QStringLiteral("paste");
    }
    if (kind < 93) {
        frame->action(Command::Cut)->trigger();
        return QStringLiteral("cut");
    }
    if (kind < 96) {
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        return QStringLiteral("undo");
    }
    // A click, then a drag across the visible text with the left button. The click clears the
    // selection first: a press inside a selection would start a drag and drop, whose loop waits
    // for the real pointer on an X server.
    QWidget* area = view.viewport();
    const QPoint from(int(random.bounded(area->width())), int(random.bounded(area->height())));
    const QPoint to(int(random.bounded(area->width())), int(random.bounded(area->height())));
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, from);
    if (kind < 98)
        return QStringLiteral("click");
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(area, (from + to) / 2);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, to);
    return QStringLiteral("drag");
}

} // namespace

void MirrorEqualityTest::randomEditsKeepTheMirrorEqual() {
    Copy ann(1, "Ann");
    Copy bob(2, "Bob");
    QVERIFY(ann.start() && bob.start());
    ann.call(2);
    QTRY_VERIFY(ann.joined(1) && bob.joined(1));
    CKivView* mirror = bob.mirrorOf("Ann");
    QVERIFY(mirror);
    ann.local().setFocus();

    const quint32 seed = qEnvironmentVariableIsSet("KIV_MIRROR_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KIV_MIRROR_SEED"))
                             : QRandomGenerator::global()->generate();
    const int steps = qEnvironmentVariableIsSet("KIV_MIRROR_STEPS")
                          ? qEnvironmentVariableIntValue("KIV_MIRROR_STEPS")
                          : 3000;
    QRandomGenerator random(seed);
    QStringList history;
    for (int step = 0; step < steps; ++step) {
        history.append(randomStep(ann, random));
        ChatState shown;
        if (!waitForMirror(
                *mirror, [&] { return localState(ann.local()); }, &shown)) {
            const ChatState wanted = localState(ann.local());
            QFAIL("seed " + QByteArray::number(seed) + ", step " + QByteArray::number(step) + " (" +
                  history.mid(qMax(0, history.size() - 8)).join(u", ").toUtf8() + "):\nmirror " +
                  describe(shown) + "\nlocal  " + describe(wanted));
        }
    }
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u"; ")));
}

// Keys typed while the call still rings reach nobody; once the call is set up, what is typed
// next lands at the start of the callee's mirror, where the caller's text began for it.
void MirrorEqualityTest::typingWhileTheCallRingsLandsRight() {
    Copy ann(1, "Ann");
    Copy bob(2, "Bob");
    QVERIFY(ann.start());
    QVERIFY(bob.start([&](const QByteArray&) {
        ann.local().setFocus();
        QTest::keyClicks(&ann.local(), QStringLiteral("ringing"));
        QCoreApplication::processEvents();
        return true;
    }));
    ann.call(2);
    QTRY_VERIFY(ann.joined(1) && bob.joined(1));
    QCOMPARE(ann.local().protectedStart(), 7);
    QTest::keyClicks(&ann.local(), QStringLiteral(" then"));
    CKivView* mirror = bob.mirrorOf("Ann");
    QVERIFY(mirror);
    ChatState shown;
    QVERIFY(waitForMirror(
        *mirror,
        [] {
            return ChatState{" then", 5, 5};
        },
        &shown));
}

// Three copies, each calling the others: each Remote window shows only its own peer's text.
void MirrorEqualityTest::threeCopiesEachMirrorShowsItsOwnPeer() {
    Copy ann(1, "Ann");
    Copy bob(2, "Bob");
    Copy cid(3, "Cid");
    QVERIFY(ann.start() && bob.start() && cid.start());
    ann.call(2);
    ann.call(3);
    QTRY_VERIFY(ann.joined(2));
    bob.call(3);
    QTRY_VERIFY(ann.joined(2) && bob.joined(2) && cid.joined(2));

    const QList<std::pair<Copy*, QByteArray>> copies = {
        {&ann, "Ann"}, {&bob, "Bob"}, {&cid, "Cid"}};
    for (const auto& [copy, name] : copies) {
        copy->local().setFocus();
        QTest::keyClicks(&copy->local(), QStringLiteral("I am %1").arg(QLatin1String(name)));
        QTest::keyClick(&copy->local(), Qt::Key_Return);
    }
    for (const auto& [copy, name] : copies) {
        for (const auto& [other, otherName] : copies) {
            if (other == copy)
                continue;
            CKivView* mirror = copy->mirrorOf(otherName);
            QVERIFY(mirror);
            ChatState shown;
            QVERIFY2(waitForMirror(
                         *mirror, [&] { return localState(other->local()); }, &shown),
                     describe(shown).constData());
        }
    }
}

QTEST_MAIN(MirrorEqualityTest)
#include "tst_mirrorequality.moc"
