#include "app/CKivApp.h"
#include "frame/CMainFrame.h"
#include "settings/CSettingsStore.h"
#include "shell/CDocumentOpenServer.h"
#include "sound/CWavSoundPlayer.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiv"));
    QApplication::setOrganizationName(QStringLiteral("Kiv"));

    const QStringList arguments = QApplication::arguments().mid(1);
    const QString settingsPath = CSettingsStore::defaultDatabasePath();
    const QString serverName =
        CDocumentOpenServer::serverName(QFileInfo(settingsPath).absolutePath());
    // A document opened while Kiv runs goes to the running copy.
    if (!arguments.isEmpty() &&
        CDocumentOpenServer::handOver(serverName, QFileInfo(arguments.first()).absoluteFilePath()))
        return 0;

    CSettingsStore settings(settingsPath);
    CWavSoundPlayer player;
    CKivApp kiv(settings, player);
    if (!kiv.InitInstance(arguments))
        return 1;
    CDocumentOpenServer documents(serverName, [&kiv](const QString& path) {
        if (kiv.OpenDocumentFile(path)) {
            kiv.mainFrame()->showNormal();
            kiv.mainFrame()->activateWindow();
        }
    });
    const int result = QApplication::exec();
    kiv.ExitInstance();
    return result;
}
