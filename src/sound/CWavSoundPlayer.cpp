#include "sound/CWavSoundPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <dlfcn.h>
#include <optional>
#include <unistd.h>
#include <vector>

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

// Opens a module that the program's run path leads to. dlopen() with a bare name searches the
// run path of its caller, and that is the program itself, except where a sanitizer's stand-in
// for dlopen() is the caller: then the program's search path is walked here.
void* openModule(const char* fileName) {
    if (void* module = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL))
        return module;
    void* program = ::dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (!program || ::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return nullptr;
    std::vector<char> buffer(size.dls_size);
    auto* paths = reinterpret_cast<Dl_serinfo*>(buffer.data());
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, paths) != 0 ||
        ::dlinfo(program, RTLD_DI_SERINFO, paths) != 0)
        return nullptr;
    for (unsigned int i = 0; i < paths->dls_cnt; ++i) {
        const QByteArray path =
            QByteArray(paths->dls_serpath[i].dls_name) + '/' + QByteArray(fileName);
        if (::access(path.constData(), R_OK) == 0)
            return ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    }
    return nullptr;
}

} // namespace

CWavSoundPlayer::CWavSoundPlayer(QObject* parent) : QObject(parent) {}

CWavSoundPlayer::~CWavSoundPlayer() = default;

void CWavSoundPlayer::play(const QString& wavFilePath) {
    if (playback)
        playback->stop();
    if (wavFilePath.isEmpty() || !isCompleteWav(wavFilePath) || !loadPlayback())
        return; // silence
    playback->play(wavFilePath);
}

bool CWavSoundPlayer::loadPlayback() {
    if (playback || loadTried)
        return bool(playback);
    loadTried = true;
    // Found through the run path of the program (the build folder's module folder, or the
    // installed lib/kiv), and never unloaded: Qt's libraries do not like to go again.
    void* module = openModule(kWavPlaybackModule);
    if (!module)
        return false;
    using Create = CWavPlayback* (*)();
    const auto create = reinterpret_cast<Create>(::dlsym(module, kCreateWavPlayback));
    if (create)
        playback.reset(create());
    return bool(playback);
}

bool CWavSoundPlayer::isPlaying() const {
    return playback && playback->isPlaying();
}

QSoundEffect::Status CWavSoundPlayer::status() const {
    return playback ? playback->status() : QSoundEffect::Null;
}
