#pragma once

#include <QByteArray>

// Plain text to and from the system clipboard as Kiv's single-byte text.
//
// Putting text offers its bytes as ISO-8859-1 characters, up to the first zero byte (a
// single-byte clipboard text ends there). Getting text takes the clipboard's plain text up to
// its first zero character; each character outside ISO-8859-1 becomes one '?'. Line breaks pass
// through unchanged in both directions: what a reader does with a bare LF is its own business.
//
// Open and Close bracket the use as they do for a shared clipboard; Qt needs no lock, so Open
// succeeds whenever the application has a clipboard (a QGuiApplication exists).
class CClipboardText {
public:
    CClipboardText() = default;
    ~CClipboardText();
    CClipboardText(const CClipboardText&) = delete;
    CClipboardText& operator=(const CClipboardText&) = delete;

    // False when there is no clipboard or this object has it open already.
    bool Open();
    // Replaces the clipboard's contents; false unless open.
    bool PutText(const QByteArray& text);
    // Empty when not open or when the clipboard holds no plain text.
    QByteArray GetText() const;
    void Close();

    bool isOpen() const { return open; }

private:
    bool open = false;
};
