#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Kiv's command line: `kiv [options] [file]`. Without a file Kiv opens its Local Broadcast
// Window; with one it opens that file as a document. `--help` and `--version` are answered on
// the terminal; an unknown option or a second file is a mistake, never a file name.
class CCommandLine {
public:
    enum class Request { Run, ShowHelp, ShowVersion, Mistake };

    // Exit status of a command line Kiv cannot follow.
    static constexpr int kUsageError = 2;

    // `arguments` as the application object gives them: the program's name, then its
    // arguments. Before the application object exists they may still hold Qt's own options,
    // which then count as mistakes; help and the version are found all the same.
    explicit CCommandLine(const QStringList& arguments);
    CCommandLine(const CCommandLine&) = delete;
    CCommandLine& operator=(const CCommandLine&) = delete;

    // A mistake outranks help and the version, which outrank running.
    Request request() const { return asked; }
    // The file to open as a document; empty when none was given.
    QString file() const { return fileName; }

    QString helpText() const;
    static QString versionText();
    // What went wrong, and where to find out more.
    QString mistakeText() const;

    // Prints what a request other than Run asks for (help and the version on standard output,
    // a mistake on standard error) and returns the exit status: 0, or kUsageError.
    int answer() const;

private:
    QCommandLineParser parser;
    QString programName;
    Request asked = Request::Run;
    QString fileName;
    QString mistake;
};
