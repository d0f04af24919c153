
/*
 * Checks ForgetAllSettings against a store in a temporary folder. The list of paths it forgets
 * must equal kForgotten, in order. After it runs, exactly the keys at or below those paths are
 * gone, while the look-alike neighbours in kKept and the parents of the forgotten keys keep both
 * their keys and their values. allKeys walks the store through CSettingsKey enumeration to take
 * the before and after snapshots that are compared.
 */
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/ForgetAllSettings.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const SettingsRoot kRoot = SettingsRoot::CurrentUser;

// Compared as a whole, order included, with ForgetAllSettingsPaths.
const QStringList kForgotten = {
    QStringLiteral("AppEvents\\EventLabels\\ConnectFailed"),
    QStringLiteral("AppEvents\\EventLabels\\ConnectSuccess"),
    QStringLiteral("AppEvents\\EventLabels\\ConnectionClosed"),
    QStringLiteral("AppEvents\\EventLabels\\ConnectionRefused"),
    QStringLiteral("AppEvents\\EventLabels\\IncomingCall"),
    QStringLiteral("AppEvents\\EventLabels\\IncomingFile"),
    QStringLiteral("AppEvents\\EventLabels\\TransferComplete"),
    QStringLiteral("AppEvents\\EventLabels\\TransferFailed"),
    QStringLiteral("AppEvents\\EventLabels\\StillThere"),
    QStringLiteral("AppEvents\\Schemes\\Apps\\Kiv"),
    QStringLiteral("Software\\ORV\\Kiv"),
};

// Neighbours that belong to other programs or to the parents of Kiv's keys.
const QStringList kKept = {
    QStringLiteral("Software\\ORV\\Other"),
    QStringLiteral("Software\\ORV\\Kivi"),
    QStringLiteral("Software\\Other\\Kiv"),
    QStringLiteral("AppEvents\\EventLabels\\OtherEvent"),
    QStringLiteral("AppEvents\\EventLabels\\ConnectSuccessor"),
    QStringLiteral("AppEvents\\Schemes\\Apps\\Other\\ConnectSuccess"),
};

// Stores the path itself as the key's unnamed value, so later reads can tell each key's own value
// apart.
void createWithValue(CSettingsStore& store, const QString& path) {
    CSettingsKey key(store);
    QVERIFY(key.Open(kRoot, path, true));
    QVERIFY(key.WriteText(QString(), path.toLatin1()));
}

// Every key below `path`, depth first, as "path\name" strings; walks the public interface.
QStringList allKeys(CSettingsStore& store, const QString& path = QString()) {
    // Names are collected in an inner scope so that the key is closed before the recursion opens
    // its children.
    QStringList names;
    QStringList found;
    {
        CSettingsKey key(store);
        if (!key.Open(kRoot, path, false)) {
            return found;
        }
        QString name;
        // Enumeration stops at the first index for which EnumerateSubkey fails.
        for (int index = 0; key.EnumerateSubkey(index, name); ++index) {
            names << name;
        }
    }
    for (const QString& name : names) {
        const QString child = path.isEmpty() ? name : path + QLatin1Char('\\') + name;
        // Each child is listed before its own descendants, giving a depth-first order.
        found << child << allKeys(store, child);
    }
    return found;
}

} // namespace

class TestForgetAllSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at locations for tests instead of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void pathsInOrder();
    void deletesExactlyKivsKeys_data();
    void deletesExactlyKivsKeys();
};

void TestForgetAllSettings::pathsInOrder() {
    QCOMPARE(ForgetAllSettingsPaths(), kForgotten);
}

void TestForgetAllSettings::deletesExactlyKivsKeys_data() {
    QTest::addColumn<QStringList>("present");
    QTest::newRow("all present") << kForgotten;
    // Absent keys fail to delete; the ones after them go all the same.
    QTest::newRow("only the last") << QStringList({kForgotten.last()});
    QStringList everyOther;
    // With 11 paths this takes indices 1, 3, 5, 7 and 9.
    for (int i = 1; i < kForgotten.size(); i += 2) {
        everyOther << kForgotten.at(i);
    }
    QTest::newRow("every other") << everyOther;
}

void TestForgetAllSettings::deletesExactlyKivsKeys() {
    QFETCH(QStringList, present);
    QTemporaryDir folder;
    CSettingsStore store(folder.filePath(QStringLiteral("settings.db")));
    for (const QString& path : present) {
        createWithValue(store, path);
        // Adds a key two levels below each present path, so deletion must reach more than one
        // level down.
        createWithValue(store, path + QStringLiteral("\\Below\\.current"));
    }
    for (const QString& path : kKept) {
        createWithValue(store, path);
    }
    // The snapshot also holds the parent keys created along the way, which must survive.
    const QStringList before = allKeys(store);

    ForgetAllSettings(store);

    QStringList expected;
    for (const QString& path : before) {
        // A path is gone when it equals a forgotten path or lies below one, ignoring case;
        // matching on the backslash keeps "ConnectSuccessor" apart from "ConnectSuccess".
        const bool forgotten = std::any_of(kForgotten.begin(), kForgotten.end(), [&](auto& gone) {
            return path.compare(gone, Qt::CaseInsensitive) == 0 ||
                   path.startsWith(gone + QLatin1Char('\\'), Qt::CaseInsensitive);
        });
        if (!forgotten) {
            expected << path;
        }
    }
    // Both lists come from the same walk order, so they can be compared directly.
    QCOMPARE(allKeys(store), expected);
    // The parents of Kiv's keys stay, and so do other programs' values.
    QVERIFY(expected.contains(QStringLiteral("Software\\ORV")));
    QVERIFY(expected.contains(QStringLiteral("AppEvents\\Schemes\\Apps")));
    for (const QString& path : kKept) {
        CSettingsKey key(store);
        // Each neighbour must still open and still hold the value written for it.
        QVERIFY(key.Open(kRoot, path, false));
        QCOMPARE(key.ReadText(QString()), path.toLatin1());
    }
}

QTEST_GUILESS_MAIN(TestForgetAllSettings)

#include "tst_forgetallsettings.moc"
