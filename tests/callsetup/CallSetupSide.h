#pragma once

#include "EventRecorder.h"
#include "SoundRecorder.h"
#include "base/KivDurations.h"
#include "net/CCallSetup.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"
#include "sound/CSoundPlayer.h"
#include "sound/SoundEvents.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The main frame's part in a call, as a test wants it: the prompt answers as told (or is held
// open until the test answers it), windows that are opened adopt the connection into a recorder,
// everything shown is kept.
class FakeHost : public CCallSetupHost {
public:
    enum Prompt { Accept, Refuse, Hold };

    Prompt prompt = Accept;
    std::function<void()> whilePromptIsOpen;
    bool acceptFiles = false;
    bool machineOn = false;
    bool machineBusy = false;

    QByteArrayList callPrompts;
    QByteArrayList filePrompts;
    QStringList statusTexts;
    QList<SocketId> remoteWindows;
    QList<SocketId> transferWindows;
    QByteArray answerHeader;
    QList<Answer> openPrompts; // held prompts, oldest first

    CSocketManager* sockets = nullptr;
    QObject* adoptingWindow = nullptr;

    void askIncomingCall(const QByteArray& callerName, Answer answer) override {
        callPrompts << callerName;
        if (whilePromptIsOpen)
            whilePromptIsOpen();
        if (prompt == Hold)
            openPrompts << std::move(answer);
        else
            answer(prompt == Accept);
    }
    void askIncomingFile(const QByteArray& callerName, Answer answer) override {
        filePrompts << callerName;
        answer(acceptFiles);
    }
    void openRemoteWindow(SocketId connection) override {
        remoteWindows << connection;
        adopt(connection);
    }
    void openTransferWindow(SocketId connection) override {
        transferWindows << connection;
        adopt(connection);
    }
    void showStatusText(const QString& text) override { statusTexts << text; }
    bool answeringMachineOn() const override { return machineOn; }
    bool answeringMachineBusy() const override { return machineBusy; }
    void startAnswering(const QByteArray& header) override {
        answerHeader = header;
        machineBusy = true;
    }

private:
    void adopt(SocketId connection) {
        if (CManagedSocket* s = sockets->socket(connection)) {
            s->setEventWindow(adoptingWindow);
            s->setClientWindow(adoptingWindow);
            s->setBroadcastMember(true);
        }
    }
};

// Stands in for the main frame: hands every event to the call set-up, then records it. Counts
// the socket errors that the main frame would show.
class FrameWindow : public EventRecorder {
public:
    CCallSetup* setup = nullptr;
    int shownErrors = 0;

protected:
    bool event(QEvent* e) override {
        auto* message = dynamic_cast<CRegisteredMessage*>(e);
        if (setup && message && e->type() == ORV_SM_ERROR &&
            !setup->isEndOfCallSetup(int(message->firstParam()), SocketId(message->secondParam())))
            ++shownErrors;
        if (setup)
            setup->handleSocketEvent(e);
        return EventRecorder::event(e);
    }
};

// One copy of Kiv as far as call set-up goes: its own settings, sounds, bind address, listening
// socket on port 7001, main frame and call set-up.
struct CallSetupSide {
    QTemporaryDir folder;
    CSettingsStore store{folder.filePath(QStringLiteral("settings.db"))};
    SoundRecorder player;
    CSoundEvents sounds{store, player};
    FrameWindow frame;
    EventRecorder chatWindow;   // the caller's Remote Chat Window
    EventRecorder adoptingView; // the window the answerer opens for an accepted call
    FakeHost host;
    std::unique_ptr<CSocketManager> sockets;
    SocketId listener = kNoSocket;
    std::unique_ptr<CCallSetup> setup;

    // A null `userName` leaves the name unset.
    CallSetupSide(const char* address, const KivDurations& durations,
                  const QByteArray& userName = QByteArray()) {
        for (const SoundEventEntry& entry : SoundEventTable())
            writeText(soundEventCurrentKey(entry.event), kValueDefault,
                      "/sounds/" + entry.event.toLatin1() + ".wav");
        if (!userName.isNull())
            writeText(kUserKey, kValueLocalUserName, userName);
        CNetworkSettings network;
        network.bindAddress = QHostAddress(QString::fromLatin1(address));
        network.firstProbePort = network.lastProbePort = 0; // any free port
        sockets = std::make_unique<CSocketManager>(&frame, nullptr, network);
        listener = sockets->CreateSocket(kSocketListening, CSocketManager::kKivPort);
        host.sockets = sockets.get();
        host.adoptingWindow = &adoptingView;
        setup = std::make_unique<CCallSetup>(*sockets, store, sounds, host, &frame, durations, [] {
            return QDateTime(QDate(2026, 12, 7), QTime(9, 5));
        });
        frame.setup = setup.get();
    }
    ~CallSetupSide() {
        frame.setup = nullptr;
        setup.reset();
        sockets.reset();
    }

    // Places a chat call as a Remote Chat Window does.
    SocketId call(const char* address) {
        return sockets->CreateSocket(kSocketConnection, CSocketManager::kKivPort,
                                     QString::fromLatin1(address), &frame, &chatWindow, true);
    }

    void writeText(const QString& path, const QString& value, const QByteArray& text) {
        CSettingsKey key(store);
        if (key.Open(SettingsRoot::CurrentUser, path, true))
            key.WriteText(value, text);
    }
};
