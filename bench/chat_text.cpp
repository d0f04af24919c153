// What the chat text model costs in a window holding a megabyte: conversions between wire and
// editor positions, and one-character edits from either side, at random positions and at the end.
// The baseline is the same operation on an empty text, measured in this run; for filling the
// window, appending the same bytes to a plain QByteArray. The figures are printed, never judged.
//
//   bench_chat_text [rounds]     (default 100000 conversions; a tenth of that for edits)

#include "chat/CChatText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kTextBytes = 1000000;
constexpr int kLineBytes = 80; // 78 characters, then CR LF

QByteArray megabyteOfLines() {
    QByteArray line(kLineBytes - 2, 'x');
    line += "\r\n";
    QByteArray text;
    text.reserve(kTextBytes);
    while (text.size() + kLineBytes <= kTextBytes)
        text += line;
    text += QByteArray(kTextBytes - text.size(), 'y');
    return text;
}

double nanosecondsEach(int rounds, const std::function<void(int)>& work) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        work(i);
    return double(clock.nsecsElapsed()) / rounds;
}

QList<int> randomPositions(int count, int upTo) {
    QRandomGenerator random(7);
    QList<int> positions;
    for (int i = 0; i < count; ++i)
        positions.append(int(random.bounded(upTo + 1)));
    return positions;
}

// Every figure for one text; `random` positions fall anywhere in it, as it is at the start.
QList<double> measure(CChatText& text, int rounds) {
    const int edits = std::max(rounds / 10, 1);
    const QList<int> wire = randomPositions(rounds, text.length());
    const QList<int> editor = randomPositions(rounds, text.editorLength());
    const QList<int> editAt = randomPositions(edits, text.length());
    const QList<int> editorEditAt = randomPositions(edits, text.editorLength());
    volatile int sink = 0;
    QList<double> figures;
    figures << nanosecondsEach(rounds, [&](int i) { sink = sink + text.toEditor(wire[i]); });
    figures << nanosecondsEach(rounds, [&](int i) { sink = sink + text.toWire(editor[i]); });
    // A peer types a letter, then takes it back.
    figures << nanosecondsEach(edits, [&](int i) {
        sink = sink + text.replace(editAt[i], editAt[i], QByteArray("a")).position;
    });
    figures << nanosecondsEach(edits, [&](int i) {
        sink = sink + text.replace(editAt[edits - 1 - i], editAt[edits - 1 - i] + 1, {}).removed;
    });
    figures << nanosecondsEach(edits, [&](int) {
        sink = sink + text.replace(text.length(), text.length(), QByteArray("a")).position;
    });
    figures << nanosecondsEach(edits, [&](int) {
        sink = sink + text.replace(text.length() - 1, text.length(), {}).removed;
    });
    // The user types a letter in the document, then takes it back.
    const QString letter(QLatin1Char('b'));
    figures << nanosecondsEach(edits, [&](int i) {
        sink = sink + text.applyEditorChange(editorEditAt[i], 0, letter).start;
    });
    figures << nanosecondsEach(edits, [&](int i) {
        sink = sink + text.applyEditorChange(editorEditAt[edits - 1 - i], 1, QString()).start;
    });
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(QByteArray(argv[1]).toInt(), 10) : 100000;
    const QByteArray megabyte = megabyteOfLines();

    std::printf("Chat text model: %d bytes in lines of %d, against an empty text (same run)\n\n",
                kTextBytes, kLineBytes);

    // Filling the window: one edit of a megabyte, a line per edit, a byte per edit.
    CChatText oneEdit;
    CChatText byLines;
    CChatText byBytes;
    QByteArray plain;
    QByteArray plainByLines;
    QByteArray plainByBytes;
    const double oneEditMs =
        nanosecondsEach(1, [&](int) { oneEdit.replace(0, 0, megabyte); }) / 1e6;
    const double plainMs =
        nanosecondsEach(1, [&](int) { plain.append(megabyte.constData(), megabyte.size()); }) / 1e6;
    const double byLinesMs =
        nanosecondsEach(1,
                        [&](int) {
                            for (int at = 0; at < megabyte.size(); at += kLineBytes)
                                byLines.replace(at, at, megabyte.mid(at, kLineBytes));
                        }) /
        1e6;
    const double plainByLinesMs =
        nanosecondsEach(1,
                        [&](int) {
                            for (int at = 0; at < megabyte.size(); at += kLineBytes)
                                plainByLines.append(megabyte.mid(at, kLineBytes));
                        }) /
        1e6;
    const double byBytesMs = nanosecondsEach(1,
                                             [&](int) {
                                                 for (int at = 0; at < megabyte.size(); ++at)
                                                     byBytes.replace(at, at, megabyte.mid(at, 1));
                                             }) /
                             1e6;
    const double plainByBytesMs = nanosecondsEach(1,
                                                  [&](int) {
                                                      for (int at = 0; at < megabyte.size(); ++at)
                                                          plainByBytes.append(megabyte.mid(at, 1));
                                                  }) /
                                  1e6;
    const bool filled = oneEdit.text() == megabyte && byLines.text() == megabyte &&
                        byBytes.text() == megabyte && plainByLines == megabyte &&
                        plainByBytes == megabyte;
    std::printf("%-44s %12s %14s\n", "filling the window", "CChatText", "QByteArray");
    std::printf("%-44s %9.2f ms %11.2f ms\n", "one edit of the whole text", oneEditMs, plainMs);
    std::printf("%-44s %9.2f ms %11.2f ms\n", "a line per edit (12500 edits)", byLinesMs,
                plainByLinesMs);
    std::printf("%-44s %9.2f ms %11.2f ms\n", "a byte per edit (1000000 edits)", byBytesMs,
                plainByBytesMs);
    std::printf("%-44s %12s\n\n", "every one holds the text", filled ? "yes" : "NO");

    CChatText empty;
    const QList<double> full = measure(oneEdit, rounds);
    const QList<double> none = measure(empty, rounds);
    const char* names[] = {
        "toEditor, random position",
        "toWire, random position",
        "peer inserts a byte, random position",
        "peer deletes a byte, random position",
        "peer inserts a byte at the end",
        "peer deletes the last byte",
        "user types a letter, random position",
        "user deletes a letter, random position",
    };
    std::printf("%-44s %12s %14s\n", "per operation", "1 MB text", "empty text");
    for (int i = 0; i < full.size(); ++i)
        std::printf("%-44s %9.0f ns %11.0f ns\n", names[i], full[i], none[i]);
    std::printf("\nconversions: %d each; edits: %d each\n", rounds, std::max(rounds / 10, 1));
    return filled ? 0 : 1;
}
