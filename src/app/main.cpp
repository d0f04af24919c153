#include "app/CKivApp.h"
#include "app/CWavSoundPlayer.h"
#include "settings/CSettingsStore.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiv"));
    QApplication::setOrganizationName(QStringLiteral("Kiv"));

    CSettingsStore settings(CSettingsStore::defaultDatabasePath());
    CWavSoundPlayer player;
    CKivApp kiv(settings, player);
    if (!kiv.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    const int result = QApplication::exec();
    kiv.ExitInstance();
    return result;
}
