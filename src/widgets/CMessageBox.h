#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box of the program goes through here, with its exact text, caption, buttons and
// icon. Tests install an answerer so that no box ever blocks them.
namespace CMessageBox {

struct Request {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

using Answerer = std::function<QMessageBox::StandardButton(const Request&)>;
using Done = std::function<void(QMessageBox::StandardButton)>;

// Shows the box modally and returns the button chosen.
QMessageBox::StandardButton Show(const Request& request);

// Shows the box without waiting for it and without blocking any other window; `done` learns the
// button chosen once it closes. Returns the box, or none when an answerer took the question.
QMessageBox* Open(const Request& request, Done done = {});

// Replaces the real boxes (tests); an empty answerer restores them.
void SetAnswerer(Answerer answerer);

} // namespace CMessageBox
