#pragma once

#include <QString>

// Turns CR LF text, as it arrives in chunks, into the text of an editor that keeps one separator
// per line break. CR LF is one line break; so is a run of CRs before a LF (servers that write
// CR CR LF mean one line break), and so is a CR on its own, which old systems end lines with.
// A CR at the end of a chunk waits for the next one to tell which it is.
class CEditorLineBreaks {
public:
    QString convert(const QString& chunk);
    // The end of the text: CRs still waiting are line breaks of their own.
    QString finish();

private:
    int waitingCRs = 0;
};
