#pragma once

#include <QPrinter>

#include <functional>

class QPlainTextEdit;
class QWidget;

// Print, Print Preview and Print Setup. One printer serves the whole program: what Print Setup
// chooses (paper, orientation, margins) is what Print and Print Preview use, and Print's own
// dialog keeps its choices there too. A window's text prints with its font and tab stops, in
// black on white.
class CDocumentPrinting {
public:
    // A printing dialog on the printer; true when the user accepted it.
    using PrinterQuestion = std::function<bool(QPrinter& printer, QWidget* owner)>;

    CDocumentPrinting();

    QPrinter& printer() { return sharedPrinter; }

    // Asks where and how to print (the print dialog), then prints `editor`'s text.
    void print(QPlainTextEdit& editor, QWidget* owner);
    // Shows `editor`'s text as it would print, in the print preview dialog.
    void preview(QPlainTextEdit& editor, QWidget* owner);
    // The page set-up dialog.
    void setup(QWidget* owner);

    // Replaces the print dialog (tests); an empty question restores it.
    void setPrintQuestion(PrinterQuestion question) { askPrint = std::move(question); }

    // Prints `editor`'s whole text on `printer`, paginated.
    static void printText(const QPlainTextEdit& editor, QPrinter& printer);

private:
    QPrinter sharedPrinter;
    PrinterQuestion askPrint;
};
