#pragma once

class QObject;
class QValidator;

// A validator for line edits that hold Kiv's single-byte text: it accepts only characters of
// ISO-8859-1 other than the zero character, so what the user types or pastes is stored exactly.
// Text holding any other character is refused whole, as a single-byte edit cannot hold it.
QValidator* NewSingleByteTextValidator(QObject* parent);
