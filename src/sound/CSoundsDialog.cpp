/*
 * Keeps a working copy of each event's assigned file in `chosen`, filled from the settings when
 * the dialog is built. Selecting a row shows that event's copy in the file field. Typing, browsing
 * and None all go through `choose`, which updates the copy, the row and the buttons. Only `accept`
 * writes to the settings, and only for events whose file differs from the stored one, so Cancel
 * leaves the settings as they were.
 */
#include "sound/CSoundsDialog.h"

#include "sound/SoundEvents.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column 0 of each row carries the event's name under this role, and `currentEvent` and
// `selectEvent` look rows up by it.
constexpr int kEventRole = Qt::UserRole;

QString askWithFileDialog(QWidget* parent, const QString& current) {
    QString folder = QFileInfo(current).absolutePath();
    // With no current file, or when its folder is gone, the dialog starts in the system sounds
    // folder if it exists, otherwise in the home folder.
    if (current.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir(QStringLiteral("/usr/share/sounds")).exists()
                     ? QStringLiteral("/usr/share/sounds")
                     : QDir::homePath();
    QFileDialog dialog(parent, QStringLiteral("Choose a Sound"), folder,
                       QStringLiteral("Wave Files (*.wav);;All Files (*)"));
    dialog.setObjectName(QStringLiteral("soundFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!current.isEmpty())
        dialog.selectFile(current);
    // Cancelling, or accepting with nothing selected, gives an empty path, which `browse` treats
    // as leaving the choice as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString shownName(const QString& path) {
    // The row shows only the file name; the full path goes into the tooltip.
    return path.isEmpty() ? QStringLiteral("(None)") : QFileInfo(path).fileName();
}

} // namespace

CSoundsDialog::CSoundsDialog(CSoundEvents& soundEvents, QWidget* parent)
    : QDialog(parent), sounds(soundEvents), askForFile(askWithFileDialog) {
    setWindowTitle(QStringLiteral("Sounds"));
    auto* intro =
        new QLabel(QStringLiteral("Choose the sound Kiv plays for each event.\n"
                                  "Kiv plays WAV files; an event with no file is silent."),
                   this);

    events = new QTreeWidget(this);
    events->setObjectName(QStringLiteral("soundEvents"));
    events->setAccessibleName(QStringLiteral("Events"));
    events->setColumnCount(2);
    events->setHeaderLabels({QStringLiteral("Event"), QStringLiteral("Sound")});
    events->setRootIsDecorated(false);
    events->setUniformRowHeights(true);
    events->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Every event gets an entry in `chosen`, even an empty one, so `chosenFile` and `accept` find
    // a value for each event.
    for (const SoundEventEntry& entry : SoundEventTable()) {
        const QString path = sounds.assignedFile(entry.event);
        chosen.insert(entry.event, path);
        auto* row =
            new QTreeWidgetItem(events, {QString::fromLatin1(entry.label), shownName(path)});
        row->setData(0, kEventRole, entry.event);
        row->setToolTip(1, path);
    }

    auto* fileLabel = new QLabel(QStringLiteral("&File:"), this);
    fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(QStringLiteral("soundFile"));
    fileEdit->setAccessibleName(QStringLiteral("Sound file"));
    fileEdit->setPlaceholderText(QStringLiteral("No sound"));
    fileLabel->setBuddy(fileEdit);
    browseButton = new QPushButton(QStringLiteral("&Browse..."), this);
    playButton = new QPushButton(QStringLiteral("&Play"), this);
    noneButton = new QPushButton(QStringLiteral("&None"), this);
    noneButton->setAccessibleDescription(QStringLiteral("Takes the sound away from the event"));
    // Without auto-default, Enter in the file field reaches the dialog's OK button instead of
    // whichever of these buttons last had focus.
    for (QPushButton* button : {browseButton, playButton, noneButton})
        button->setAutoDefault(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browseButton);
    fileRow->addWidget(playButton);
    fileRow->addWidget(noneButton);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(events, 1);
    layout->addLayout(fileRow);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CSoundsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSoundsDialog::reject);
    connect(events, &QTreeWidget::currentItemChanged, this, &CSoundsDialog::showCurrent);
    // `textEdited` fires only for the user's typing, so `showCurrent` setting the text does not
    // call `choose` back.
    connect(fileEdit, &QLineEdit::textEdited, this, &CSoundsDialog::choose);
    connect(browseButton, &QPushButton::clicked, this, &CSoundsDialog::browse);
    // Play uses the choice not yet stored, so the user can hear a file before pressing OK.
    connect(playButton, &QPushButton::clicked, this,
            [this] { sounds.playFile(chosen.value(currentEvent())); });
    connect(noneButton, &QPushButton::clicked, this, [this] { choose(QString()); });

    // The connections are already made, so selecting the first row runs `showCurrent`, which fills
    // the field and enables the buttons.
    events->setCurrentItem(events->topLevelItem(0));
    resize(520, 380);
}

void CSoundsDialog::selectEvent(const QString& eventName) {
    for (int i = 0; i < events->topLevelItemCount(); ++i)
        if (events->topLevelItem(i)->data(0, kEventRole).toString() == eventName)
            events->setCurrentItem(events->topLevelItem(i));
}

QString CSoundsDialog::currentEvent() const {
    const QTreeWidgetItem* row = events->currentItem();
    return row ? row->data(0, kEventRole).toString() : QString();
}

void CSoundsDialog::showCurrent() {
    const QString path = chosen.value(currentEvent());
    fileEdit->setText(path);
    playButton->setEnabled(!path.isEmpty());
    noneButton->setEnabled(!path.isEmpty());
}

// The current event takes `path`: typed, browsed for, or empty for none.
void CSoundsDialog::choose(const QString& path) {
    QTreeWidgetItem* row = events->currentItem();
    if (!row)
        return;
    chosen.insert(currentEvent(), path);
    row->setText(1, shownName(path));
    row->setToolTip(1, path);
    // While the user types, the text already matches, and rewriting it would move the cursor to
    // the end.
    if (fileEdit->text() != path)
        fileEdit->setText(path);
    playButton->setEnabled(!path.isEmpty());
    noneButton->setEnabled(!path.isEmpty());
}

void CSoundsDialog::browse() {
    const QString path = askForFile(this, chosen.value(currentEvent()));
    // An empty answer from `askForFile` means cancelled; None is the only way to clear a sound.
    if (!path.isEmpty())
        choose(path);
}

void CSoundsDialog::accept() {
    for (const SoundEventEntry& entry : SoundEventTable()) {
        // Spaces typed around a path are dropped, so a field of only spaces counts as empty, and
        // `assignFile` then removes the event's sound. Events whose file is unchanged are not
        // written again.
        const QString path = chosen.value(entry.event).trimmed();
        if (path != sounds.assignedFile(entry.event))
            sounds.assignFile(entry.event, path);
    }
    QDialog::accept();
}
