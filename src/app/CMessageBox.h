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

// Shows the box modally and returns the button chosen.
QMessageBox::StandardButton Show(const Request& request);

// Replaces the real boxes (tests); an empty answerer restores them.
void SetAnswerer(Answerer answerer);

} // namespace CMessageBox
