#include "document/CDocumentPrinting.h"

#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTextDocument>

#include <memory>

CDocumentPrinting::CDocumentPrinting() : sharedPrinter(QPrinter::HighResolution) {}

void CDocumentPrinting::print(QPlainTextEdit& editor, QWidget* owner) {
    bool accepted = false;
    if (askPrint) {
        accepted = askPrint(sharedPrinter, owner);
    } else {
        QPrintDialog dialog(&sharedPrinter, owner);
        dialog.setObjectName(QStringLiteral("printDialog"));
        // A selection prints as the whole text: the choice would only mislead.
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        printText(editor, sharedPrinter);
}

void CDocumentPrinting::preview(QPlainTextEdit& editor, QWidget* owner) {
    QPrintPreviewDialog dialog(&sharedPrinter, owner);
    dialog.setObjectName(QStringLiteral("printPreviewDialog"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&editor](QPrinter* printer) { printText(editor, *printer); });
    dialog.exec();
}

void CDocumentPrinting::setup(QWidget* owner) {
    QPageSetupDialog dialog(&sharedPrinter, owner);
    dialog.setObjectName(QStringLiteral("pageSetupDialog"));
    dialog.exec();
}

// A copy of the document is laid out for the page: the window's own layout and its colours stay
// as they are. Sizes in the window are screen pixels (a font of a given pixel size, tab stops);
// on paper they keep their size as the screen shows it.
void CDocumentPrinting::printText(const QPlainTextEdit& editor, QPrinter& printer) {
    const QTextDocument* shown = editor.document();
    std::unique_ptr<QTextDocument> copy(shown->clone());
    QFont font = editor.font();
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / editor.logicalDpiY());
    copy->setDefaultFont(font);
    QTextOption option = shown->defaultTextOption();
    option.setTabStopDistance(editor.tabStopDistance() * printer.logicalDpiX() /
                              editor.logicalDpiX());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(option);
    copy->print(&printer);
}
