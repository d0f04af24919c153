#pragma once

#include <QString>

// Turns the bare line feeds of a server's answer into CR LF line breaks, chunk by chunk as the
// answer arrives, without doubling a CR LF pair that is split between two chunks. Every other
// character, a CR alone included, passes unchanged.
class CCrLfConverter {
public:
    QString ToCRLF(const QString& chunk);
    // The last chunk converted ended with CR.
    bool lastWasCR() const { return endsWithCR; }

private:
    bool endsWithCR = false;
};
