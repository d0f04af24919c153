/*
 * Reads a plain-text editor's resolved font, its text and background colours and its tab stop into
 * one comparable value, so a test can check what a window shows with QCOMPARE. toString gives the
 * text that QtTest prints when two such values differ.
 */
#pragma once

#include <QColor>
#include <QFontInfo>
#include <QPalette>
#include <QPlainTextEdit>
#include <QString>
#include <QtTest>

// What a window shows of its style, read from its editor: the font it resolves to, the colours of
// its text and background, the tab stop distance. The colours are invalid when an active and an
// inactive window would not look the same.
struct ShownStyle {
    QString family;
    int pixelSize = 0;
    int weight = QFont::Normal;
    bool italic = false;
    QColor text;
    QColor background;
    int tabStopPixels = 0;
    bool underline = false;

    // QFontInfo reports the font the font system actually resolved, which can differ in family or
    // size from the one the widget asked for.
    static ShownStyle of(const QPlainTextEdit& editor) {
        const QFontInfo font(editor.font());
        const QPalette& palette = editor.palette();
        // Only the Text and Base roles are compared between the Active and Inactive groups; other
        // roles and the Disabled group are not checked.
        const bool groupsAgree = palette.color(QPalette::Active, QPalette::Text) ==
                                     palette.color(QPalette::Inactive, QPalette::Text) &&
                                 palette.color(QPalette::Active, QPalette::Base) ==
                                     palette.color(QPalette::Inactive, QPalette::Base);
        // The braces fill the fields in declaration order, so underline, declared last, has to
        // stay last here.
        return {font.family(),
                font.pixelSize(),
                font.weight(),
                font.italic(),
                groupsAgree ? palette.color(QPalette::Active, QPalette::Text) : QColor(),
                groupsAgree ? palette.color(QPalette::Active, QPalette::Base) : QColor(),
                qRound(editor.tabStopDistance()),
                font.underline()};
    }
    bool operator==(const ShownStyle& other) const {
        return family == other.family && pixelSize == other.pixelSize && weight == other.weight &&
               italic == other.italic && text == other.text && background == other.background &&
               tabStopPixels == other.tabStopPixels && underline == other.underline;
    }
};

inline char* toString(const ShownStyle& shown) {
    // QtTest frees the returned buffer with delete[], so the text is copied with qstrdup. The
    // four-argument arg fills %4 to %7 in one call, and the last arg then fills %8.
    return qstrdup(QStringLiteral("{%1, %2 px, weight %3%4%5, text %6, background %7, tab %8 px}")
                       .arg(shown.family)
                       .arg(shown.pixelSize)
                       .arg(shown.weight)
                       .arg(QLatin1String(shown.italic ? ", italic" : ""),
                            QLatin1String(shown.underline ? ", underlined" : ""), shown.text.name(),
                            shown.background.name())
                       .arg(shown.tabStopPixels)
                       .toLocal8Bit()
                       .constData());
}
