#pragma once

#include "widgets/CMessageBox.h"

#include <QStringList>

// Answers every message box at once and keeps its text in `texts`: no box may block a test, and
// each test that expects one checks what it said. A box is answered with OK; a question that
// offers No (whether to save a window's text before it closes) with No, so that closing a window
// that received chat text closes it.
inline void AnswerBoxesWithOk(QStringList& texts) {
    CMessageBox::SetAnswerer([&texts](const CMessageBox::Request& request) {
        texts.append(request.text);
        return request.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
}
