// What a keystroke costs in a Local Broadcast Window holding 1,000,000 bytes in lines of 80,
// beside the same keystrokes in an empty one, measured in the same run: real key events, each
// followed by the repaint it causes. Typing happens at the end of the text and in its middle.
// The figures are printed, never judged.
//
//   bench_typing_cost [keystrokes]     (default 2000; offscreen unless QT_QPA_PLATFORM is set)

#include "ChatCopies.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdio>

namespace {

QByteArray linesOf80(int totalBytes) {
    QByteArray line(78, 'x');
    line += "\r\n";
    QByteArray text;
    while (text.size() + line.size() <= totalBytes)
        text += line;
    return text;
}

// Real keys (letters, a space now and then, Enter at the end of a line), each with the repaint
// it causes. Returns the nanoseconds of each.
QList<qint64> type(CKivView& view, int keystrokes) {
    QList<qint64> times;
    QElapsedTimer clock;
    for (int i = 0; i < keystrokes; ++i) {
        const int key = i % 79 == 78 ? Qt::Key_Return
                        : i % 7 == 6 ? Qt::Key_Space
                                     : Qt::Key_A + i % 26;
        clock.start();
        QTest::keyClick(&view, Qt::Key(key));
        QApplication::processEvents(); // the repaint
        times.append(clock.nsecsElapsed());
    }
    return times;
}

void printFigures(const char* what, QList<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    std::printf("%-46s p50 %8.1f us  p99 %8.1f us  max %8.1f us\n", what,
                Percentile(nanoseconds, 0.50) / 1000.0, Percentile(nanoseconds, 0.99) / 1000.0,
                nanoseconds.isEmpty() ? 0.0 : nanoseconds.last() / 1000.0);
}

void placeCaret(CKivView& view, QTextCursor::MoveOperation where) {
    QTextCursor cursor = view.textCursor();
    cursor.movePosition(where);
    if (where == QTextCursor::Start) // the middle: half way down, at a line's end
        cursor.setPosition(
            view.document()->findBlockByNumber(view.document()->blockCount() / 2).position());
    view.setTextCursor(cursor);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int keystrokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    CMessageBox::SetAnswerer([](const CMessageBox::Request&) { return QMessageBox::Ok; });

    BenchCopy kiv(QStringLiteral("127.0.0.95"));
    if (!kiv.start()) {
        std::fprintf(stderr, "Kiv could not start on 127.0.0.95:7001\n");
        return 1;
    }
    CKivView& local = *kiv.localView();
    local.setFocus();
    QApplication::processEvents();

    placeCaret(local, QTextCursor::End);
    const QList<qint64> emptyWindow = type(local, keystrokes);
    local.Empty();

    QElapsedTimer fill;
    fill.start();
    local.insertAtEnd(linesOf80(1000000));
    QApplication::processEvents();
    const double fillMs = fill.nsecsElapsed() / 1e6;
    placeCaret(local, QTextCursor::End);
    const QList<qint64> atEnd = type(local, keystrokes);
    placeCaret(local, QTextCursor::Start);
    const QList<qint64> inMiddle = type(local, keystrokes);

    std::printf("typing into the Local Broadcast Window, %d keystrokes each, with repaint\n",
                keystrokes);
    printFigures("baseline: empty window", emptyWindow);
    printFigures("1,000,000 bytes in lines of 80, at the end", atEnd);
    printFigures("1,000,000 bytes in lines of 80, in the middle", inMiddle);
    std::printf("filling the window with 1,000,000 bytes took %.0f ms\n", fillMs);
    return 0;
}
