#pragma once

#include <QByteArray>
#include <QString>

// Decodes a server's answer as it arrives. Well-formed UTF-8 shows its characters, also when a
// character is split between two reads; any other byte stands for itself as a Latin-1
// character, so that an answer in a single-byte character set is still readable and no byte is
// ever lost.
class CAnswerDecoder {
public:
    // The text of `bytes`, with the start of a character at their end held back for the next.
    QString decode(const QByteArray& bytes);
    // The end of the answer: what was held back, as Latin-1 characters.
    QString finish();
    bool holdsBytes() const { return !heldBack.isEmpty(); }

private:
    QByteArray heldBack;
};
