// Options > Sounds...: choosing, playing and taking away the file of each event, and what sound
// playback then reads.

#include "SoundRecorder.h"
#include "settings/CSettingsStore.h"
#include "sound/CSoundPlayer.h"
#include "sound/CSoundsDialog.h"
#include "sound/SoundEvents.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Matches the full button text, including the "&" mnemonic marker. Returns the first match in
// findChildren order, or null when no button has that text.
QPushButton* button(QDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Each test gets a new store with first-run setup done, so every event starts entered and without
// a file.
class TestSoundsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void listsEveryEventByLabelWithItsFile();
    void okStoresWhatPlaybackReads();
    void cancelStoresNothing();
    void noneMakesTheEventSilent();
    void playPlaysTheChosenFile();

private:
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<CSettingsStore> store;
    RecordingPlayer player;
    std::unique_ptr<CSoundEvents> sounds;
};

// The folder is created before the store's database path is taken from it. Setup runs before any
// dialog is built, so every event is entered.
void TestSoundsDialog::init() {
    folder = std::make_unique<QTemporaryDir>();
    store = std::make_unique<CSettingsStore>(folder->filePath(QStringLiteral("settings.db")));
    player.played.clear();
    sounds = std::make_unique<CSoundEvents>(*store, player);
    sounds->SetUpFirstRun();
}

// Freed in reverse order of creation, so the events object goes before the store it was built on.
void TestSoundsDialog::cleanup() {
    sounds.reset();
    store.reset();
    folder.reset();
}

// Rows follow SoundEventTable order. Column 0 shows the label. Column 1 shows only the file name
// of an assigned path, or "(None)". The edit field shows the full path once the event is selected.
void TestSoundsDialog::listsEveryEventByLabelWithItsFile() {
    QVERIFY(sounds->assignFile(SoundEvent::IncomingCall, QStringLiteral("/snd/ring é.wav")));
    CSoundsDialog dialog(*sounds);
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("soundEvents"));
    QVERIFY(list);
    QCOMPARE(list->topLevelItemCount(), int(SoundEventTable().size()));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const SoundEventEntry& entry = SoundEventTable()[size_t(i)];
        QCOMPARE(list->topLevelItem(i)->text(0), QString::fromLatin1(entry.label));
        QCOMPARE(list->topLevelItem(i)->text(1), entry.event == SoundEvent::IncomingCall
                                                     ? QStringLiteral("ring é.wav")
                                                     : QStringLiteral("(None)"));
    }
    dialog.selectEvent(SoundEvent::IncomingCall);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("soundFile"))->text(),
             QStringLiteral("/snd/ring é.wav"));
}

void TestSoundsDialog::okStoresWhatPlaybackReads() {
    CSoundsDialog dialog(*sounds);
    // The file question is replaced by a callback that answers at once, so Browse opens no real
    // file dialog.
    dialog.setFileQuestion([](QWidget*, const QString&) { return QStringLiteral("/snd/ok.wav"); });
    dialog.selectEvent(SoundEvent::TransferComplete);
    QTest::mouseClick(button(dialog, QStringLiteral("&Browse...")), Qt::LeftButton);
    dialog.selectEvent(SoundEvent::StillThere);
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("soundFile"));
    // Selecting everything first makes the typed text replace what the field showed.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("/snd/typed.wav"));
    // Both choices are stored only at accept. Playback then reads back exactly what the dialog
    // wrote.
    dialog.accept();

    QCOMPARE(sounds->assignedFile(SoundEvent::TransferComplete), QStringLiteral("/snd/ok.wav"));
    QCOMPARE(sounds->assignedFile(SoundEvent::StillThere), QStringLiteral("/snd/typed.wav"));
    sounds->PlayEventSound(SoundEvent::TransferComplete);
    sounds->PlayEventSound(SoundEvent::StillThere);
    sounds->PlayEventSound(SoundEvent::IncomingFile); // never chosen: silent
    QCOMPARE(player.played,
             QStringList({QStringLiteral("/snd/ok.wav"), QStringLiteral("/snd/typed.wav")}));
}

// chosenFile shows that the dialog held the browsed file. Rejecting drops it without writing
// anything.
void TestSoundsDialog::cancelStoresNothing() {
    CSoundsDialog dialog(*sounds);
    dialog.setFileQuestion([](QWidget*, const QString&) { return QStringLiteral("/snd/x.wav"); });
    dialog.selectEvent(SoundEvent::ConnectFailed);
    QTest::mouseClick(button(dialog, QStringLiteral("&Browse...")), Qt::LeftButton);
    QCOMPARE(dialog.chosenFile(SoundEvent::ConnectFailed), QStringLiteral("/snd/x.wav"));
    dialog.reject();
    QVERIFY(sounds->assignedFile(SoundEvent::ConnectFailed).isEmpty());
}

// None clears the event's file and then disables itself, since nothing is left to clear. After
// accept the event has no file, and playing it does not call the player at all.
void TestSoundsDialog::noneMakesTheEventSilent() {
    QVERIFY(sounds->assignFile(SoundEvent::ConnectionClosed, QStringLiteral("/snd/bye.wav")));
    CSoundsDialog dialog(*sounds);
    dialog.selectEvent(SoundEvent::ConnectionClosed);
    QPushButton* none = button(dialog, QStringLiteral("&None"));
    QVERIFY(none->isEnabled());
    QTest::mouseClick(none, Qt::LeftButton);
    QVERIFY(!none->isEnabled());
    dialog.accept();
    QVERIFY(sounds->assignedFile(SoundEvent::ConnectionClosed).isEmpty());
    sounds->PlayEventSound(SoundEvent::ConnectionClosed);
    QVERIFY(player.played.isEmpty());
}

// Play stays disabled until the selected event has a file. Once one is chosen, Play sends it to
// the same player straight away, even though nothing is stored yet.
void TestSoundsDialog::playPlaysTheChosenFile() {
    CSoundsDialog dialog(*sounds);
    dialog.setFileQuestion([](QWidget*, const QString&) { return QStringLiteral("/snd/try.wav"); });
    dialog.selectEvent(SoundEvent::IncomingFile);
    QPushButton* play = button(dialog, QStringLiteral("&Play"));
    QVERIFY(!play->isEnabled()); // nothing to play yet
    QTest::mouseClick(button(dialog, QStringLiteral("&Browse...")), Qt::LeftButton);
    QTest::mouseClick(play, Qt::LeftButton);
    QCOMPARE(player.played, QStringList{QStringLiteral("/snd/try.wav")});
    QVERIFY(sounds->assignedFile(SoundEvent::IncomingFile).isEmpty()); // not stored before OK
}

QTEST_MAIN(TestSoundsDialog)
#include "tst_soundsdialog.moc"
