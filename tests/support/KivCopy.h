#pragma once

#include "KivWindows.h"
#include "SoundRecorder.h"
#include "app/CKivApp.h"
#include "settings/CSettingsStore.h"
#include "sound/CSoundPlayer.h"

#include <QHostAddress>
#include <QTemporaryDir>

#include <memory>

// One complete copy of Kiv for a test: its own settings folder, its own loopback address and its
// own windows. Start it with app->InitInstance.
struct KivCopy {
    QTemporaryDir folder;
    CSettingsStore store{folder.filePath(QStringLiteral("settings.db"))};
    RecordingPlayer player;
    CNetworkSettings network;
    std::unique_ptr<CKivApp> app;

    explicit KivCopy(const char* address, const KivDurations& durations = {}) {
        network.bindAddress = QHostAddress(QString::fromLatin1(address));
        app = std::make_unique<CKivApp>(store, player, network, durations);
    }
};
