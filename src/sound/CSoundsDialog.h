#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>

class CSoundEvents;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Options > Sounds...: the user picks a WAV file for each of Kiv's nine events, listens to it, or
// takes it away. Linux desktops have no sound control panel that knows Kiv's events, so this is
// where the files that sound playback reads are chosen. Nothing is stored until OK.
class CSoundsDialog : public QDialog {
    Q_OBJECT

public:
    // Asks for a sound file, starting from `current`; an empty path when cancelled.
    using FileQuestion = std::function<QString(QWidget* parent, const QString& current)>;

    CSoundsDialog(CSoundEvents& sounds, QWidget* parent = nullptr);

    // Replaces the file chooser (tests answer it in place of a user).
    void setFileQuestion(FileQuestion question) { askForFile = std::move(question); }
    // The file chosen so far for an event (what OK will store).
    QString chosenFile(const QString& eventName) const { return chosen.value(eventName); }
    // Selects the event's row, as a click on it does.
    void selectEvent(const QString& eventName);

    void accept() override;

private:
    QString currentEvent() const;
    void showCurrent();
    void choose(const QString& path);
    void browse();

    CSoundEvents& sounds;
    FileQuestion askForFile;
    QHash<QString, QString> chosen;
    QTreeWidget* events = nullptr;
    QLineEdit* fileEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* playButton = nullptr;
    QPushButton* noneButton = nullptr;
};
