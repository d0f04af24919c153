/*
 * Builds one shared pattern once; it accepts any run of U+0001 to U+00FF, including empty text.
 */
#include "identity/SingleByteTextValidator.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

QValidator* NewSingleByteTextValidator(QObject* parent) {
    static const QRegularExpression singleByteText(QStringLiteral("[\\x{01}-\\x{FF}]*"));
    return new QRegularExpressionValidator(singleByteText, parent);
}
