#pragma once

#include "chat/CKivView.h"
#include "chat/CViewHost.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

// Stands in for the application around views built on their own: it keeps the views made, the
// Local Broadcast Window, the socket manager a test gives it and the sounds asked for; the
// answering machine is off. A test overrides what it wants to watch.
class FakeViewHost : public CViewHost {
public:
    CSocketManager* sockets = nullptr;
    CKivView* local = nullptr;
    QList<CKivView*> views;
    QStringList sounds;

    void viewCreated(CKivView* view) override {
        views.append(view);
        if (view->kind() == WindowKind::Local)
            local = view;
    }
    void viewDestroyed(CKivView* view) override {
        views.removeAll(view);
        if (local == view)
            local = nullptr;
    }
    void viewActivated(CKivView*) override {}
    CSocketManager* socketManager() const override { return sockets; }
    void PlayEventSound(const QString& name) override { sounds.append(name); }
    void RequestArrange(bool) override {}
    void reportSocketError(const QString&, int, SocketId) override {}
    bool localAddressKnown() const override { return false; }
    QString localAddressText() const override { return QString(); }
    CKivView* localView() const override { return local; }
    bool answeringMachineOn() const override { return false; }
    bool answeringMachineBusy() const override { return false; }
    QByteArray answerHeader() const override { return {}; }
    CKivView* answeringView() const override { return nullptr; }
    void setAnsweringView(CKivView*) override {}
    void answeringFinished() override {}
    std::chrono::milliseconds answeringMachineDuration() const override { return {}; }
    QByteArray answeringMachineUserName() const override { return {}; }
    void sendFileTo(const QString& peerAddress) override { fileRecipients << peerAddress; }
    // A Document window of its own, kept in `documents` and deleted with the host.
    CKivView* newDocumentWindow() override {
        CViewSetup setup;
        setup.kind = WindowKind::Document;
        documents.emplace_back(std::make_unique<CKivView>(*this, setup));
        return documents.back().get();
    }
    QString askSaveAsPath(const QString&) override { return saveAsPath; }
    void documentSaved(const QString& path) override { savedPaths << path; }

    QStringList fileRecipients;
    // What Save As answers, and the paths saved to.
    QString saveAsPath;
    QStringList savedPaths;
    std::vector<std::unique_ptr<CKivView>> documents;
};
