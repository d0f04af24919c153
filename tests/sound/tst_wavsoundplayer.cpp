#include "sound/CWavSoundPlayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <sys/stat.h>

namespace {

void appendLittleEndian(QByteArray& bytes, quint32 value, int size) {
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, size);
}

QByteArray chunk(const char* id, const QByteArray& body, bool padded = true) {
    QByteArray bytes(id, 4);
    appendLittleEndian(bytes, quint32(body.size()), 4);
    bytes += body;
    if (padded && body.size() % 2) {
        bytes += '\0'; // the format's pad byte after an odd-sized chunk
    }
    return bytes;
}

// A mono 16-bit WAV file with a quiet 440 Hz tone; `extraChunk` goes between format and data.
QByteArray toneWav(int milliseconds, const QByteArray& extraChunk = QByteArray(),
                   quint16 formatTag = 1, const QByteArray& formatExtension = QByteArray()) {
    const quint32 rate = 22050;
    QByteArray format;
    appendLittleEndian(format, formatTag, 2);
    appendLittleEndian(format, 1, 2);        // channels
    appendLittleEndian(format, rate, 4);     // sample rate
    appendLittleEndian(format, rate * 2, 4); // bytes per second
    appendLittleEndian(format, 2, 2);        // block align
    appendLittleEndian(format, 16, 2);       // bits per sample
    format += formatExtension;
    QByteArray samples;
    for (quint32 i = 0; i < rate * quint32(milliseconds) / 1000; ++i) {
        const double phase = 2.0 * M_PI * 440.0 * double(i) / double(rate);
        appendLittleEndian(samples, quint16(qint16(2000.0 * std::sin(phase))), 2);
    }
    const QByteArray body = "WAVE" + chunk("fmt ", format) + extraChunk + chunk("data", samples);
    return chunk("RIFF", body);
}

QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return QString();
    }
    return path;
}

} // namespace

class TestWavSoundPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void playsAShortWavToTheEnd();
    void newRequestStopsTheSoundStillPlaying();
    void loadsCompleteWavFiles_data();
    void loadsCompleteWavFiles();
    void unplayableRequestsAreSilent_data();
    void unplayableRequestsAreSilent();
};

void TestWavSoundPlayer::playsAShortWavToTheEnd() {
    if (QMediaDevices::audioOutputs().isEmpty()) {
        QSKIP("no audio output device on this machine");
    }
    QTemporaryDir folder;
    const QString path = writeFile(folder, QStringLiteral("tone.wav"), toneWav(150));
    QVERIFY(!path.isEmpty());
    CWavSoundPlayer player;
    player.play(path); // returns at once; the sound starts when loaded
    QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
    QCOMPARE(player.status(), QSoundEffect::Ready);
}

void TestWavSoundPlayer::newRequestStopsTheSoundStillPlaying() {
    if (QMediaDevices::audioOutputs().isEmpty()) {
        QSKIP("no audio output device on this machine");
    }
    QTemporaryDir folder;
    const QString longTone = writeFile(folder, QStringLiteral("long.wav"), toneWav(5000));
    const QString shortTone = writeFile(folder, QStringLiteral("short.wav"), toneWav(150));
    CWavSoundPlayer player;
    player.play(longTone);
    QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
    player.play(QString()); // an empty request is silence, and ends the sound before it
    QVERIFY(!player.isPlaying());
    player.play(longTone);
    QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
    player.play(shortTone); // the short one plays, and ends long before the long one would
    QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 3000);
}

void TestWavSoundPlayer::loadsCompleteWavFiles_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("plain") << toneWav(100);
    QTest::newRow("list chunk") << toneWav(100,
                                           chunk("LIST", QByteArray("INFOISFT\4\0\0\0Kiv", 16)));
    QTest::newRow("odd chunk, no pad byte") << toneWav(100, chunk("note", "odd", false));
    QTest::newRow("bytes after the data") << toneWav(100) + QByteArray(10, '\0');
    QTest::newRow("no samples") << toneWav(0);
    QTest::newRow("longer format chunk") << toneWav(100, QByteArray(), 1, QByteArray(2, '\0'));
}

// Loading needs no sound card, so this runs everywhere: the checks that keep cut-short files
// away from Qt must let every complete file through.
void TestWavSoundPlayer::loadsCompleteWavFiles() {
    QFETCH(QByteArray, contents);
    QTemporaryDir folder;
    CWavSoundPlayer player;
    player.play(writeFile(folder, QStringLiteral("sound.wav"), contents));
    QTRY_COMPARE_WITH_TIMEOUT(player.status(), QSoundEffect::Ready, 10000);
}

void TestWavSoundPlayer::unplayableRequestsAreSilent_data() {
    QTest::addColumn<QString>("fileName"); // empty: an empty path
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QSoundEffect::Status>("settlesAt");

    const QByteArray tone = toneWav(100);
    const auto file = [](const char* name) { return QString::fromLatin1(name); };
    QTest::newRow("empty path") << QString() << QByteArray() << false << QSoundEffect::Null;
    QTest::newRow("missing file") << file("missing.wav") << QByteArray() << false
                                  << QSoundEffect::Null;
    QTest::newRow("folder") << file(".") << QByteArray() << false << QSoundEffect::Null;
    QTest::newRow("named pipe") << file("pipe.wav") << QByteArray() << false << QSoundEffect::Null;
    QTest::newRow("empty file") << file("empty.wav") << QByteArray() << true << QSoundEffect::Null;
    QTest::newRow("text file") << file("notes.wav") << QByteArray("not a sound\n") << true
                               << QSoundEffect::Null;
    // Cut-short files would leave Qt's loader waiting for ever: never handed to it.
    QTest::newRow("cut in the header")
        << file("cut.wav") << tone.left(30) << true << QSoundEffect::Null;
    QTest::newRow("cut in the data")
        << file("cut.wav") << tone.left(tone.size() - 10) << true << QSoundEffect::Null;
    QTest::newRow("no format chunk")
        << file("odd.wav") << chunk("RIFF", "WAVE" + chunk("data", "ab")) << true
        << QSoundEffect::Null;
    // Qt's loader does not skip the pad byte, so it cannot take this file apart.
    QTest::newRow("odd chunk, pad byte")
        << file("pad.wav") << toneWav(100, chunk("note", "odd")) << true << QSoundEffect::Null;
    // Complete, but in an encoding the decoder does not know: it gives up.
    QTest::newRow("unknown encoding")
        << file("mp3.wav") << toneWav(100, QByteArray(), 0x55) << true << QSoundEffect::Error;
}

void TestWavSoundPlayer::unplayableRequestsAreSilent() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(bool, exists);
    QFETCH(QSoundEffect::Status, settlesAt);

    QTemporaryDir folder;
    QString path;
    if (exists) {
        path = writeFile(folder, fileName, contents);
        QVERIFY(!path.isEmpty());
    } else if (!fileName.isEmpty()) {
        path = folder.filePath(fileName);
    }
    if (fileName == QLatin1String("pipe.wav")) {
        // Nobody ever writes to it: reading it would block for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    CWavSoundPlayer player;
    player.play(path);
    QTRY_COMPARE_WITH_TIMEOUT(player.status(), settlesAt, 10000);
    QVERIFY(!player.isPlaying());

    // The player stays usable, and freeing its sounds afterwards does not hang.
    player.play(writeFile(folder, QStringLiteral("tone.wav"), toneWav(100)));
    QTRY_COMPARE_WITH_TIMEOUT(player.status(), QSoundEffect::Ready, 10000);
}

QTEST_MAIN(TestWavSoundPlayer)

#include "tst_wavsoundplayer.moc"
