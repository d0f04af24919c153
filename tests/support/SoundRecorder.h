#pragma once

#include "sound/CSoundPlayer.h"

#include <QFileInfo>
#include <QStringList>

// Plays nothing; keeps every file it was asked to play.
class RecordingPlayer : public CSoundPlayer {
public:
    void play(const QString& wavFilePath) override { played.append(wavFilePath); }
    QStringList played;
};

// Plays nothing; keeps the name of every event whose sound was asked for.
class SoundRecorder : public CSoundPlayer {
public:
    void play(const QString& wavFilePath) override {
        events << QFileInfo(wavFilePath).completeBaseName();
    }
    QStringList events;
};
