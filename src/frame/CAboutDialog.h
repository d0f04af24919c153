#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box of the Help menu: the program's icon, what Kiv is and its version, framed by a
// group titled "Kiv", and an OK button. Shown modally; OK, Enter or Esc closes it.
class CAboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDialog(QWidget* parent = nullptr);

    // The one-line description and the version line, as the box shows them.
    static QString descriptionText();
    static QString versionText();

private:
    QLabel* iconLabel = nullptr;
    QLabel* textLabel = nullptr;
    QPushButton* okButton = nullptr;
};
