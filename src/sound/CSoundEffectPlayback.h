#pragma once

#include "sound/CWavPlayback.h"

#include <QSoundEffect>

#include <memory>

// The playback module's player: one QSoundEffect per request, so that one that failed to load
// never affects the next sound.
class CSoundEffectPlayback : public CWavPlayback {
public:
    void play(const QString& wavFilePath) override;
    void stop() override;
    bool isPlaying() const override;
    QSoundEffect::Status status() const override;

private:
    std::unique_ptr<QSoundEffect> effect;
};
