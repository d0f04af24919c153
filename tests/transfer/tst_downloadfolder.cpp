/*
 * Checks how DownloadFolder normalises a folder entry, what it stores, and which folder current()
 * resolves to. HOME and the XDG variables point into a temporary folder, so the user's real
 * download folder is never touched. initTestCase sets them once before any test runs, and each
 * test opens its own settings database inside that folder.
 */
#include "settings/CSettingsStore.h"
#include "transfer/DownloadFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The download folder: how an entry is stored and which folder received files go to.
class DownloadFolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The environment below would point at nothing without a valid temporary folder.
    void initTestCase() {
        QVERIFY(home.isValid());
        // On Linux QStandardPaths derives the download location from HOME. XDG_DOWNLOAD_DIR is
        // cleared and XDG_CONFIG_HOME is redirected, so neither the environment nor a user-dirs
        // file elsewhere can override it.
        qputenv("HOME", home.path().toLocal8Bit());
        qunsetenv("XDG_DOWNLOAD_DIR");
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    }

    void normalisedEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("storedAs");
        // One trailing slash is added when it is missing, several collapse to exactly one, and "/"
        // stays as it is.
        QTest::newRow("no slash") << "/home/ann/Incoming"
                                  << "/home/ann/Incoming/";
        QTest::newRow("one slash") << "/home/ann/Incoming/"
                                   << "/home/ann/Incoming/";
        QTest::newRow("several slashes") << "/home/ann/Incoming///"
                                         << "/home/ann/Incoming/";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("relative") << "Incoming"
                                  << "Incoming/";
        // Empty and all-blank entries both normalise to the empty string, which stands for the
        // default folder.
        QTest::newRow("empty means the default") << ""
                                                 << "";
        QTest::newRow("blanks mean the default") << "   "
                                                 << "";
    }
    void normalisedEntry() {
        QFETCH(QString, entry);
        QFETCH(QString, storedAs);
        QCOMPARE(DownloadFolder::normalisedEntry(entry), storedAs);
    }

    void absentOrEmptyMeansTheUsersDownloadFolderCreatedWhenMissing() {
        CSettingsStore settings(home.filePath(QStringLiteral("a.db")));
        QVERIFY(!DownloadFolder::stored(settings));
        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // The folder is removed first, so the isDir check proves that current() created it.
        QDir(downloads).removeRecursively();
        QCOMPARE(DownloadFolder::current(settings), downloads + QLatin1Char('/'));
        QVERIFY(QFileInfo(downloads).isDir());

        // An empty entry that was stored reads back as a present empty string rather than as
        // absent, and it still resolves to the default folder.
        QVERIFY(DownloadFolder::store(settings, QString()));
        QCOMPARE(DownloadFolder::stored(settings), std::optional<QString>(QString()));
        QCOMPARE(DownloadFolder::current(settings), downloads + QLatin1Char('/'));
    }

    void aStoredPathIsUsedAsItIsAndSurvivesARestart() {
        const QString path = home.filePath(QStringLiteral("café//"));
        {
            CSettingsStore settings(home.filePath(QStringLiteral("b.db")));
            QVERIFY(DownloadFolder::store(settings, path));
        }
        CSettingsStore settings(home.filePath(QStringLiteral("b.db")));
        const QString expected = home.filePath(QStringLiteral("café/"));
        QCOMPARE(DownloadFolder::stored(settings), std::optional<QString>(expected));
        QCOMPARE(DownloadFolder::current(settings), expected);
    }

private:
    QTemporaryDir home;
};

QTEST_GUILESS_MAIN(DownloadFolderTest)
#include "tst_downloadfolder.moc"
