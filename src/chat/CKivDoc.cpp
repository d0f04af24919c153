#include "chat/CKivDoc.h"

#include "chat/CKivView.h"
#include "chat/CViewHost.h"
#include "widgets/CMessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

CKivDoc::CKivDoc(CKivView& kivView, CViewHost& viewHost) : view(kivView), host(viewHost) {}

void CKivDoc::setTitle(const QString& title) {
    if (title == documentTitle)
        return;
    documentTitle = title;
    Q_EMIT titleChanged(title);
}

bool CKivDoc::isModified() const {
    return view.document()->isModified();
}

void CKivDoc::setModified(bool modified) {
    view.document()->setModified(modified);
}

void CKivDoc::OnOpenDocument(const QString& path, const QByteArray& bytes) {
    const DecodedText decoded = TextFileCodec::decode(bytes);
    setText(decoded.text, decoded.format);
    setModified(false);
    filePath = path;
    setTitle(QFileInfo(path).fileName());
}

void CKivDoc::setText(const QString& text, const TextFileFormat& format) {
    fileFormat = format;
    view.setPlainText(text);
}

bool CKivDoc::OnFileSave() {
    if (filePath.isEmpty())
        return OnFileSaveAs();
    return saveTo(filePath);
}

bool CKivDoc::OnFileSaveAs() {
    const QString path = host.askSaveAsPath(suggestedPath());
    if (path.isEmpty() || !saveTo(path))
        return false;
    filePath = path;
    // Chat and lookup windows keep their own titles: they tell the state of their connection.
    if (view.kind() == WindowKind::Document)
        setTitle(QFileInfo(path).fileName());
    host.documentSaved(path);
    return true;
}

bool CKivDoc::SaveModified() {
    if (!isModified())
        return true;
    const QMessageBox::StandardButton answer = CMessageBox::Show(
        {&view, QStringLiteral("Save changes to %1?").arg(documentTitle), QStringLiteral("Kiv"),
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Warning});
    if (answer == QMessageBox::Yes)
        return OnFileSave();
    // Anything but a clear No keeps the text: Cancel, or a question that ended unanswered.
    return answer == QMessageBox::No;
}

// The window's text in its file's format. A Latin-1 file cannot hold every character the user
// may have typed; such a text is offered to be saved as UTF-8 instead, which keeps every one.
std::optional<QByteArray> CKivDoc::fileBytes() {
    const DecodedText text = view.windowText();
    if (std::optional<QByteArray> bytes = TextFileCodec::encode(text.text, text.format))
        return bytes;
    const QMessageBox::StandardButton answer = CMessageBox::Show(
        {&view,
         QStringLiteral("%1 contains characters that Latin-1 cannot hold.\n"
                        "Save it as UTF-8 instead?")
             .arg(documentTitle),
         QStringLiteral("Kiv"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning});
    if (answer != QMessageBox::Yes)
        return std::nullopt;
    TextFileFormat utf8 = text.format;
    utf8.encoding = TextEncoding::Utf8;
    utf8.byteOrderMark = false;
    if (view.kind() == WindowKind::Document)
        fileFormat = utf8;
    return TextFileCodec::encode(text.text, utf8);
}

// The file is written beside the old one and replaces it only once whole, so that a failed save
// leaves the old file as it was. Unbuffered, so that a write cut short (a full disk) is seen
// here: a buffered write reports every byte taken, and its flush may write only part of them
// without saying so.
bool CKivDoc::saveTo(const QString& path) {
    const std::optional<QByteArray> bytes = fileBytes();
    if (!bytes)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(*bytes) != bytes->size() || !file.commit()) {
        CMessageBox::Show({&view, QStringLiteral("Failed to save document."), QStringLiteral("Kiv"),
                           QMessageBox::Ok, QMessageBox::Warning});
        return false;
    }
    setModified(false);
    return true;
}

// The window's file, or its title as a file name in the current folder. A title may hold
// characters that a file name cannot.
QString CKivDoc::suggestedPath() const {
    if (!filePath.isEmpty())
        return filePath;
    QString name = documentTitle;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (view.kind() != WindowKind::Document)
        name += QLatin1String(".txt");
    return QDir::current().filePath(name);
}
