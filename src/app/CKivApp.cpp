#include "app/CKivApp.h"

#include "app/SoundEvents.h"
#include "net/SocketEvents.h"
#include "settings/CSettingsKey.h"
#include "settings/SettingsPaths.h"

#include <QMessageBox>
#include <QtDebug>

namespace {

bool askRetryInMessageBox() {
    return QMessageBox(QMessageBox::Critical, QStringLiteral("Kiv Socket Error"),
                       QStringLiteral("Unable to create a listening socket.\n"
                                      "Kiv cannot continue without one."),
                       QMessageBox::Retry | QMessageBox::Cancel)
               .exec() == QMessageBox::Retry;
}

void warnNoCallsInMessageBox() {
    QMessageBox(QMessageBox::Critical, QStringLiteral("Kiv Socket Error"),
                QStringLiteral("Unable to create a listening socket.\n"
                               "Kiv cannot answer any incoming calls without one."),
                QMessageBox::Ok)
        .exec();
}

} // namespace

CKivApp::CKivApp(CSettingsStore& store, CSoundPlayer& player,
                 const CNetworkSettings& networkSettings)
    : settings(store), sounds(std::make_unique<CSoundEvents>(store, player)),
      network(networkSettings), askRetryListening(askRetryInMessageBox),
      warnNoCalls(warnNoCallsInMessageBox) {}

CKivApp::~CKivApp() {
    ExitInstance();
}

bool CKivApp::InitInstance(const QStringList& arguments) {
    const bool startedWithFile = !arguments.isEmpty();
    loadWindowAndToolSettings();
    sounds->SetUpFirstRun();
    sockets = std::make_unique<CSocketManager>(this, this, network);
    if (!openListeningSocket(startedWithFile))
        return false;
    if (!startedWithFile)
        sockets->FindLocalAddress();
    return true;
}

int CKivApp::ExitInstance() {
    sockets.reset();
    listener = kNoSocket;
    return 0;
}

void CKivApp::PlayEventSound(const QString& eventName) {
    sounds->PlayEventSound(eventName);
}

void CKivApp::loadWindowAndToolSettings() {
    CSettingsKey key(settings);
    if (key.Open(SettingsRoot::CurrentUser, kWindowKey, false)) {
        autoTile = key.ReadNumber(kValueAutoTile, 1) != 0;
        tileHorizontal = key.ReadNumber(kValueTileHorizontal, 1) != 0;
        key.Close();
    } else {
        autoTile = tileHorizontal = true;
    }
    answeringMachineOn = false;
    if (key.Open(SettingsRoot::CurrentUser, kToolsKey, false)) {
        answeringMachineOn = key.ReadNumber(kValueAnsweringMachine, 0) != 0;
        key.Close();
    }
}

// Kiv started without a file exists to take calls: without the listening socket it asks whether
// to try again or end. Started with a file, it only warns and goes on as an editor.
bool CKivApp::openListeningSocket(bool startedWithFile) {
    for (;;) {
        listener = sockets->CreateSocket(kSocketListening, CSocketManager::kKivPort);
        if (listener != kNoSocket)
            return true;
        if (startedWithFile) {
            warnNoCalls();
            return true;
        }
        if (!askRetryListening())
            return false;
    }
}

bool CKivApp::event(QEvent* e) {
    if (e->type() == ORV_SM_GETLOCALINFO) {
        localAddressText = sockets ? sockets->localAddress() : QString();
        localAddressKnown = !localAddressText.isEmpty();
        if (sockets)
            sockets->setLocalAddressKnown(localAddressKnown);
        qInfo().noquote() << "Kiv is listening on port" << CSocketManager::kKivPort
                          << "at local address" << localAddressText;
        return true;
    }
    return QObject::event(e);
}
