/*
 * Sends every box through one answerer kept for the whole process; while it is set, it answers
 * instead of a real modal box being shown.
 */
#include "app/CMessageBox.h"

namespace CMessageBox {

namespace {
Answerer& installedAnswerer() {
    // Built empty on first use and shared by Show and SetAnswerer.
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

void SetAnswerer(Answerer answerer) {
    installedAnswerer() = std::move(answerer);
}

} // namespace CMessageBox
