#pragma once

#include "sound/CSoundPlayer.h"

#include <QObject>
#include <QSoundEffect>

#include <memory>

// Plays WAV files through Qt Multimedia without waiting for them. Each request replaces the one
// before: the earlier sound stops at once, even when the new request turns out to be silent.
class CWavSoundPlayer : public QObject, public CSoundPlayer {
    Q_OBJECT
public:
    explicit CWavSoundPlayer(QObject* parent = nullptr);
    ~CWavSoundPlayer() override;

    void play(const QString& wavFilePath) override;

    // The latest request's sound: whether it plays now, and how loading it went (Null when the
    // request was silent from the start: no path, or not a complete WAV file).
    bool isPlaying() const;
    QSoundEffect::Status status() const;

private:
    std::unique_ptr<QSoundEffect> effect;
};
