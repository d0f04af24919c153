#include "style/StyleChoices.h"

#include "base/CommandIds.h"
#include "style/CFontAndColorDialog.h"
#include "style/CTabStopDialog.h"
#include "style/CViewStyle.h"

#include <QColorDialog>
#include <QPointer>

namespace {

// Runs a dialog made on the heap as a child of its window. The window may close while the dialog
// is open (Kiv ending, say); it then takes the dialog with it and nothing is chosen. Otherwise
// `take` reads the dialog's answer before it goes.
template <typename Dialog, typename Take> bool runDialog(Dialog* dialog, Take take) {
    QPointer<Dialog> guard(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!guard)
        return false;
    if (accepted)
        take(*dialog);
    delete dialog;
    return accepted;
}

// Tab stops in characters: dialog units divided by 4, rounded down.
int charactersOf(qint32 units) {
    return units >= 0 ? units / 4 : -((-qint64(units) + 3) / 4);
}

} // namespace

bool ChooseFontAndColor(QWidget* parent, CViewStyle& style) {
    auto* dialog = new CFontAndColorDialog(style.font(), style.textColor(), parent);
    return runDialog(dialog, [&style](const CFontAndColorDialog& chosen) {
        style.setFont(chosen.selectedFont());
        style.setTextColor(chosen.selectedColor());
    });
}

bool ChooseBackgroundColor(QWidget* parent, CViewStyle& style) {
    auto* dialog = new QColorDialog(style.backgroundColor(), parent);
    dialog->setObjectName(QStringLiteral("backgroundColorDialog"));
    dialog->setWindowTitle(QStringLiteral("Background Color"));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    return runDialog(dialog, [&style](const QColorDialog& chosen) {
        style.setBackgroundColor(chosen.selectedColor());
    });
}

bool ChooseTabStops(QWidget* parent, CViewStyle& style) {
    auto* dialog = new CTabStopDialog(parent);
    dialog->setValue(charactersOf(style.tabStops()));
    return runDialog(
        dialog, [&style](const CTabStopDialog& chosen) { style.setTabStops(chosen.value() * 4); });
}

StyleChoice StyleChoiceFor(int command) {
    switch (command) {
    case Command::SetFont:
        return ChooseFontAndColor;
    case Command::SetBackgroundColor:
        return ChooseBackgroundColor;
    case Command::SetTabStops:
        return ChooseTabStops;
    default:
        return nullptr;
    }
}
