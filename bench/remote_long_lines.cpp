// What a peer's single long line costs a Remote Chat Window: the line arrives in one KCTXT,
// then single-character KCTXT inserts land in its middle. Each figure includes the repaint that
// follows. The baseline is the same line and the same inserts in a plain QPlainTextEdit without
// wrapping, measured in this run. The figures are printed, never judged.
//
//   bench_remote_long_lines [inserts]     (default 50; offscreen unless QT_QPA_PLATFORM is set)

#include "FakeViewHost.h"
#include "chat/CKivView.h"
#include "chat/CRemoteChat.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <cstdio>
#include <functional>

namespace {

// A Remote Chat Window on its own: no connection, no application.
using BenchHost = FakeViewHost;

QByteArray lineOf(int length) {
    QByteArray line(length, 'x');
    for (int i = 5; i < length; i += 6)
        line[i] = ' ';
    return line;
}

// Milliseconds for `work`, with the events (layout, paint) it leaves behind handled.
double millisecondsOf(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

struct Figures {
    double first = 0;
    double perInsert = 0;
};

Figures remoteWindow(int length, int inserts) {
    BenchHost host;
    CViewSetup setup;
    setup.kind = WindowKind::Remote;
    CKivView view(host, setup);
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
    CRemoteChat& chat = *view.remoteChat();
    Figures figures;
    figures.first = millisecondsOf(
        [&] { chat.applyMessage(kNoSocket, ChatMessage::replace(0, 0, lineOf(length))); });
    double total = 0;
    for (int i = 0; i < inserts; ++i) {
        const int at = length / 2 + i;
        total += millisecondsOf(
            [&] { chat.applyMessage(kNoSocket, ChatMessage::replace(at, at, "m")); });
    }
    figures.perInsert = total / inserts;
    return figures;
}

Figures plainEditor(int length, int inserts) {
    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.resize(800, 600);
    editor.show();
    QCoreApplication::processEvents();
    Figures figures;
    figures.first =
        millisecondsOf([&] { editor.setPlainText(QString::fromLatin1(lineOf(length))); });
    double total = 0;
    for (int i = 0; i < inserts; ++i) {
        total += millisecondsOf([&] {
            QTextCursor cursor(editor.document());
            cursor.setPosition(length / 2 + i);
            cursor.insertText(QStringLiteral("m"));
            editor.setTextCursor(cursor);
            editor.ensureCursorVisible();
        });
    }
    figures.perInsert = total / inserts;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int inserts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    std::printf("%-36s %16s %22s\n", "one line of", "Remote window", "QPlainTextEdit NoWrap");
    for (int length : {200000, 1000000}) {
        const Figures remote = remoteWindow(length, inserts);
        const Figures plain = plainEditor(length, inserts);
        std::printf("%-36s %13.1f ms %19.1f ms\n",
                    qPrintable(QStringLiteral("%1 chars: the line arrives").arg(length)),
                    remote.first, plain.first);
        std::printf("%-36s %13.2f ms %19.2f ms\n",
                    qPrintable(QStringLiteral("%1 chars: an insert in its middle").arg(length)),
                    remote.perInsert, plain.perInsert);
    }
    std::printf("\ninserts: %d each, repaint included\n", inserts);
    return 0;
}
