#pragma once

// Whole copies of Kiv in the benchmark's process, each on its own loopback address, that call
// each other and accept every call: what the chat benchmarks measure between.

#include "KivWindows.h"
#include "app/CKivApp.h"
#include "chat/CKivView.h"
#include "frame/CMainFrame.h"
#include "settings/CSettingsStore.h"
#include "sound/CSoundPlayer.h"
#include "widgets/CMessageBox.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

class SilentPlayer : public CSoundPlayer {
public:
    void play(const QString&) override {}
};

struct BenchCopy {
    QTemporaryDir folder;
    CSettingsStore store{folder.filePath(QStringLiteral("settings.db"))};
    SilentPlayer player;
    std::unique_ptr<CKivApp> app;

    explicit BenchCopy(const QString& address) {
        CNetworkSettings network;
        network.bindAddress = QHostAddress(address);
        app = std::make_unique<CKivApp>(store, player, network, KivDurations{});
    }

    bool start() {
        if (!app->InitInstance({}))
            return false;
        app->mainFrame()->setIncomingCallQuestion([](const QByteArray&) { return true; });
        return true;
    }

    void call(const QString& address) {
        app->setConnectQuestion([=](QString& a, QString& n) {
            a = address;
            n.clear();
            return true;
        });
        app->OnCommand(32773); // Remote Chat Window...
    }

    CKivView* localView() const { return app->localView(); }

    QList<CKivView*> remoteViews() const { return ViewsOfKind(*app, WindowKind::Remote); }
};

// Runs the event loop until `done` holds, checking it whenever an event has been handled; false
// when the deadline passed first.
inline bool RunUntil(const std::function<bool()>& done, int deadlineMs = 10000) {
    QDeadlineTimer deadline(deadlineMs);
    QTimer wake; // ends a wait with no event in it when the deadline comes
    wake.setSingleShot(true);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        wake.start(int(qMax<qint64>(1, deadline.remainingTime())));
        QEventLoop().processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Percentile of sorted figures.
template <typename T> T Percentile(const QList<T>& sorted, double fraction) {
    if (sorted.isEmpty())
        return T();
    const qsizetype index = qMin(sorted.size() - 1, qsizetype(fraction * double(sorted.size())));
    return sorted.at(index);
}
