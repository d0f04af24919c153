/*
 * Checks that CRecentFileList keeps the four newest paths with the most recent first, stores them
 * in an INI profile under the "Recent File List" group so that a new list on the same file reads
 * them back, and shortens paths for display to at most 30 characters. The display cases show how
 * much of a path survives at each length.
 */
#include "settings/CRecentFileList.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The four most recent documents, kept in their own INI profile.
class RecentFileListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepsFourNewestFirstAndSurvivesARestart() {
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("kiv.ini"));
        {
            CRecentFileList list(ini);
            for (const char* name : {"/a/1.kiv", "/a/2.kiv", "/a/3.kiv", "/a/4.kiv", "/a/5.kiv"})
                list.add(QString::fromLatin1(name));
            list.add(QStringLiteral("/a/3.kiv")); // opened again: first, and only once
            // After five adds the list holds 5, 4, 3, 2, because 1 was pushed out. Adding 3 again
            // moves it to the front instead of adding a second copy, which gives 3, 5, 4, 2.
            QCOMPARE(list.files(), (QStringList{"/a/3.kiv", "/a/5.kiv", "/a/4.kiv", "/a/2.kiv"}));
        }
        QSettings profile(ini, QSettings::IniFormat);
        QCOMPARE(profile.value(QStringLiteral("Recent File List/File1")).toString(),
                 QStringLiteral("/a/3.kiv"));
        // A new list built on the same file reads back all four entries.
        QCOMPARE(CRecentFileList(ini).files().size(), 4);
    }

    void displayName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short enough") << "/home/ann/notes.kiv"
                                      << "/home/ann/notes.kiv";
        // Folders give way to "..." while the root side and the name stay, so 36 characters become
        // 28.
        QTest::newRow("folders left out") << "/home/ann/very/long/folder/notes.kiv"
                                          << "/home/ann/very/.../notes.kiv";
        QTest::newRow("only the root and the name fit")
            << "/a-very-long-folder-name/another-one/report-2026.txt"
            << "/.../report-2026.txt";
        // The name alone is 27 characters, so "..." brings it to exactly 30, and the folders are
        // dropped completely.
        QTest::newRow("even the name is too long") << "/x/an-extremely-long-file-name-indeed.txt"
                                                   << "an-extremely-long-file-name...";
    }
    void displayName() {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(CRecentFileList::displayName(path), shown);
        QVERIFY(CRecentFileList::displayName(path).size() <= 30);
    }
};

QTEST_GUILESS_MAIN(RecentFileListTest)
#include "tst_recentfilelist.moc"
