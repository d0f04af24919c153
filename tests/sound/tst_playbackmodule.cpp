#include "sound/CWavSoundPlayer.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Whether Qt Multimedia is loaded into this process now.
bool multimediaLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia.so");
}

QByteArray littleEndian(quint32 value, int size) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, size);
}

// A short mono 16-bit WAV file of silence.
QByteArray silentWav() {
    const quint32 rate = 8000;
    const QByteArray format = littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(rate, 4) +
                              littleEndian(rate * 2, 4) + littleEndian(2, 2) + littleEndian(16, 2);
    const QByteArray samples(1600, '\0');
    const QByteArray body = "WAVEfmt " + littleEndian(quint32(format.size()), 4) + format + "data" +
                            littleEndian(quint32(samples.size()), 4) + samples;
    return "RIFF" + littleEndian(quint32(body.size()), 4) + body;
}

} // namespace

// Kiv starts without Qt Multimedia: the player loads it from the playback module with the first
// file it can play, and only then. This test's program does not link Qt Multimedia itself (so it
// compares the player's states as numbers: printing them would need the library).
class TestPlaybackModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loadedWithTheFirstPlayableFileOnly() {
        QVERIFY(!multimediaLoaded());
        QTemporaryDir folder;
        const QString cut = folder.filePath(QStringLiteral("cut.wav"));
        const QString whole = folder.filePath(QStringLiteral("whole.wav"));
        QFile file(cut);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(silentWav().left(40)) == 40);
        file.close();
        file.setFileName(whole);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(silentWav()) > 0);
        file.close();

        CWavSoundPlayer player;
        // Silent requests never need it.
        for (const QString& path : {QString(), folder.filePath(QStringLiteral("none.wav")), cut}) {
            player.play(path);
            QCOMPARE(int(player.status()), int(QSoundEffect::Null));
            QVERIFY2(!multimediaLoaded(), qPrintable(path));
        }
        // A file it can play loads it, and loads: the sound plays where there is a sound card.
        player.play(whole);
        QVERIFY(multimediaLoaded());
        QTRY_COMPARE_WITH_TIMEOUT(int(player.status()), int(QSoundEffect::Ready), 10000);
        // A silent request after it still stops the sound before it.
        player.play(QString());
        QCOMPARE(int(player.status()), int(QSoundEffect::Null));
        QVERIFY(!player.isPlaying());
    }
};

QTEST_MAIN(TestPlaybackModule)
#include "tst_playbackmodule.moc"
