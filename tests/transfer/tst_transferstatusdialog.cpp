/*
 * Checks the top-level window that shows a file transfer's progress: where its controls sit in
 * dialog units, that every text fits, the figures and window title it shows, and how its Cancel,
 * Close and Bits/Bytes buttons behave. Each test builds its own CTransferStatusDialog and either
 * reads controls back through control() or finds them by object name. The Owner helper stands in
 * for the code that runs the transfer, answering the window's signals the way that code would.
 * Tests that need a real window call show() and wait until it is exposed before clicking or
 * closing, and a few save screenshots through saveShot.
 */
#include "Shots.h"

#include "transfer/CTransferStatusDialog.h"
#include "transfer/TransferProgress.h"
#include "widgets/DialogUnits.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Control = CTransferStatusDialog::Control;

Q_DECLARE_METATYPE(Control)

namespace {

// The three inputs the cancel test replays, each fed twice: a click on Cancel, an Esc key press,
// and a close() call that plays the part of the title bar's close box.
enum class CancelWay { Button, Escape, CloseBox };

// Finds a control by its number, or by its object name for the fixed texts that have none.
QWidget* find(const CTransferStatusDialog& dialog, const QString& key) {
    // Numeric keys such as "2" or "1017" parse, so they go through control(); names such as
    // "completeGroup" fail toInt and are looked up by object name instead.
    bool isNumber = false;
    const int id = key.toInt(&isNumber);
    if (isNumber)
        return dialog.control(static_cast<Control>(id));
    // findChild also searches grandchildren, which is why the caller then checks that the parent
    // is the dialog itself.
    return dialog.findChild<QWidget*>(key);
}

// The cast assumes the id names a QLabel; callers pass only label ids.
QString text(const CTransferStatusDialog& dialog, Control id) {
    return static_cast<QLabel*>(dialog.control(id))->text();
}

// Callers pass only the ids of push buttons (Cancel, Close, BitsBytes).
QPushButton* button(const CTransferStatusDialog& dialog, Control id) {
    return static_cast<QPushButton*>(dialog.control(id));
}

// What the transfer's owner does with the window's signals: a cancel shows "Cancelled", and
// Bits/Bytes switches the unit of the progress it keeps.
struct Owner {
    // The owner keeps a reference, so it must be declared after the dialog it watches, as every
    // test does. The dialog is the context object of both connections, so they end when the dialog
    // is destroyed.
    explicit Owner(CTransferStatusDialog& dialog) : dialog(dialog) {
        QObject::connect(&dialog, &CTransferStatusDialog::cancelRequested, &dialog, [this] {
            ++cancels;
            this->dialog.setStatus(QStringLiteral("Cancelled"));
            this->dialog.addTitlePrefix(QStringLiteral("Cancelled - "));
        });
        // A unit switch goes through the kept progress and then redraws, so the window shows the
        // converted rates only because the owner calls showProgress again.
        QObject::connect(&dialog, &CTransferStatusDialog::unitSwitchRequested, &dialog, [this] {
            progress.switchUnit(now);
            this->dialog.showProgress(progress);
        });
    }
    // Stamps the counters with the fixed clock and pushes the result to the window, the same path
    // the running transfer takes.
    void update(const TransferCounters& counters) {
        progress.update(counters, now);
        dialog.showProgress(progress);
    }

    CTransferStatusDialog& dialog;
    TransferProgress progress;
    // A fixed clock, so the expected figures are exact. The tests treat a counter's last field as
    // the start, so 990 means ten seconds elapsed and 998 means two.
    qint64 now = 1000;
    // Counts cancelRequested emissions, so a test can check that repeated input cancels only once.
    int cancels = 0;
};

} // namespace

// Registers CancelWay so the data table can hold it in a column and QFETCH can read it back.
Q_DECLARE_METATYPE(CancelWay)

class TransferStatusDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isATopLevelWindowOfItsOwn();
    void controlsInTheirPlaces_data();
    void controlsInTheirPlaces();
    void textsFitTheirControls();
    void showsTheFigures();
    void buttonsOverATransfersLife();
    void cancelOnlyWhileCancelIsEnabled_data();
    void cancelOnlyWhileCancelIsEnabled();
    void titlePrefixesStayInFront();
    void bitsBytesSwitchesUnitAndCaption();
    void closeDestroysTheWindow();
    void longPathIsShortenedOnScreenOnly();
};

void TransferStatusDialogTest::isATopLevelWindowOfItsOwn() {
    CTransferStatusDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("File Transfer Status"));
    QVERIFY(!dialog.parentWidget());
    QVERIFY(dialog.isWindow());
    QVERIFY(!dialog.isModal());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // The window's size is given in dialog units of its own font, so the check holds for any font
    // the platform picks.
    const DialogUnits units(dialog.font());
    QCOMPARE(dialog.size(), units.size(187, 193));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect screen = dialog.screen()->availableGeometry();
    // A tolerance of one pixel allows for rounding when odd sizes are centred.
    QVERIFY(qAbs(dialog.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(dialog.frameGeometry().center().y() - screen.center().y()) <= 1);
}

void TransferStatusDialogTest::controlsInTheirPlaces_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightAligned");
    // The row name doubles as the key that find() resolves. Right alignment defaults to false,
    // because only the figure labels set it.
    const auto row = [](const char* control, QRect units, const char* text, bool right = false) {
        QTest::newRow(control) << QString::fromLatin1(control) << units << QString::fromLatin1(text)
                               << right;
    };
    // Each rectangle is x, y, width, height in dialog units, converted to pixels by DialogUnits
    // when the check runs.
    row("1017", {10, 10, 35, 8}, "Receiving:");
    row("1018", {45, 10, 130, 8}, "");
    row("completeGroup", {10, 25, 80, 40}, "Complete");
    row("completeBytesCaption", {15, 40, 25, 8}, "Bytes:");
    row("completeTimeCaption", {15, 50, 25, 8}, "Time:");
    row("1020", {45, 40, 40, 8}, "", true);
    row("1019", {45, 50, 40, 8}, "", true);
    row("remainingGroup", {95, 25, 80, 40}, "Remaining");
    row("remainingBytesCaption", {100, 40, 25, 8}, "Bytes:");
    row("remainingTimeCaption", {100, 50, 25, 8}, "Time:");
    row("1021", {130, 40, 40, 8}, "", true);
    row("1022", {130, 50, 40, 8}, "", true);
    row("1037", {10, 70, 165, 50}, "Transfer Rate (bits-per-second)");
    row("averageCaption", {15, 85, 30, 8}, "Average:");
    row("1024", {50, 85, 35, 8}, "", true);
    row("bestCaption", {100, 85, 30, 8}, "Best::");
    row("1025", {135, 85, 35, 8}, "", true);
    row("1036", {68, 100, 50, 14}, "Bits/Bytes");
    row("statusCaption", {10, 130, 25, 10}, "Status:");
    row("1039", {35, 130, 140, 10}, "");
    row("1023", {10, 150, 165, 14}, "");
    row("2", {35, 172, 50, 14}, "Cancel");
    row("1040", {101, 172, 50, 14}, "Close");
}

// Every control where the window's layout puts it, in dialog units of the window's font, with
// its text and its name for screen readers.
void TransferStatusDialogTest::controlsInTheirPlaces() {
    QFETCH(QString, control);
    QFETCH(QRect, units);
    QFETCH(QString, text);
    QFETCH(bool, rightAligned);

    CTransferStatusDialog dialog;
    const QWidget* widget = find(dialog, control);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), &dialog);
    const DialogUnits du(dialog.font());
    // Geometry must match exactly, so any change to the window's layout has to change this table
    // too.
    QCOMPARE(widget->geometry(), du.rect(units.x(), units.y(), units.width(), units.height()));
    QVERIFY(widget->isVisibleTo(&dialog));

    QString shown;
    // Only labels carry an alignment; group boxes give their title and buttons give their text as
    // the shown string.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        shown = label->text();
        QCOMPARE(bool(label->alignment() & Qt::AlignRight), rightAligned);
        QVERIFY(!label->wordWrap());
    } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        shown = box->title();
    } else if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
        shown = push->text();
    }
    QCOMPARE(shown, text);
    // Labels that start blank (the path, the figures, the status) must still have an accessible
    // name for screen readers.
    if (text.isEmpty())
        QVERIFY2(!widget->accessibleName().isEmpty(), "a control without a text needs a name");
}

// No fixed text, status or figure of a real transfer is cut off.
void TransferStatusDialogTest::textsFitTheirControls() {
    CTransferStatusDialog dialog;
    TransferProgress progress;
    // 2,000,000,000 bytes in 3 seconds is 16,000,000,000 bits, so the average is 5,333,333,333
    // bits per second, a figure too large for a 32-bit int and the widest one the labels must
    // hold.
    progress.update({2'147'483'647, 2'000'000'000, 147'483'647, 0}, 3);
    dialog.setDirection(CTransferStatusDialog::Direction::Receiving);
    dialog.showProgress(progress);
    QCOMPARE(text(dialog, Control::AverageRate), QStringLiteral("5333333333"));
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->text()));
    }
    const auto statusLabel = static_cast<QLabel*>(dialog.control(Control::Status));
    // The status label's left margin keeps its text from touching the "Status:" caption, so only
    // the contents rect counts as room for the text.
    QVERIFY(statusLabel->contentsMargins().left() > 0); // apart from "Status:"
    // Each status string the transfer can show must fit, measured against the contents width, not
    // the full label.
    for (const char* status :
         {"Trying to Establish Connection...", "Waiting For Acknowledgement...",
          "Authenticating...", "Receiving File...", "Couldn't Create Socket", "Connection Refused",
          "Transfer Cancelled", "Unable to Open File", "Transfer Failed"}) {
        dialog.setStatus(QString::fromLatin1(status));
        QVERIFY2(statusLabel->fontMetrics().horizontalAdvance(dialog.status()) <=
                     statusLabel->contentsRect().width(),
                 status);
    }
    for (const QPushButton* push : dialog.findChildren<QPushButton*>())
        QVERIFY2(push->fontMetrics().horizontalAdvance(push->text()) + 8 <= push->width(),
                 qPrintable(push->text()));
    const auto rates = static_cast<QGroupBox*>(dialog.control(Control::RateGroup));
    // The bytes caption is longer than the bits caption the window starts with, so the group box
    // must also fit this title.
    rates->setTitle(QStringLiteral("Transfer Rate (bytes-per-second)"));
    QVERIFY(rates->fontMetrics().horizontalAdvance(rates->title()) < rates->width());
    saveShot(&dialog, QStringLiteral("transfer-status-long-figures"));
}

void TransferStatusDialogTest::showsTheFigures() {
    CTransferStatusDialog dialog;
    dialog.setDirection(CTransferStatusDialog::Direction::Sending);
    dialog.setFilePath(QStringLiteral("/home/ann/report.txt"));
    QCOMPARE(text(dialog, Control::DirectionLabel), QStringLiteral("Sending:"));
    QCOMPARE(text(dialog, Control::FilePath), QStringLiteral("/home/ann/report.txt"));
    const auto bar = static_cast<QProgressBar*>(dialog.control(Control::ProgressBar));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);

    // The start blanks the figures and leaves the title as it is.
    TransferProgress progress;
    // A cleared progress blanks the figures but, as the next checks show, touches neither the
    // title nor the bar.
    progress.clear();
    dialog.showProgress(progress);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("File Transfer Status"));
    QCOMPARE(bar->value(), 0);

    // 420 of 1000 bytes over 10 seconds gives 42% and 3360 bits in 10 seconds, which is 336 bits
    // per second. At 42 bytes per second the remaining 580 bytes need 13.8 seconds, which the
    // window shows as 00:00:13.
    progress.update({1000, 420, 580, 100}, 110);
    dialog.showProgress(progress);
    QCOMPARE(text(dialog, Control::BytesDone), QStringLiteral("420"));
    QCOMPARE(text(dialog, Control::BytesRemaining), QStringLiteral("580"));
    QCOMPARE(text(dialog, Control::ElapsedTime), QStringLiteral("00:00:10"));
    QCOMPARE(text(dialog, Control::RemainingTime), QStringLiteral("00:00:13"));
    QCOMPARE(text(dialog, Control::AverageRate), QStringLiteral("336"));
    QCOMPARE(text(dialog, Control::BestRate), QStringLiteral("336"));
    QCOMPARE(bar->value(), 42);
    // Once progress exists, the title is the file's name and the percentage, with no directory.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("report.txt - 42%"));
    dialog.setStatus(QStringLiteral("Sending File..."));
    dialog.setRunning();
    dialog.show();
    saveShot(&dialog, QStringLiteral("transfer-status-sending"));

    // Blank again: the bar and the title keep their last figures.
    progress.clear();
    dialog.showProgress(progress);
    QVERIFY(text(dialog, Control::BytesDone).isEmpty());
    QVERIFY(text(dialog, Control::BestRate).isEmpty());
    QCOMPARE(bar->value(), 42);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("report.txt - 42%"));

    // A file that grew after it was announced: the title says so, the bar is full.
    progress.update({1000, 1500, -500, 100}, 110);
    dialog.showProgress(progress);
    QCOMPARE(bar->value(), 100);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("report.txt - 150%"));

    // The name shown is the one the file travels under.
    dialog.setFilePath(QStringLiteral("/home/ann/\u0141\u00f3d\u017a.txt"),
                       QStringLiteral("_\u00f3d_.txt"));
    dialog.showProgress(progress);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("_\u00f3d_.txt - 150%"));
}

void TransferStatusDialogTest::buttonsOverATransfersLife() {
    CTransferStatusDialog dialog;
    QPushButton* cancel = button(dialog, Control::Cancel);
    QPushButton* close = button(dialog, Control::Close);
    // Before setRunning or setFinished both buttons start enabled.
    QVERIFY(cancel->isEnabled() && close->isEnabled()); // as laid out, before a side starts
    dialog.setRunning();
    QVERIFY(cancel->isEnabled());
    QVERIFY(!close->isEnabled());
    QVERIFY(dialog.isRunning());
    // Finishing swaps the buttons: Cancel goes off and Close comes on, so exactly one of the two
    // is enabled once a side has started.
    dialog.setFinished();
    QVERIFY(!cancel->isEnabled());
    QVERIFY(close->isEnabled());
    QVERIFY(!dialog.isRunning());
}

void TransferStatusDialogTest::cancelOnlyWhileCancelIsEnabled_data() {
    QTest::addColumn<CancelWay>("way");
    QTest::addColumn<bool>("running");
    QTest::newRow("Cancel button, running") << CancelWay::Button << true;
    QTest::newRow("Esc, running") << CancelWay::Escape << true;
    QTest::newRow("close box, running") << CancelWay::CloseBox << true;
    QTest::newRow("Esc after the outcome") << CancelWay::Escape << false;
    QTest::newRow("close box after the outcome") << CancelWay::CloseBox << false;
    QTest::newRow("Cancel button after the outcome") << CancelWay::Button << false;
}

// Esc and the close box are Cancel: while the transfer runs they cancel it once; after its
// outcome they do nothing, so "Complete - " never becomes "Cancelled - Complete - ". Neither ends
// the window.
void TransferStatusDialogTest::cancelOnlyWhileCancelIsEnabled() {
    QFETCH(CancelWay, way);
    QFETCH(bool, running);

    CTransferStatusDialog dialog;
    Owner owner(dialog);
    dialog.setFilePath(QStringLiteral("/tmp/report.txt"));
    dialog.setRunning();
    dialog.setStatus(QStringLiteral("Receiving File..."));
    // 40 of 100 bytes, so a cancel while running leaves "report.txt - 40%" behind the prefix.
    owner.update({100, 40, 60, 990});
    if (!running) {
        owner.update({100, 100, 0, 990});
        dialog.setStatus(QStringLiteral("Transfer Complete"));
        dialog.addTitlePrefix(QStringLiteral("Complete - "));
        dialog.setFinished();
    }
    const QString titleBefore = dialog.windowTitle();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The spy starts after setup, so it counts only closes caused by the cancel input.
    QSignalSpy closed(&dialog, &CTransferStatusDialog::closed);

    // Each input is sent twice. In the running rows the first one cancels, which (as the checks
    // below show) disables Cancel, so the second must do nothing and the count stays at 1.
    for (int time = 0; time < 2; ++time) {
        switch (way) {
        case CancelWay::Button:
            QTest::mouseClick(button(dialog, Control::Cancel), Qt::LeftButton);
            break;
        case CancelWay::Escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case CancelWay::CloseBox:
            // A false return means the close event was refused, so the close box never ends the
            // window.
            QVERIFY(!dialog.close());
            break;
        }
    }

    QVERIFY(dialog.isVisible());
    QCOMPARE(closed.size(), 0);
    // Whether or not a cancel happened, Cancel ends up disabled and Close enabled.
    QVERIFY(!button(dialog, Control::Cancel)->isEnabled());
    QVERIFY(button(dialog, Control::Close)->isEnabled());
    if (running) {
        QCOMPARE(owner.cancels, 1);
        QCOMPARE(dialog.status(), QStringLiteral("Cancelled"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Cancelled - report.txt - 40%"));
    } else {
        QCOMPARE(owner.cancels, 0);
        QCOMPARE(dialog.status(), QStringLiteral("Transfer Complete"));
        QCOMPARE(dialog.windowTitle(), titleBefore);
        QCOMPARE(titleBefore, QStringLiteral("Complete - report.txt - 100%"));
    }
}

// An outcome's prefix stays in front of the title when Bits/Bytes later sets the percentage
// again, also when the outcome came before the file was open.
void TransferStatusDialogTest::titlePrefixesStayInFront() {
    CTransferStatusDialog receiver;
    Owner receiverOwner(receiver);
    // A failure before any file is open: the prefix sits in front of the window's fixed title.
    receiver.addTitlePrefix(QStringLiteral("Failed - "));
    QCOMPARE(receiver.windowTitle(), QStringLiteral("Failed - File Transfer Status"));
    // Bits/Bytes makes the owner show its progress, which sets a percentage title; the prefix must
    // survive, and with no file name only "0%" follows it.
    QTest::mouseClick(button(receiver, Control::BitsBytes), Qt::LeftButton);
    QCOMPARE(receiver.windowTitle(), QStringLiteral("Failed - 0%"));

    CTransferStatusDialog sender;
    Owner senderOwner(sender);
    sender.setFilePath(QStringLiteral("/srv/a.bin"));
    QTest::mouseClick(button(sender, Control::BitsBytes), Qt::LeftButton);
    QCOMPARE(sender.windowTitle(), QStringLiteral("a.bin - 0%"));
    // 8192 of 8192 bytes gives 100%, the figure the later prefixes must stay in front of.
    senderOwner.update({8192, 8192, 0, 990});
    sender.addTitlePrefix(QStringLiteral("Complete - "));
    QCOMPARE(sender.windowTitle(), QStringLiteral("Complete - a.bin - 100%"));
    // Repeated unit switches must keep the title unchanged; they must not add or drop a prefix.
    for (int press = 0; press < 3; ++press) {
        QTest::mouseClick(button(sender, Control::BitsBytes), Qt::LeftButton);
        QCOMPARE(sender.windowTitle(), QStringLiteral("Complete - a.bin - 100%"));
    }
    // A second prefix goes in front of the first one, and both stay through the next redraw.
    sender.addTitlePrefix(QStringLiteral("Cancelled - "));
    QTest::mouseClick(button(sender, Control::BitsBytes), Qt::LeftButton);
    QCOMPARE(sender.windowTitle(), QStringLiteral("Cancelled - Complete - a.bin - 100%"));
}

void TransferStatusDialogTest::bitsBytesSwitchesUnitAndCaption() {
    CTransferStatusDialog dialog;
    Owner owner(dialog);
    const auto rates = static_cast<QGroupBox*>(dialog.control(Control::RateGroup));
    QSignalSpy switches(&dialog, &CTransferStatusDialog::unitSwitchRequested);
    // 25 bytes in two seconds is 200 bits, so 100 bits per second; the next update, ten seconds
    // in, gives 20 and keeps 100 as the best.
    owner.update({1000, 25, 975, 998}); // 100 bits per second
    owner.update({1000, 25, 975, 990}); // 20 bits per second, best 100
    QCOMPARE(text(dialog, Control::BestRate), QStringLiteral("100"));

    QTest::mouseClick(button(dialog, Control::BitsBytes), Qt::LeftButton);
    QCOMPARE(switches.size(), 1);
    QCOMPARE(rates->title(), QStringLiteral("Transfer Rate (bytes-per-second)"));
    // In bytes, 100 bits becomes 12 and 20 bits becomes 2, both rounded down from 12.5 and 2.5.
    QCOMPARE(text(dialog, Control::BestRate), QStringLiteral("12"));
    QCOMPARE(text(dialog, Control::AverageRate), QStringLiteral("2"));
    dialog.show();
    saveShot(&dialog, QStringLiteral("transfer-status-bytes"));

    QTest::mouseClick(button(dialog, Control::BitsBytes), Qt::LeftButton);
    QCOMPARE(rates->title(), QStringLiteral("Transfer Rate (bits-per-second)"));
    // Switching back, the best shows 96, which is the 12 bytes times 8 rather than the earlier
    // 100, while the average is 20 again.
    QCOMPARE(text(dialog, Control::BestRate), QStringLiteral("96"));
    QCOMPARE(text(dialog, Control::AverageRate), QStringLiteral("20"));
}

void TransferStatusDialogTest::closeDestroysTheWindow() {
    // Allocated on the heap because Close is expected to delete the window; the QPointer becomes
    // null once that happens.
    QPointer<CTransferStatusDialog> dialog = new CTransferStatusDialog;
    QSignalSpy closed(dialog.data(), &CTransferStatusDialog::closed);
    dialog->setRunning();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // setRunning disabled Close, so this click must neither emit closed nor hide the window.
    QTest::mouseClick(button(*dialog, Control::Close), Qt::LeftButton); // disabled: nothing
    QCOMPARE(closed.size(), 0);
    QVERIFY(dialog->isVisible());

    dialog->setFinished();
    dialog->setStatus(QStringLiteral("Transfer Complete"));
    dialog->addTitlePrefix(QStringLiteral("Complete - "));
    saveShot(dialog, QStringLiteral("transfer-status-complete"));
    QTest::mouseClick(button(*dialog, Control::Close), Qt::LeftButton);
    QCOMPARE(closed.size(), 1);
    // QTRY_VERIFY keeps processing events until the pointer clears, so a deletion deferred to the
    // event loop also passes.
    QTRY_VERIFY(!dialog);
}

void TransferStatusDialogTest::longPathIsShortenedOnScreenOnly() {
    CTransferStatusDialog dialog;
    // 300 letters make the path far wider than the label, so the label has to shorten it.
    const QString path = QStringLiteral("/home/ann/") + QString(300, QLatin1Char('d')) +
                         QStringLiteral("/the end.txt");
    dialog.setFilePath(path);
    const auto label = static_cast<QLabel*>(dialog.control(Control::FilePath));
    // Only the text on screen is shortened; filePath() and the tooltip keep the full path.
    QCOMPARE(dialog.filePath(), path);
    QCOMPARE(label->toolTip(), path);
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    // Both ends of the path stay visible, so the shortening happens in the middle.
    QVERIFY(label->text().startsWith(QStringLiteral("/home")));
    QVERIFY(label->text().endsWith(QStringLiteral("end.txt")));
}

QTEST_MAIN(TransferStatusDialogTest)
#include "tst_transferstatusdialog.moc"
