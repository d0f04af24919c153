/*
 * Keeps an open flag that gates clipboard reads and writes. Open sets it only when a GUI
 * application with a clipboard exists, and the destructor clears it.
 */
#include "identity/CClipboardText.h"

#include "identity/SingleByteText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

CClipboardText::~CClipboardText() {
    Close();
}

// The qobject_cast refuses a plain QCoreApplication, whose clipboard call cannot be used; a second
// Open on the same object fails.
bool CClipboardText::Open() {
    if (open || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        !QGuiApplication::clipboard()) {
        return false;
    }
    open = true;
    return true;
}

bool CClipboardText::PutText(const QByteArray& text) {
    if (!open) {
        return false;
    }
    // Everything from the first zero byte on is dropped: the bytes "ab\0cd" put "ab".
    const qsizetype zero = text.indexOf('\0');
    QGuiApplication::clipboard()->setText(FromSingleByteText(zero < 0 ? text : text.left(zero)));
    return true;
}

QByteArray CClipboardText::GetText() const {
    if (!open) {
        return QByteArray();
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) {
        return QByteArray();
    }
    const QString text = data->text();
    // The same cut on characters: clipboard text "ab\0cd" reads as "ab".
    const qsizetype zero = text.indexOf(QChar(0));
    return ToSingleByteText(zero < 0 ? QStringView(text) : QStringView(text).left(zero));
}

void CClipboardText::Close() {
    open = false;
}
