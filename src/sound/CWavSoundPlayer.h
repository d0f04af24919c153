#pragma once

#include "sound/CSoundPlayer.h"
#include "sound/CWavPlayback.h"

#include <QObject>
#include <QSoundEffect>

#include <memory>

// Plays WAV files through Qt Multimedia without waiting for them. Each request replaces the one
// before: the earlier sound stops at once, even when the new request turns out to be silent.
// Qt Multimedia is loaded (from the playback module) only when the first playable file comes;
// without one, Kiv never loads it.
class CWavSoundPlayer : public QObject, public CSoundPlayer {
    Q_OBJECT
public:
    explicit CWavSoundPlayer(QObject* parent = nullptr);
    ~CWavSoundPlayer() override;

    void play(const QString& wavFilePath) override;

    // The latest request's sound: whether it plays now, and how loading it went (Null when the
    // request was silent from the start: no path, or not a complete WAV file, or the playback
    // module missing).
    bool isPlaying() const;
    QSoundEffect::Status status() const;

private:
    bool loadPlayback();

    std::unique_ptr<CWavPlayback> playback;
    bool loadTried = false;
};
