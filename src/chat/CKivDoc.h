#pragma once

#include "document/TextFileCodec.h"

#include <QObject>
#include <QString>

class CKivView;
class CViewHost;

// The document behind one child window: its title, which the child frame shows, the file it was
// read from or saved to, and that file's format. The text itself lives in the window's view;
// whether it changed since it was read or saved is the view's text document's modified flag.
class CKivDoc : public QObject {
    Q_OBJECT

public:
    CKivDoc(CKivView& view, CViewHost& host);

    QString title() const { return documentTitle; }
    void setTitle(const QString& title);
    // The file of this window's text; empty until it was opened from or saved to one.
    QString path() const { return filePath; }
    // How a Document window's text is written to its file.
    const TextFileFormat& format() const { return fileFormat; }

    bool isModified() const;
    void setModified(bool modified);

    // Shows the text of `bytes`, read from the file at `path`, unmodified and named after the
    // file.
    void OnOpenDocument(const QString& path, const QByteArray& bytes);
    // Shows `text` (a new window's, Snapshot's), to be written in `format`.
    void setText(const QString& text, const TextFileFormat& format);

    // Save: to the window's file, or as Save As does when it has none. True once saved.
    bool OnFileSave();
    // Save As: asks for a file and saves there. True once saved.
    bool OnFileSaveAs();
    // Before the window closes: asks whether to save a modified text. True when the window may
    // close (saved, or the user chose not to save); false when it stays (Cancel, or the save
    // failed or was cancelled).
    bool SaveModified();

Q_SIGNALS:
    void titleChanged(const QString& title);

private:
    bool saveTo(const QString& path);
    std::optional<QByteArray> fileBytes();
    QString suggestedPath() const;

    CKivView& view;
    CViewHost& host;
    QString documentTitle;
    QString filePath;
    TextFileFormat fileFormat;
};
