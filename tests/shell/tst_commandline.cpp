/*
 * Checks how CCommandLine reads the arguments after the program name. Each row expects a request,
 * a file name, and, for mistakes, a part of the message. A table-driven case runs every row, and
 * two more cases check the help text and the version text. The rows fix the ranking: a mistake
 * outranks help, help outranks the version, and both outrank a file.
 */
#include "shell/CCommandLine.h"

#include <QTest>

// Lets Request serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(CCommandLine::Request)

// What `kiv ...` asks for. A wrong command line is a mistake, never a file name.
class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void request_data() {
        using Request = CCommandLine::Request;
        QTest::addColumn<QStringList>("arguments"); // after the program's name
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mistake"); // a part of the mistake's text

        QTest::newRow("nothing") << QStringList() << Request::Run << QString() << QString();
        QTest::newRow("a file") << QStringList{"notes.kiv"} << Request::Run << "notes.kiv"
                                << QString();
        QTest::newRow("a file with spaces") << QStringList{"/home/ann/my notes.kiv"} << Request::Run
                                            << "/home/ann/my notes.kiv" << QString();
        // "--" ends option parsing, so "--help" after it is taken as a file name.
        QTest::newRow("a file named like an option, after --")
            << QStringList{"--", "--help"} << Request::Run << "--help" << QString();
        QTest::newRow("--help") << QStringList{"--help"} << Request::ShowHelp << QString()
                                << QString();
        QTest::newRow("-h") << QStringList{"-h"} << Request::ShowHelp << QString() << QString();
        // Help wins even when a file is also given.
        QTest::newRow("--help with a file")
            << QStringList{"notes.kiv", "--help"} << Request::ShowHelp << QString() << QString();
        QTest::newRow("--version")
            << QStringList{"--version"} << Request::ShowVersion << QString() << QString();
        QTest::newRow("-v") << QStringList{"-v"} << Request::ShowVersion << QString() << QString();
        QTest::newRow("help before the version")
            << QStringList{"--version", "--help"} << Request::ShowHelp << QString() << QString();
        QTest::newRow("unknown long option")
            << QStringList{"--bogus"} << Request::Mistake << QString() << "Unknown option 'bogus'";
        // An unknown option makes the whole line a mistake, even when a valid file follows.
        QTest::newRow("unknown short option") << QStringList{"-x", "notes.kiv"} << Request::Mistake
                                              << QString() << "Unknown option 'x'";
        QTest::newRow("a mistake outranks help")
            << QStringList{"--help", "--bogus"} << Request::Mistake << QString() << "bogus";
        QTest::newRow("a value for an option that takes none")
            << QStringList{"--version=2"} << Request::Mistake << QString() << "version";
        // The message counts the files given, here 2.
        QTest::newRow("two files") << QStringList{"a.kiv", "b.kiv"} << Request::Mistake << QString()
                                   << "one file at a time; 2 were given";
        // Before the application object takes them out, Qt's options are mistakes too; help and
        // the version are still only found on their own.
        QTest::newRow("Qt's option before the application object")
            << QStringList{"-platform", "offscreen"} << Request::Mistake << QString()
            << "Unknown options";
    }

    void request() {
        QFETCH(QStringList, arguments);
        QFETCH(CCommandLine::Request, request);
        QFETCH(QString, file);
        QFETCH(QString, mistake);
        // The program name is prepended because CCommandLine expects the full argument list,
        // starting with the program's path.
        const CCommandLine commandLine(QStringList{"/usr/bin/kiv"} + arguments);
        QCOMPARE(commandLine.request(), request);
        QCOMPARE(commandLine.file(), file);
        if (request == CCommandLine::Request::Mistake) {
            const QString text = commandLine.mistakeText();
            // A mistake message must begin with "kiv: " and end with the hint to run --help.
            QVERIFY2(text.startsWith(QStringLiteral("kiv: ")), qPrintable(text));
            QVERIFY2(text.contains(mistake), qPrintable(text));
            QVERIFY2(text.endsWith(QStringLiteral("Try 'kiv --help' for more information.\n")),
                     qPrintable(text));
        }
    }

    void helpNamesEveryOptionAndTheFile() {
        const CCommandLine commandLine({QStringLiteral("./build/src/kiv"), QStringLiteral("-h")});
        const QString help = commandLine.helpText();
        // The usage line names "kiv" even though the program was started as ./build/src/kiv.
        QVERIFY2(help.startsWith(QStringLiteral("Usage: kiv [options] [file]\n")),
                 qPrintable(help));
        for (const char* part : {"-h, --help", "-v, --version", "\n  file ", "KIV_BIND_ADDRESS",
                                 "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "SIGTERM"})
            QVERIFY2(help.contains(QLatin1String(part)), part);
        QVERIFY(!help.contains(QStringLiteral("--help-all"))); // Qt's, which would end on the spot
    }

    void versionIsTheProjectVersion() {
        // KIV_EXPECTED_VERSION is a string macro joined to the literals at compile time.
        QCOMPARE(CCommandLine::versionText(), QStringLiteral("Kiv " KIV_EXPECTED_VERSION "\n"));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
