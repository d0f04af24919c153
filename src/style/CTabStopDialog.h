#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Set tab stops": the tab stop spacing of one window, as a whole number of characters. OK takes
// the number only when it is an integer from kMinValue to kMaxValue; otherwise a message says what
// is wanted, the focus goes back to the field with its text selected, and the dialog stays open.
class CTabStopDialog : public QDialog {
    Q_OBJECT

public:
    static const QString kTitle;        // "Set tab stops"
    static const QString kNotAnInteger; // "Please enter an integer."
    // The spacings a window shows as they are asked for: from one character to the widest a
    // window shows (CViewStyle::kMaxTabStops). Zero and below would only mean the default, and
    // larger numbers would overflow once counted in dialog units.
    static const int kMinValue;
    static const int kMaxValue;

    explicit CTabStopDialog(QWidget* parent = nullptr);

    // The number of characters: the field shows it; after OK, the number the user gave.
    int value() const { return characters; }
    void setValue(int value);

    QLabel* promptLabel() const { return prompt; }
    QLineEdit* valueEdit() const { return edit; }
    QPushButton* okButton() const { return okPushButton; }
    QPushButton* cancelButton() const { return cancelPushButton; }

    // The message for a number outside the range: "Please enter an integer between 1 and 1024."
    static QString outOfRangeMessage();

    void accept() override;

private:
    void refuse(const QString& message);

    int characters = 0;
    QLabel* prompt = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* okPushButton = nullptr;
    QPushButton* cancelPushButton = nullptr;
};
