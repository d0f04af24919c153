#pragma once

#include <QSoundEffect>
#include <QString>

// Playing with Qt Multimedia, as the playback module offers it. Qt Multimedia and the sound
// libraries below it take a noticeable part of Kiv's start-up to load, so they live in a module
// of their own (kiv_wavplayback) that CWavSoundPlayer loads when the first sound plays.
class CWavPlayback {
public:
    virtual ~CWavPlayback() = default;
    // Plays a complete WAV file in the background; the sound before it stops.
    virtual void play(const QString& wavFilePath) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual QSoundEffect::Status status() const = 0;
};

// The module's file name, found through the program's run path, and its one entry point:
// `CWavPlayback* kivCreateWavPlayback()`, which hands over a new playback.
inline constexpr char kWavPlaybackModule[] = "libkiv_wavplayback.so";
inline constexpr char kCreateWavPlayback[] = "kivCreateWavPlayback";
