/*
 * Parses Kiv's arguments once, in the constructor, into one request and an optional file name. It
 * also renders the help, version and mistake texts for answer to print. The constructor settles
 * the request in order: a parse error or more than one positional argument is a mistake, then
 * --help, then --version. Only a plain run records the file. answer writes the matching text to
 * standard output or standard error and returns the exit status.
 */
#include "shell/CCommandLine.h"

#include "base/KivVersion.h"

#include <QFileInfo>

#include <cstdio>

namespace {

const QString kHelpOption = QStringLiteral("help");
const QString kVersionOption = QStringLiteral("version");

} // namespace

// An empty list falls back to "kiv". Otherwise only the last path component is kept, so
// "/usr/bin/kiv" gives "kiv".
CCommandLine::CCommandLine(const QStringList& arguments)
    : programName(arguments.isEmpty() ? QStringLiteral("kiv")
                                      : QFileInfo(arguments.first()).fileName()) {
    parser.setApplicationDescription(
        QStringLiteral("Kiv: peer-to-peer chat, keystroke by keystroke, with a small "
                       "multi-document text editor."));
    // Qt's own help option would add --help-all, which can only be answered by ending the
    // process on the spot; these two are answered like everything else.
    parser.addOption(QCommandLineOption({QStringLiteral("h"), kHelpOption},
                                        QStringLiteral("Displays this help and ends.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), kVersionOption},
                                        QStringLiteral("Displays Kiv's version and ends.")));
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("A text file to open as a document. While a copy of Kiv runs with the "
                       "same settings folder, the file opens there, in a new window. A name "
                       "that begins with '-' follows '--'."),
        QStringLiteral("[file]"));

    // Both checks fill `mistake`, and a non-empty mistake decides the request below. So "--help
    // --bogus" is a mistake, not help. When no file is named, value(0) leaves the file name empty.
    if (!parser.parse(arguments)) {
        mistake = parser.errorText();
    } else if (parser.positionalArguments().size() > 1) {
        mistake = QStringLiteral("Kiv opens one file at a time; %1 were given.")
                      .arg(parser.positionalArguments().size());
    }
    if (!mistake.isEmpty())
        asked = Request::Mistake;
    else if (parser.isSet(kHelpOption))
        asked = Request::ShowHelp;
    else if (parser.isSet(kVersionOption))
        asked = Request::ShowVersion;
    else
        fileName = parser.positionalArguments().value(0);
}

QString CCommandLine::helpText() const {
    // Qt's usage line names the program only once an application object exists; ours is the
    // same before and after.
    const QString options = parser.helpText().section(QLatin1Char('\n'), 1);
    // `options` begins at the parser's second line: section from index 1 drops the parser's own
    // usage line, which this usage line replaces.
    return QStringLiteral("Usage: %1 [options] [file]\n").arg(programName) + options +
           QStringLiteral("\nEnvironment:\n"
                          "  KIV_BIND_ADDRESS  An IPv4 address of this computer: Kiv listens, and "
                          "places\n"
                          "                    its calls, on that address only.\n"
                          "  XDG_CONFIG_HOME   Holds Kiv's settings, in kiv/settings.db.\n"
                          "  XDG_RUNTIME_DIR   Holds the socket through which later files reach "
                          "the\n"
                          "                    running copy (the temporary folder when unset).\n"
                          "\nSIGTERM, SIGINT and SIGHUP end Kiv as its Exit command does, "
                          "without questions.\n");
}

QString CCommandLine::versionText() {
    return QStringLiteral("Kiv " KIV_VERSION_TEXT "\n");
}

QString CCommandLine::mistakeText() const {
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
        .arg(programName, mistake);
}

int CCommandLine::answer() const {
    switch (asked) {
    case Request::ShowHelp:
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case Request::ShowVersion:
        std::fputs(versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case Request::Mistake:
        std::fputs(mistakeText().toLocal8Bit().constData(), stderr);
        // kUsageError is 2, so an unknown option or a second file ends with status 2.
        return kUsageError;
    case Request::Run:
        break;
    }
    // Request::Run breaks out of the switch, prints nothing and gives status 0.
    return 0;
}
