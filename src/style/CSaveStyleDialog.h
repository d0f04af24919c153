#pragma once

#include "style/StyleProfile.h"

#include <QDialog>
#include <QString>

class CSettingsStore;
class QCheckBox;
class QPushButton;

// "Save Fonts, Colors, and Tabs": stores one window's style into the profiles the user checks, for
// windows opened later; windows already open keep theirs. The box of the window's own profile
// starts checked. "Save" writes the Local, the Remote and the Document profile, in this order,
// as they are checked; "Cancel" writes nothing.
class CSaveStyleDialog : public QDialog {
    Q_OBJECT

public:
    static const QString kTitle; // "Save Fonts, Colors, and Tabs"

    // `sourcePart` is the profile the window was made from, `sourceStyle` what it shows now.
    CSaveStyleDialog(CSettingsStore& settings, StyleProfilePart sourcePart,
                     const StyleProfile& sourceStyle, QWidget* parent = nullptr);

    QCheckBox* checkBox(StyleProfilePart part) const;
    QPushButton* saveButton() const { return savePushButton; }
    QPushButton* cancelButton() const { return cancelPushButton; }

    void accept() override;

private:
    CSettingsStore& settings;
    const StyleProfile style;
    QCheckBox* localBox = nullptr;
    QCheckBox* remoteBox = nullptr;
    QCheckBox* documentBox = nullptr;
    QPushButton* savePushButton = nullptr;
    QPushButton* cancelPushButton = nullptr;
};
