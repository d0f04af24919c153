/*
 * Routes every message box either to one installed answerer or to a real QMessageBox. Show()
 * blocks in exec() and returns the button. Open() shows a non-modal box that deletes itself on
 * close and reports the button through its callback. Both consult the function-local static
 * answerer first, and SetAnswerer() replaces it.
 */
#include "widgets/CMessageBox.h"

namespace CMessageBox {

namespace {
Answerer& installedAnswerer() {
    static Answerer answerer;
    return answerer;
}
} // namespace

QMessageBox::StandardButton Show(const Request& request) {
    if (installedAnswerer())
        return installedAnswerer()(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, request.owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox* Open(const Request& request, Done done) {
    if (installedAnswerer()) {
        const QMessageBox::StandardButton button = installedAnswerer()(request);
        if (done)
            done(button);
        // With an answerer no box exists, so callers get nullptr even though `done` has already
        // run.
        return nullptr;
    }
    auto* box = new QMessageBox(request.icon, request.caption, request.text, request.buttons,
                                request.owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The box is the connection's context object, so the lambda runs only while the box exists.
    QObject::connect(box, &QMessageBox::finished, box, [box, done](int) {
        if (done)
            done(box->standardButton(box->clickedButton()));
    });
    box->show();
    return box;
}

void SetAnswerer(Answerer answerer) {
    installedAnswerer() = std::move(answerer);
}

} // namespace CMessageBox
