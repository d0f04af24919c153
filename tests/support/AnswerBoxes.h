#pragma once

#include "widgets/CMessageBox.h"

#include <QStringList>

// Answers every message box with OK at once and keeps its text in `texts`: no box may block a
// test, and each test that expects one checks what it said.
inline void AnswerBoxesWithOk(QStringList& texts) {
    CMessageBox::SetAnswerer([&texts](const CMessageBox::Request& request) {
        texts.append(request.text);
        return QMessageBox::Ok;
    });
}
