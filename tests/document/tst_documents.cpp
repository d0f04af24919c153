// Document windows in a whole copy of Kiv: files opened and saved byte for byte, edits saved in
// the file's own encoding and line ends, Save As through the real file dialog, the save question
// however a window closes, Snapshot, Word Wrap and printing.

#include "../identity/TypeText.h"
#include "FakeViewHost.h"
#include "KivCopy.h"
#include "base/CommandIds.h"
#include "chat/CKivView.h"
#include "document/CDocumentPrinting.h"
#include "frame/CMainFrame.h"
#include "widgets/CMessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray bytes(const char* text, qsizetype size = -1) {
    return size < 0 ? QByteArray(text) : QByteArray(text, size);
}

// While it lives, no file of this process may grow past `bytes` (root included): a write beyond
// fails with EFBIG instead of ending the process with SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        set = ::getrlimit(RLIMIT_FSIZE, &old) == 0;
        rlimit limited = old;
        limited.rlim_cur = bytes;
        set = set && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        if (set)
            ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return set; }

private:
    rlimit old{};
    bool set = false;
    void (*oldHandler)(int) = SIG_DFL;
};

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Answers every message box with `answer` and keeps what each said.
struct Questions {
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;

    Questions() {
        CMessageBox::SetAnswerer([this](const CMessageBox::Request& request) {
            asked << request.text;
            return request.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
        });
    }
    ~Questions() { CMessageBox::SetAnswerer({}); }
};

// Does `act` once the next modal dialog of type T shows, from the event loop that shows it.
template <typename T> void whenDialogShows(QObject* context, std::function<void(T*)> act) {
    auto* watcher = new QTimer(context);
    QObject::connect(watcher, &QTimer::timeout, watcher, [watcher, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            watcher->stop();
            watcher->deleteLater();
            act(dialog);
        }
    });
    watcher->start(0);
}

QMdiSubWindow* frameOf(CKivView* view) {
    return qobject_cast<QMdiSubWindow*>(view->parentWidget());
}

} // namespace

class DocumentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        kiv = std::make_unique<KivCopy>("127.0.0.202");
        QVERIFY(kiv->app->InitInstance({}));
        kiv->app->setOpenFileQuestion([] { return QString(); });
    }
    void cleanup() {
        Questions discard; // whatever a test left modified goes unsaved
        kiv.reset();
    }

    // A file opened and saved without an edit is written back byte for byte, whatever its line
    // ends, encoding and odd characters; Save writes even an unmodified document.
    void openAndSaveKeepsEveryByte_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("CR LF") << bytes("first\r\nsecond\r\n");
        QTest::newRow("LF") << bytes("first\nsecond\n");
        QTest::newRow("mixed") << bytes("a\r\nb\nc\rd\r\n\n\r");
        QTest::newRow("bare CR") << bytes("first\rsecond\r");
        QTest::newRow("Latin-1") << bytes("caf\xe9 \xa0 na\xefve\n");
        QTest::newRow("UTF-8") << bytes("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n");
        QTest::newRow("UTF-8 with a mark") << bytes("\xef\xbb\xbfmarked\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("NULs") << bytes("a\0b\0\0\nc", 7);
        QTest::newRow("line and paragraph separators") << bytes("a\xe2\x80\xa8"
                                                                "b\xe2\x80\xa9"
                                                                "c\n");
        QTest::newRow("mark inside, object character") << bytes("x\xef\xbb\xbfy\xef\xbf\xbcz");
        QTest::newRow("control pictures of its own") << bytes("\xe2\x90\x8d\xe2\x90\x8a\n");
        QTest::newRow("no line end at the end") << bytes("one\ntwo");
    }
    void openAndSaveKeepsEveryByte() {
        QFETCH(QByteArray, file);
        const QString path = kiv->folder.filePath(QStringLiteral("file.txt"));
        QVERIFY(writeFile(path, file));
        CKivView* view = kiv->app->OpenDocumentFile(path);
        QVERIFY(view);
        QVERIFY(!view->kivDocument().isModified());
        QVERIFY(QFile::remove(path));
        Questions questions;
        view->OnCommand(Command::FileSave);
        QCOMPARE(contentsOf(path), file);
        QCOMPARE(questions.asked, QStringList());
    }

    // The same through a real editor for thousands of byte strings: nothing Qt's editor does
    // with what it is given (line breaks, NUL, U+2028, U+FEFF...) loses a byte.
    void theEditorKeepsEveryByteString() {
        FakeViewHost host;
        CKivView view(host, CViewSetup{});
        QRandomGenerator random(1213);
        static const QList<QByteArray> pieces{"\r",
                                              "\n",
                                              "\r\n",
                                              QByteArray(1, '\0'),
                                              "a",
                                              "\t",
                                              "\xe9",
                                              "\xa0",
                                              "\xc3\xa9",
                                              "\xe2\x80\xa8",
                                              "\xe2\x80\xa9",
                                              "\xef\xbb\xbf",
                                              "\xef\xbf\xbc",
                                              "\xe2\x90\x8d",
                                              "\xef\xb7\x90",
                                              "\xf0\x9f\x98\x80",
                                              "\xc2\x85"};
        for (int i = 0; i < 3000; ++i) {
            QByteArray file;
            for (int n = int(random.bounded(16)); n > 0; --n)
                file += random.bounded(6) == 0 ? QByteArray(1, char(random.bounded(256)))
                                               : pieces[random.bounded(int(pieces.size()))];
            view.kivDocument().OnOpenDocument(QString(), file);
            const DecodedText shown = view.windowText();
            if (TextFileCodec::encode(shown.text, shown.format) != file)
                QFAIL(qPrintable(QStringLiteral("not kept: ") +
                                 QString::fromLatin1(file.toHex(' '))));
        }
    }

    // What the user types is written in the file's encoding, a typed line break as the file's
    // line end; the stray line ends already there stay as they were.
    void editsKeepEncodingAndLineEnds_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("typed"); // at the end, '\n' as the Return key
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("Latin-1, CR LF") << bytes("caf\xe9\r\n") << QStringLiteral("\u00fcber\n")
                                        << bytes("caf\xe9\r\n\xfc"
                                                 "ber\r\n");
        QTest::newRow("UTF-8 with a mark, CR")
            << bytes("\xef\xbb\xbfx\r") << QStringLiteral("\u20ac\n")
            << bytes("\xef\xbb\xbfx\r\xe2\x82\xac\r");
        QTest::newRow("LF with a stray CR LF")
            << bytes("a\r\nb\nc\n") << QStringLiteral("d\n") << bytes("a\r\nb\nc\nd\n");
    }
    void editsKeepEncodingAndLineEnds() {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        const QString path = kiv->folder.filePath(QStringLiteral("edited.txt"));
        QVERIFY(writeFile(path, file));
        CKivView* view = kiv->app->OpenDocumentFile(path);
        QVERIFY(view);
        view->moveCursor(QTextCursor::End);
        const QStringList lines = typed.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            TypeText(view, lines[i]);
            if (i + 1 < lines.size())
                QTest::keyClick(view, Qt::Key_Return);
        }
        QVERIFY(view->kivDocument().isModified());
        view->OnCommand(Command::FileSave);
        QCOMPARE(contentsOf(path), saved);
        QVERIFY(!view->kivDocument().isModified());
    }

    // A Latin-1 file cannot hold every character typed into it: the user may save it as UTF-8.
    void latin1FileOffersUtf8ForNewCharacters() {
        const QString path = kiv->folder.filePath(QStringLiteral("prices.txt"));
        QVERIFY(writeFile(path, bytes("\xa3 1\n")));
        CKivView* view = kiv->app->OpenDocumentFile(path);
        QVERIFY(view);
        view->moveCursor(QTextCursor::End);
        TypeText(view, QStringLiteral("\u20ac 2"));
        Questions questions;
        questions.answer = QMessageBox::No;
        view->OnCommand(Command::FileSave);
        QCOMPARE(questions.asked, QStringList{QStringLiteral(
                                      "prices.txt contains characters that Latin-1 cannot hold.\n"
                                      "Save it as UTF-8 instead?")});
        QCOMPARE(contentsOf(path), bytes("\xa3 1\n")); // not saved
        QVERIFY(view->kivDocument().isModified());
        questions.answer = QMessageBox::Yes;
        view->OnCommand(Command::FileSave);
        QCOMPARE(contentsOf(path), bytes("\xc2\xa3 1\n\xe2\x82\xac 2"));
        QCOMPARE(view->kivDocument().format().encoding, TextEncoding::Utf8);
    }

    // Save As in the real file dialog (Qt's own, the same on every desktop): the document takes
    // the file's name, joins the recent files, and Save writes there from then on.
    void saveAsThroughTheFileDialog() {
        CKivView* view = kiv->app->NewDocument();
        QCOMPARE(view->title(), QStringLiteral("Kiv1"));
        TypeText(view, QStringLiteral("hello"));
        QTest::keyClick(view, Qt::Key_Return);
        TypeText(view, QStringLiteral("w\u00f6rld"));
        const QString path = kiv->folder.filePath(QStringLiteral("saved.txt"));
        QString suggested;
        bool nonNative = false;
        whenDialogShows<QFileDialog>(this, [&](QFileDialog* dialog) {
            nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            suggested = name ? name->text() : QString();
            if (name) {
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            } else {
                dialog->reject();
            }
        });
        view->OnCommand(Command::FileSaveAs);
        QVERIFY(nonNative);
        QCOMPARE(suggested, QStringLiteral("Kiv1"));
        QCOMPARE(contentsOf(path), bytes("hello\nw\xc3\xb6rld")); // a new document: UTF-8, LF
        QCOMPARE(view->title(), QStringLiteral("saved.txt"));
        QCOMPARE(frameOf(view)->windowTitle(), QStringLiteral("saved.txt"));
        QVERIFY(!view->kivDocument().isModified());
        kiv->app->mainFrame()->updateCommandStates();
        QAction* recent = kiv->app->mainFrame()->action(Command::RecentFile1);
        QVERIFY(recent && recent->text().contains(QStringLiteral("saved.txt")));

        TypeText(view, QStringLiteral("!"));
        kiv->app->setSaveFileQuestion([](const QString&) {
            qWarning("Save asked for a file again");
            return QString();
        });
        view->OnCommand(Command::FileSave);
        QCOMPARE(contentsOf(path), bytes("hello\nw\xc3\xb6rld!"));
    }

    // A save that cannot be written says so; the document stays modified, with its name.
    void failedSaveSaysSo() {
        const QString path = kiv->folder.filePath(QStringLiteral("kept.txt"));
        QVERIFY(writeFile(path, "kept\n"));
        CKivView* view = kiv->app->OpenDocumentFile(path);
        QVERIFY(view);
        TypeText(view, QStringLiteral("more "));
        const QString folder = kiv->folder.filePath(QStringLiteral("a folder"));
        QVERIFY(QDir().mkpath(folder));
        kiv->app->setSaveFileQuestion([folder](const QString&) { return folder; });
        Questions questions;
        view->OnCommand(Command::FileSaveAs);
        QCOMPARE(questions.asked, QStringList{QStringLiteral("Failed to save document.")});
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(view->kivDocument().isModified());
        QCOMPARE(view->title(), QStringLiteral("kept.txt"));
        QCOMPARE(view->kivDocument().path(), path);
    }

    // A failed save leaves the file that was there as it was: the new text is written beside it
    // and takes its place only once whole.
    void failedSaveKeepsTheOldFile() {
        const QString path = kiv->folder.filePath(QStringLiteral("old.txt"));
        QVERIFY(writeFile(path, "old\n"));
        CKivView* view = kiv->app->OpenDocumentFile(path);
        QVERIFY(view);
        TypeText(view, QStringLiteral("new "));
        // No file may grow past 4 bytes while Kiv saves, not even as root: the new text cannot
        // be written beside the old one.
        Questions questions;
        {
            const FileSizeLimit limit(4);
            QVERIFY(limit.isSet());
            view->OnCommand(Command::FileSave);
        }
        QVERIFY2(questions.asked == QStringList{QStringLiteral("Failed to save document.")},
                 qPrintable(questions.asked.join(QStringLiteral(" | "))));
        QCOMPARE(contentsOf(path), bytes("old\n"));
        QVERIFY(view->kivDocument().isModified());
        // Once files may grow again, the same Save writes the new text.
        view->OnCommand(Command::FileSave);
        QCOMPARE(contentsOf(path), bytes("new old\n"));
        QVERIFY(!view->kivDocument().isModified());
    }

    // Closing a modified window asks; Yes saves (and a save that does not happen keeps the
    // window), No discards, Cancel keeps the window.
    void closingAsksToSave_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("saveAsChoosesAFile");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes") << QMessageBox::Yes << true << true << true;
        QTest::newRow("yes, Save As cancelled") << QMessageBox::Yes << false << false << false;
        QTest::newRow("no") << QMessageBox::No << true << true << false;
        QTest::newRow("cancel") << QMessageBox::Cancel << true << false << false;
    }
    void closingAsksToSave() {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, saveAsChoosesAFile);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        const QString path = kiv->folder.filePath(QStringLiteral("closing.txt"));
        kiv->app->setSaveFileQuestion(
            [&](const QString&) { return saveAsChoosesAFile ? path : QString(); });
        QPointer<CKivView> view = kiv->app->NewDocument();
        TypeText(view, QStringLiteral("unsaved"));
        const int windows = kiv->app->windowCount();
        Questions questions;
        questions.answer = answer;
        QCOMPARE(frameOf(view)->close(), closes);
        QCOMPARE(questions.asked, QStringList{QStringLiteral("Save changes to Kiv1?")});
        QCOMPARE(QFile::exists(path), saved);
        if (saved)
            QCOMPARE(contentsOf(path), bytes("unsaved"));
        QTRY_COMPARE(view.isNull(), closes);
        QCOMPARE(kiv->app->windowCount(), closes ? windows - 1 : windows);
    }

    // An unmodified window closes without a question.
    void unmodifiedWindowClosesWithoutAQuestion() {
        QPointer<CKivView> view = kiv->app->NewDocument();
        TypeText(view, QStringLiteral("x"));
        QTest::keyClick(view, Qt::Key_Backspace);
        view->kivDocument().setModified(false);
        Questions questions;
        QVERIFY(frameOf(view)->close());
        QCOMPARE(questions.asked, QStringList());
    }

    // Cancel at one window's question stops Exit and the Close All commands: every window stays
    // (the unmodified ones too), and no later window asks. No closes them all.
    void cancelStopsClosingTheRest_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("Exit") << int(Command::AppExit);
        QTest::newRow("Close All Document Windows") << int(Command::CloseAllDocumentWindows);
        QTest::newRow("Close All Windows") << int(Command::CloseAllWindows);
    }
    void cancelStopsClosingTheRest() {
        QFETCH(int, command);
        CKivView* first = kiv->app->NewDocument();
        TypeText(first, QStringLiteral("one"));
        CKivView* second = kiv->app->NewDocument();
        TypeText(second, QStringLiteral("two"));
        CMainFrame* frame = kiv->app->mainFrame();
        QSignalSpy ended(frame, &CMainFrame::frameClosed);
        Questions questions;
        questions.answer = QMessageBox::Cancel;
        kiv->app->OnCommand(command);
        QCOMPARE(questions.asked, QStringList{QStringLiteral("Save changes to Kiv1?")});
        QCOMPARE(ended.count(), 0);
        QVERIFY(frame->isVisible());
        QCOMPARE(kiv->app->windowCount(), 3);

        questions.asked.clear();
        questions.answer = QMessageBox::No;
        kiv->app->OnCommand(command);
        QCOMPARE(questions.asked, (QStringList{QStringLiteral("Save changes to Kiv1?"),
                                               QStringLiteral("Save changes to Kiv2?")}));
        QTRY_COMPARE(kiv->app->windowCount(), command == Command::CloseAllDocumentWindows ? 1 : 0);
        QCOMPARE(ended.count(), command == Command::AppExit ? 1 : 0);
    }

    // Kiv ended by a signal (what follows endWithoutQuestions) asks nothing, modified or not.
    void endingWithoutQuestionsAsksNothing() {
        CKivView* view = kiv->app->NewDocument();
        TypeText(view, QStringLiteral("left behind"));
        Questions questions;
        kiv->app->ExitInstance();
        QCOMPARE(kiv->app->mainFrame(), nullptr);
        QCOMPARE(questions.asked, QStringList());
    }

    // Snapshot of an empty window gives an empty, unmodified document that closes without a
    // question; of a chat window, its single-byte text in a modified document that saves as
    // UTF-8 with the chat text's CR LF line breaks.
    void snapshotCopiesTheWindowsText() {
        CKivView* local = kiv->app->localView();
        QVERIFY(local);
        local->OnCommand(Command::Snapshot);
        QPointer<CKivView> empty = kiv->app->lastCreatedView();
        QVERIFY(empty && empty != local);
        QCOMPARE(empty->kind(), WindowKind::Document);
        QCOMPARE(empty->title(), QStringLiteral("Kiv1"));
        QCOMPARE(empty->toPlainText(), QString());
        QVERIFY(!empty->kivDocument().isModified());
        {
            Questions questions;
            QVERIFY(frameOf(empty)->close());
            QCOMPARE(questions.asked, QStringList());
        }

        local->setFocus();
        TypeText(local, QStringLiteral("caf\u00e9"));
        QTest::keyClick(local, Qt::Key_Return);
        TypeText(local, QStringLiteral("tab\there"));
        QVERIFY(local->kivDocument().isModified()); // typed text marks a chat window too
        local->OnCommand(Command::Snapshot);
        CKivView* copy = kiv->app->lastCreatedView();
        QCOMPARE(copy->title(), QStringLiteral("Kiv2"));
        QCOMPARE(copy->toPlainText(), QStringLiteral("caf\u00e9\ntab\there"));
        QVERIFY(copy->kivDocument().isModified());
        QCOMPARE(copy->kivDocument().format().lineEnd, LineEnd::CrLf);
        const QString path = kiv->folder.filePath(QStringLiteral("snapshot.txt"));
        kiv->app->setSaveFileQuestion([path](const QString&) { return path; });
        copy->OnCommand(Command::FileSave);
        QCOMPARE(contentsOf(path), bytes("caf\xc3\xa9\r\ntab\there"));
        // The Local Broadcast Window itself saves its exact single-byte text.
        const QString chatPath = kiv->folder.filePath(QStringLiteral("chat.txt"));
        kiv->app->setSaveFileQuestion([chatPath](const QString&) { return chatPath; });
        local->OnCommand(Command::FileSaveAs);
        QCOMPARE(contentsOf(chatPath), bytes("caf\xe9\r\ntab\there"));
        QVERIFY(local->title().startsWith(QStringLiteral("Local Broadcast Window")));

        // A copy of a document is written as the document's own file is.
        const QByteArray file("caf\xe9\r\nbare\rend");
        const QString original = kiv->folder.filePath(QStringLiteral("latin1.txt"));
        QVERIFY(writeFile(original, file));
        CKivView* document = kiv->app->OpenDocumentFile(original);
        QVERIFY(document);
        document->OnCommand(Command::Snapshot);
        CKivView* documentCopy = kiv->app->lastCreatedView();
        QCOMPARE(documentCopy->title(), QStringLiteral("Kiv3"));
        const QString copyPath = kiv->folder.filePath(QStringLiteral("copy.txt"));
        kiv->app->setSaveFileQuestion([copyPath](const QString&) { return copyPath; });
        documentCopy->OnCommand(Command::FileSave);
        QCOMPARE(contentsOf(copyPath), file);
    }

    // A lookup window's answer saves as UTF-8 with CR LF line breaks, and so does its Snapshot.
    void lookupWindowsSaveUtf8WithCrLf() {
        FakeViewHost host;
        CViewSetup whois;
        whois.kind = WindowKind::Whois;
        CKivView view(host, whois);
        QTextCursor(view.document()).insertText(QStringLiteral("Domain: b\u00fccher.example\nOK"));
        QVERIFY(view.kivDocument().isModified()); // text put in by Kiv marks the window too
        const DecodedText text = view.windowText();
        QCOMPARE(TextFileCodec::encode(text.text, text.format), bytes("Domain: b\xc3\xbc"
                                                                      "cher.example\r\nOK"));
        view.OnCommand(Command::Snapshot);
        QCOMPARE(host.documents.size(), size_t(1));
        const DecodedText copy = host.documents.front()->windowText();
        QCOMPARE(TextFileCodec::encode(copy.text, copy.format),
                 TextFileCodec::encode(text.text, text.format));
    }

    // Word Wrap twice leaves the text, the selection, the font, the colours and the tab stops as
    // they were; the command is checked while lines wrap, and only a document has it.
    void wordWrapTwice() {
        FakeViewHost host;
        CKivView view(host, CViewSetup{});
        view.resize(200, 120);
        view.setPlainText(QString(300, QLatin1Char('w')) + QStringLiteral("\n\tend"));
        QFont font(QStringLiteral("Monospace"));
        font.setPixelSize(17);
        view.setFont(font);
        view.setTabStopDistance(55);
        const QPalette palette = view.palette();
        QTextCursor selection = view.textCursor();
        selection.setPosition(250);
        selection.setPosition(10, QTextCursor::KeepAnchor);
        view.setTextCursor(selection);
        QVERIFY(!view.commandState(Command::WordWrap).checked);

        view.OnCommand(Command::WordWrap);
        QCOMPARE(view.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(view.commandState(Command::WordWrap).checked);
        QVERIFY(view.document()->blockCount() == 2 && view.document()->lineCount() > 2);
        view.OnCommand(Command::WordWrap);
        QCOMPARE(view.lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(!view.commandState(Command::WordWrap).checked);
        QCOMPARE(view.document()->lineCount(), 2);

        QCOMPARE(view.toPlainText(), QString(300, QLatin1Char('w')) + QStringLiteral("\n\tend"));
        QCOMPARE(view.textCursor().anchor(), 250);
        QCOMPARE(view.textCursor().position(), 10);
        QCOMPARE(view.font(), font);
        QCOMPARE(view.tabStopDistance(), 55.0);
        QCOMPARE(view.palette(), palette);
        QVERIFY(!view.kivDocument().isModified());

        CViewSetup finger;
        finger.kind = WindowKind::Finger;
        CKivView lookup(host, finger);
        QVERIFY(!lookup.commandState(Command::WordWrap).enabled);
        lookup.OnCommand(Command::WordWrap);
        QCOMPARE(lookup.lineWrapMode(), QPlainTextEdit::WidgetWidth); // always wraps
    }

    // Print, through Qt's print dialog, to a PDF file: the text reads back from the file, every
    // line of it, the tab kept as space.
    void printToPdf() {
        const QString pdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdfToText.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString path = kiv->folder.filePath(QStringLiteral("printed.txt"));
        QVERIFY(writeFile(path, "First line of the document\r\n\tIndented second line\r\n"));
        CKivView* view = kiv->app->OpenDocumentFile(path);
        QVERIFY(view);
        QApplication::setActiveWindow(kiv->app->mainFrame());
        view->setFocus();
        QTRY_COMPARE(kiv->app->activeView(), view);
        const QString pdf = kiv->folder.filePath(QStringLiteral("printed.pdf"));
        QPrinter& printer = kiv->app->printing().printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        bool asked = false;
        whenDialogShows<QPrintDialog>(this, [&asked](QPrintDialog* dialog) {
            asked = true;
            dialog->accept();
        });
        kiv->app->OnCommand(Command::Print);
        QVERIFY(asked);
        QVERIFY(QFileInfo(pdf).size() > 0);
        QProcess reader;
        reader.start(pdfToText, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(30000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("First line of the document")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\n\\s+Indented second line"))),
                 qPrintable(text));
    }

    // Print Preview lays the text out on the pages it would print on.
    void printPreviewShowsThePages() {
        CKivView* view = kiv->app->NewDocument();
        QString text;
        for (int line = 1; line <= 200; ++line)
            text += QStringLiteral("line %1\n").arg(line);
        view->setPlainText(text);
        QApplication::setActiveWindow(kiv->app->mainFrame());
        view->setFocus();
        QTRY_COMPARE(kiv->app->activeView(), view);
        int pages = 0;
        whenDialogShows<QPrintPreviewDialog>(this, [&pages](QPrintPreviewDialog* dialog) {
            if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
                pages = preview->pageCount();
            dialog->reject();
        });
        kiv->app->OnCommand(Command::PrintPreview);
        QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
    }

private:
    std::unique_ptr<KivCopy> kiv;
};

QTEST_MAIN(DocumentsTest)
#include "tst_documents.moc"
