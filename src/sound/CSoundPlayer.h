#pragma once

#include <QString>

// Plays one WAV file in the background and returns at once. A new request interrupts a sound
// that is still playing. An empty path, a missing file or one that cannot be played gives
// silence; nothing is ever reported.
class CSoundPlayer {
public:
    virtual ~CSoundPlayer() = default;
    virtual void play(const QString& wavFilePath) = 0;
};
