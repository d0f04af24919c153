#pragma once

#include "RawPeer.h"
#include "SoundRecorder.h"
#include "base/KivDurations.h"
#include "base/RegisteredMessage.h"
#include "net/CHandshakeReader.h"
#include "net/CManagedSocket.h"
#include "net/CSocketManager.h"
#include "net/SocketEvents.h"
#include "net/WireFormat.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"
#include "sound/CSoundPlayer.h"
#include "sound/SoundEvents.h"
#include "transfer/CFileTransfer.h"
#include "transfer/CFileTransferHost.h"
#include "transfer/DownloadFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// The window's part, as a test wants it: the file-exists question is answered as told, or held
// until the test answers; every message box is kept.
class RecordingHost : public CFileTransferHost {
public:
    enum class Reply { Overwrite, OtherPath, Cancel, Hold };

    Reply reply = Reply::Overwrite;
    QString otherPath;
    QStringList asked;
    QStringList errors; // "caption|text"
    QList<DestinationAnswer> held;

    void askOverwrite(const QString& path, DestinationAnswer answer) override {
        asked << path;
        switch (reply) {
        case Reply::Overwrite:
            answer(path);
            break;
        case Reply::OtherPath:
            answer(otherPath);
            break;
        case Reply::Cancel:
            answer(std::nullopt);
            break;
        case Reply::Hold:
            held << std::move(answer);
            break;
        }
    }
    void showError(const QString& text, const QString& caption) override {
        errors << caption + QLatin1Char('|') + text;
    }
};

// One copy of Kiv as far as a transfer goes: its settings (sounds assigned, the download folder
// inside the test's folder), its sounds, its window and its socket manager bound to `address`.
struct TransferCopy {
    QTemporaryDir root;
    CSettingsStore store{root.filePath(QStringLiteral("settings.db"))};
    SoundRecorder player;
    CSoundEvents sounds{store, player};
    RecordingHost host;
    QObject frame;
    KivDurations durations;
    std::unique_ptr<CSocketManager> sockets;

    TransferCopy(const char* address, const KivDurations& waits) : durations(waits) {
        for (const SoundEventEntry& entry : SoundEventTable()) {
            CSettingsKey key(store);
            if (key.Open(SettingsRoot::CurrentUser, soundEventCurrentKey(entry.event), true))
                key.WriteText(kValueDefault, "/sounds/" + entry.event.toLatin1() + ".wav");
        }
        QDir(root.path()).mkpath(QStringLiteral("in"));
        DownloadFolder::store(store, downloads());
        CNetworkSettings network;
        network.bindAddress = QHostAddress(QString::fromLatin1(address));
        network.firstProbePort = network.lastProbePort = 0;
        sockets = std::make_unique<CSocketManager>(&frame, nullptr, network);
    }

    QString downloads() const { return root.filePath(QStringLiteral("in")) + QLatin1Char('/'); }

    std::unique_ptr<CFileTransfer> newTransfer() {
        return std::make_unique<CFileTransfer>(*sockets, store, sounds, host, durations);
    }
};

// The receiving copy's call set-up, as small as a test needs: it listens on port 7001, greets
// each caller with KHIAM, reads KRIAM and answers KHKIV; an accepted file call is handed to a new
// receiving transfer.
class Answerer : public QObject {
public:
    TransferCopy& copy;
    bool accept = true;
    QByteArrayList callers;
    std::vector<std::unique_ptr<CFileTransfer>> transfers;

    explicit Answerer(TransferCopy& receivingCopy) : copy(receivingCopy) {
        copy.sockets = std::make_unique<CSocketManager>(this, nullptr, network());
        copy.sockets->CreateSocket(kSocketListening, CSocketManager::kKivPort);
    }

    CFileTransfer* last() const { return transfers.empty() ? nullptr : transfers.back().get(); }

protected:
    bool event(QEvent* e) override {
        const auto* message = dynamic_cast<const CRegisteredMessage*>(e);
        if (!message)
            return QObject::event(e);
        const auto id = SocketId(message->secondParam());
        if (e->type() == ORV_SM_ACCEPTED) {
            readers[id].expect(HandshakeMessage::Type::Kriam, 4096);
            copy.sockets->QueueSend(
                id, HandshakeMessage{HandshakeMessage::Type::Khiam, 0, QByteArray("Kiv Server")}
                        .encode());
        } else if (e->type() == ORV_SM_DATAREADY && readers.contains(id)) {
            CManagedSocket* s = copy.sockets->socket(id);
            s->readAvailable(16 * 1024);
            if (readers[id].take(s->inbound()) == CHandshakeReader::Status::Complete)
                answer(id, readers.take(id).message());
            else
                copy.sockets->RearmDataReady(id);
        }
        return true;
    }

private:
    CNetworkSettings network() const {
        CNetworkSettings settings;
        settings.bindAddress = copy.sockets->bindAddress();
        settings.firstProbePort = settings.lastProbePort = 0;
        return settings;
    }

    void answer(SocketId id, const HandshakeMessage& kriam) {
        callers << kriam.name;
        const bool yes = accept && kriam.number == 3;
        copy.sockets->QueueSend(
            id, HandshakeMessage{HandshakeMessage::Type::Khkiv, yes ? 1 : 0, {}}.encode());
        if (!yes)
            return;
        transfers.push_back(copy.newTransfer());
        transfers.back()->startReceive(id);
    }

    QHash<SocketId, CHandshakeReader> readers;
};

// A sender written by hand: it introduces itself as a file call, then sends whatever a test
// gives it, without waiting for any answer.
struct HandMadeSender {
    RawPeer peer;

    explicit HandMadeSender(const char* address)
        : peer(QHostAddress(QString::fromLatin1(address)), CSocketManager::kKivPort) {}

    static QByteArray kriam() {
        return HandshakeMessage{HandshakeMessage::Type::Kriam, 3, QByteArray("Mallory")}.encode();
    }
    static QByteArray fileName(const QByteArray& name, qint32 size) {
        return QByteArray("KCFNM") + WireFormat::encodeText(name) + WireFormat::encodeInteger(size);
    }
    static QByteArray block(const QByteArray& bytes) {
        return WireFormat::encodeInteger(qint32(bytes.size())) + bytes;
    }
};
