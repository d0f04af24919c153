/*
 * Tests CSplashDialog on its own: its default and set lifetimes, which input closes it and is used
 * up, and which input leaves it open. It also checks how it reacts to activation changes reported
 * by a main frame, its frameless centred placement, and that what it shows matches
 * KivIcons::splashPicture pixel for pixel. FakeMainFrame plays the main frame, counting its
 * activation changes and passing each one to the splash for as long as its QPointer still holds
 * one. Most tests open the splash through showSplash with an hour's lifetime, so only the event
 * under test can close it. cleanup deletes every top-level widget between tests.
 */
#include "frame/CSplashDialog.h"

#include "base/KivDurations.h"
#include "res/KivIcons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace std::chrono_literals;

// Registers QEvent::Type so that the data functions can use it as a column type.
Q_DECLARE_METATYPE(QEvent::Type)

namespace {

// Stands in for the main frame: tells the splash about each activation change, as the real one
// does, for as long as the splash exists.
class FakeMainFrame : public QWidget {
public:
    // The QPointer goes null when the splash is deleted, so forwarding stops on its own after the
    // splash has gone.
    QPointer<CSplashDialog> splash;
    // Counts every ActivationChange, whether or not a splash is held; tests use it to prove the
    // frame heard a change.
    int activationChanges = 0;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ActivationChange) {
            ++activationChanges;
            if (splash)
                splash->mainFrameActivationChanged();
        }
        // The base handler still runs for every event, activation changes included.
        QWidget::changeEvent(event);
    }
};

// Long enough never to run out during a test.
constexpr auto kLongTime = std::chrono::hours(1);

} // namespace

class TestSplashDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void staysFiveSecondsByDefault();
    void closesWhenItsTimeRunsOut();
    void closesOnInputAndUsesItUp_data();
    void closesOnInputAndUsesItUp();
    void staysOpenOnOtherInput_data();
    void staysOpenOnOtherInput();
    void closesOnARealClickAndKey_data();
    void closesOnARealClickAndKey();
    void ownActivationDoesNotCloseIt();
    void mainFrameActivationClosesIt();
    void isFramelessCentredAndShowsItsPicture();
    void pictureDrawnAheadIsTheSplashPicture();
};

void TestSplashDialog::cleanup() {
    // Deletes every top-level widget, including any splash that is still open, so none carries
    // into the next test.
    for (QWidget* widget : QApplication::topLevelWidgets())
        delete widget;
}

void TestSplashDialog::staysFiveSecondsByDefault() {
    CSplashDialog splash(KivDurations{}.splash);
    // A default KivDurations gives a 5000 ms splash.
    QCOMPARE(splash.duration(), std::chrono::milliseconds(5000));
}

void TestSplashDialog::closesWhenItsTimeRunsOut() {
    const auto duration = 200ms;
    QElapsedTimer clock;
    clock.start();
    QPointer<CSplashDialog> splash = CSplashDialog::showSplash(duration);
    QVERIFY(splash->isVisible());
    QCOMPARE(splash->duration(), duration);
    // Spying on destroyed shows the splash deletes itself rather than only hiding.
    QSignalSpy destroyed(splash.data(), &QObject::destroyed);

    // Waits up to 10 s for the deletion; the only bound on closing late is this timeout.
    QVERIFY(destroyed.wait(10000));
    QVERIFY(splash.isNull());
    // The splash must not close before its duration has passed.
    QVERIFY2(clock.elapsed() >= duration.count(),
             qPrintable(QStringLiteral("closed after %1 ms").arg(clock.elapsed())));
}

void TestSplashDialog::closesOnInputAndUsesItUp_data() {
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::MouseButton>("button");

    QTest::newRow("letter key") << QEvent::KeyPress << int(Qt::Key_A) << Qt::NoButton;
    QTest::newRow("Esc") << QEvent::KeyPress << int(Qt::Key_Escape) << Qt::NoButton;
    QTest::newRow("Enter") << QEvent::KeyPress << int(Qt::Key_Return) << Qt::NoButton;
    QTest::newRow("Tab") << QEvent::KeyPress << int(Qt::Key_Tab) << Qt::NoButton;
    // Pressing Shift on its own counts as input and closes the splash.
    QTest::newRow("Shift alone") << QEvent::KeyPress << int(Qt::Key_Shift) << Qt::NoButton;
    // Key rows leave button unused and mouse rows pass 0 as key; each row sets only what its event
    // type needs.
    QTest::newRow("left button") << QEvent::MouseButtonPress << 0 << Qt::LeftButton;
    QTest::newRow("right button") << QEvent::MouseButtonPress << 0 << Qt::RightButton;
    QTest::newRow("middle button") << QEvent::MouseButtonPress << 0 << Qt::MiddleButton;
    QTest::newRow("left double click") << QEvent::MouseButtonDblClick << 0 << Qt::LeftButton;
}

void TestSplashDialog::closesOnInputAndUsesItUp() {
    QFETCH(QEvent::Type, type);
    QFETCH(int, key);
    QFETCH(Qt::MouseButton, button);

    QPointer<CSplashDialog> splash = CSplashDialog::showSplash(kLongTime);
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QVERIFY(splash->isVisible());

    std::unique_ptr<QInputEvent> input;
    if (type == QEvent::KeyPress) {
        input = std::make_unique<QKeyEvent>(type, key, Qt::NoModifier);
    } else {
        const QPointF local(20, 20);
        // The button is passed as both the button and the held-buttons state, as a real press
        // would be.
        input = std::make_unique<QMouseEvent>(type, local, splash->mapToGlobal(local), button,
                                              button, Qt::NoModifier);
    }
    // The event is ignored first, so the isAccepted check below can only pass if the splash
    // accepted it.
    input->ignore();
    QVERIFY(QApplication::sendEvent(splash, input.get()));
    // Used up by the splash, not passed on.
    QVERIFY(input->isAccepted());
    // The splash hides at once, and its deletion follows later through the event loop, hence the
    // QTRY.
    QVERIFY(!splash->isVisible());
    QTRY_VERIFY(splash.isNull());
}

void TestSplashDialog::staysOpenOnOtherInput_data() {
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<Qt::MouseButton>("button");

    QTest::newRow("back button") << QEvent::MouseButtonPress << Qt::BackButton;
    QTest::newRow("forward button") << QEvent::MouseButtonPress << Qt::ForwardButton;
    QTest::newRow("mouse move") << QEvent::MouseMove << Qt::NoButton;
    QTest::newRow("left release") << QEvent::MouseButtonRelease << Qt::LeftButton;
}

void TestSplashDialog::staysOpenOnOtherInput() {
    QFETCH(QEvent::Type, type);
    QFETCH(Qt::MouseButton, button);

    QPointer<CSplashDialog> splash = CSplashDialog::showSplash(kLongTime);
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    const QPointF local(20, 20);
    // A release reports no buttons held; a press reports its own button as held.
    QMouseEvent input(type, local, splash->mapToGlobal(local), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(splash, &input);
    // Processing events lets any deferred close run before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!splash.isNull());
    QVERIFY(splash->isVisible());

    // A key release must not close it either; only presses count.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(splash, &release);
    QCoreApplication::processEvents();
    QVERIFY(!splash.isNull());
    QVERIFY(splash->isVisible());
}

void TestSplashDialog::closesOnARealClickAndKey_data() {
    QTest::addColumn<bool>("click");
    QTest::newRow("click") << true;
    QTest::newRow("key") << false;
}

void TestSplashDialog::closesOnARealClickAndKey() {
    QFETCH(bool, click);

    QPointer<CSplashDialog> splash = CSplashDialog::showSplash(kLongTime);
    // Waiting for activation lets the synthesised click and key arrive the way real input does.
    QVERIFY(QTest::qWaitForWindowActive(splash));
    if (click)
        QTest::mouseClick(splash, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    else
        QTest::keyClick(splash, Qt::Key_Space);
    QTRY_VERIFY(splash.isNull());
}

void TestSplashDialog::ownActivationDoesNotCloseIt() {
    FakeMainFrame frame;
    frame.resize(400, 300);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));

    // As at start-up: the application holds the splash only once it has been created and shown,
    // so the main frame hears of the activation moving to the splash while holding it.
    frame.splash = CSplashDialog::showSplash(kLongTime);
    // The count is recorded before activation moves to the splash, so the next check proves the
    // frame heard that move.
    const int changesBefore = frame.activationChanges;
    QTRY_COMPARE(QApplication::activeWindow(), frame.splash.data());
    QTRY_VERIFY(frame.activationChanges > changesBefore);
    QVERIFY(!frame.splash.isNull());
    QVERIFY(frame.splash->isVisible());

    // However the window system orders it, a change that leaves the splash active keeps it.
    frame.splash->mainFrameActivationChanged();
    QCoreApplication::processEvents();
    QVERIFY(!frame.splash.isNull());
    QVERIFY(frame.splash->isVisible());
}

void TestSplashDialog::mainFrameActivationClosesIt() {
    FakeMainFrame frame;
    frame.resize(400, 300);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.splash = CSplashDialog::showSplash(kLongTime);
    QTRY_COMPARE(QApplication::activeWindow(), frame.splash.data());
    QVERIFY(!frame.splash.isNull());

    // The user clicks into the main window.
    QPointer<CSplashDialog> splash = frame.splash;
    // Activating the frame makes changeEvent tell the splash, which must then close.
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // The splash may already be deleted or only hidden at this point; either is accepted.
    QVERIFY(frame.splash.isNull() || !frame.splash->isVisible());
    QTRY_VERIFY(splash.isNull());

    // Later activation changes find no splash and change nothing.
    const int changes = frame.activationChanges;
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // At least two more changes are expected, losing activation and regaining it, with no splash
    // left to tell.
    QVERIFY(frame.activationChanges >= changes + 2);
    QVERIFY(frame.isVisible());
}

void TestSplashDialog::isFramelessCentredAndShowsItsPicture() {
    QPointer<CSplashDialog> splash = CSplashDialog::showSplash(kLongTime);
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(splash->parentWidget() == nullptr);

    const QRect screen = splash->screen()->availableGeometry();
    // A difference of up to one pixel is allowed for rounding when the sizes are odd.
    QVERIFY(qAbs(splash->frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(splash->frameGeometry().center().y() - screen.center().y()) <= 1);

    // The picture fills the inside; count its colours to be sure it is drawn, not blank.
    const QImage shot = splash->grab().toImage();
    QSet<QRgb> colours;
    // Samples every fourth pixel and skips a 20-pixel border, so the count covers only the inside
    // of the splash.
    for (int y = 20; y < shot.height() - 20; y += 4) {
        for (int x = 20; x < shot.width() - 20; x += 4)
            colours.insert(shot.pixel(x, y));
    }
    QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
}

// The picture a splash draws ahead on its worker is exactly the one it would draw itself; a
// splash made and never shown waits for its worker and goes.
void TestSplashDialog::pictureDrawnAheadIsTheSplashPicture() {
    // A splash made and deleted without being shown must still wait for its worker; the test fails
    // if this crashes or hangs.
    delete new CSplashDialog(kLongTime);

    QPointer<CSplashDialog> splash = new CSplashDialog(kLongTime);
    // present shows the splash using the picture its worker drew ahead.
    splash->present();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    // The ratio of the screen the splash landed on is used to build the expected picture.
    const qreal ratio = splash->devicePixelRatioF();
    // Both images are converted to RGB32, dropping alpha, so only the visible colours are
    // compared.
    const QImage expected =
        KivIcons::splashPicture(ratio).toImage().convertToFormat(QImage::Format_RGB32);
    // The picture starts at (10, 11) inside the dialog and has the logical size KivIcons reports.
    const QRect inside(QPoint(10, 11), KivIcons::splashPictureSize());
    const QImage shown = splash->grab(inside).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), expected.size());
    // The grabbed area must equal the expected picture pixel for pixel.
    QVERIFY(shown == expected);
}

QTEST_MAIN(TestSplashDialog)
#include "tst_splashdialog.moc"
