#include "sound/CWavSoundPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <optional>

namespace {

struct ChunkHeader {
    QByteArray id;
    qint64 size = 0;
};

std::optional<ChunkHeader> readChunkHeader(QFile& file) {
    const QByteArray header = file.read(8);
    if (header.size() != 8) {
        return std::nullopt;
    }
    return ChunkHeader{header.left(4), qFromLittleEndian<quint32>(header.constData() + 4)};
}

// True when the file is a RIFF WAVE file whose format chunk and whole data chunk are present.
// Qt's sample loader waits for ever for the missing rest of a cut-short file, and the next
// sound effect freed afterwards waits for that loader on the user-interface thread, so such a
// file must never reach it.
bool isCompleteWav(const QString& path) {
    // Only a regular file: opening a named pipe would block the user-interface thread.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        return false;
    }
    bool formatSeen = false;
    while (const std::optional<ChunkHeader> chunk = readChunkHeader(file)) {
        const qint64 body = file.pos();
        if (chunk->id == "data") {
            return formatSeen && body + chunk->size <= file.size();
        }
        if (chunk->id == "fmt ") {
            formatSeen = chunk->size >= 16;
        }
        // Qt's loader walks chunks without the pad byte the format puts after an odd-sized
        // one; walking the same way lets through exactly the files it can take apart.
        if (!file.seek(body + chunk->size)) {
            return false;
        }
    }
    return false;
}

} // namespace

CWavSoundPlayer::CWavSoundPlayer(QObject* parent) : QObject(parent) {}

CWavSoundPlayer::~CWavSoundPlayer() = default;

void CWavSoundPlayer::play(const QString& wavFilePath) {
    if (effect) {
        effect->stop();
        effect.reset();
    }
    if (wavFilePath.isEmpty() || !isCompleteWav(wavFilePath)) {
        return; // silence
    }
    // A fresh effect per request: one that failed to load never affects the next sound.
    effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(wavFilePath));
    // Starts once loading finishes; a format the decoder does not know ends in Error.
    effect->play();
}

bool CWavSoundPlayer::isPlaying() const {
    // QSoundEffect counts a sound as playing from the request on, even while it is still
    // loading; only a loaded one can be heard.
    return effect && effect->status() == QSoundEffect::Ready && effect->isPlaying();
}

QSoundEffect::Status CWavSoundPlayer::status() const {
    return effect ? effect->status() : QSoundEffect::Null;
}
