#pragma once

#include "lookup/CAnswerDecoder.h"
#include "lookup/CCrLfConverter.h"
#include "lookup/CEditorLineBreaks.h"
#include "lookup/LookupLimits.h"
#include "lookup/WhoisServer.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What a lookup window makes of the bytes its servers send: the text it shows (decoded, every
// line ending CR LF, in the editor's form with one separator per line break), the bound on
// what it holds, and the whois server that an answer refers to.
class CLookupAnswer {
public:
    explicit CLookupAnswer(qint64 maxBytes = Lookup::kMaxAnswerBytes);

    // Bytes from the server, in the order they came: the text they add to the window. Bytes past
    // the bound are dropped and the answer is cut from then on.
    QString take(const QByteArray& bytes);
    // The server closed the connection: the text still waiting.
    QString finish();
    // The answer went past the bound and was cut there.
    bool cut() const { return isCut; }
    qint64 bytesTaken() const { return taken; }

    // The first server that a "refer:" or "whois:" line of the present server's answer names.
    const std::optional<WhoisServer>& referral() const { return referredTo; }
    // The window goes on to ask `server`: the text that introduces its answer. Call after
    // finish().
    QString startNextServer(const WhoisServer& server);

private:
    void scanForReferral(const QString& text);
    QString showText(const QString& text);

    CAnswerDecoder decoder;
    CCrLfConverter lineEnds;
    CEditorLineBreaks editorBreaks;
    // The present line of the answer, for the referral scan; a very long one is no referral.
    QString partialLine;
    bool lineTooLong = false;
    std::optional<WhoisServer> referredTo;
    // The editor text shown so far ends with a line break (or is empty).
    bool atLineStart = true;
    qint64 taken = 0;
    const qint64 limit;
    bool isCut = false;
};
