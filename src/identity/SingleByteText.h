#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Kiv's text is single-byte ISO-8859-1: byte n is the character U+00n. These convert at the
// edge between Kiv and Qt's Unicode text.

// Every character outside ISO-8859-1 becomes one '?' (one per character, also for characters
// that take two UTF-16 units), as a single-byte clipboard hands out text it cannot represent.
QByteArray ToSingleByteText(QStringView text);

// Exact: every byte is the ISO-8859-1 character of the same number.
QString FromSingleByteText(const QByteArray& text);

// True when every character converts exactly.
bool IsSingleByteText(QStringView text);
