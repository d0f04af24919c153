/*
 * Shows CAboutDialog and checks its title and modality. It checks the group's two-line text with
 * the build's version, and a 32 by 32 icon left of the text. It checks for one default OK button.
 * A data-driven test then closes the dialog by OK, Enter and Esc and reads the result from the
 * finished signal.
 */
#include "frame/CAboutDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestAboutDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTitleGroupTextsAndIcon();
    void closes_data();
    void closes();
};

void TestAboutDialog::showsTitleGroupTextsAndIcon() {
    CAboutDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    QCOMPARE(about.windowTitle(), QStringLiteral("About Kiv"));
    QVERIFY(about.isModal());

    auto* group = about.findChild<QGroupBox*>(QStringLiteral("aboutGroup"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Kiv"));

    auto* text = group->findChild<QLabel*>(QStringLiteral("textLabel"));
    QVERIFY(text);
    const QStringList lines = text->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("Kiv peer-to-peer chat and text editor"));
    // KIV_EXPECTED_VERSION must expand to a string literal, since it is joined to the literal at
    // compile time.
    QCOMPARE(lines.at(1), QStringLiteral("Version " KIV_EXPECTED_VERSION));

    auto* icon = group->findChild<QLabel*>(QStringLiteral("iconLabel"));
    QVERIFY(icon);
    const QImage image = icon->pixmap().toImage();
    QVERIFY(!image.isNull());
    QCOMPARE(icon->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
    // The centre pixel must not be fully transparent, so a blank pixmap of the right size still
    // fails.
    QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0);
    // The icon sits left of the text, both inside the group.
    QVERIFY(icon->geometry().right() < text->geometry().left());

    auto* ok = about.findChild<QPushButton*>(QStringLiteral("okButton"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(about.findChildren<QPushButton*>().size(), 1);
}

void TestAboutDialog::closes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    // Key 0 means a mouse click on OK instead of a key press.
    QTest::newRow("OK clicked") << 0 << int(QDialog::Accepted);
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void TestAboutDialog::closes() {
    QFETCH(int, key);
    QFETCH(int, result);

    CAboutDialog about;
    QSignalSpy finished(&about, &QDialog::finished);
    // open() shows the dialog without blocking, so the test can send input and then wait.
    about.open();
    QVERIFY(QTest::qWaitForWindowActive(&about));

    if (key == 0)
        QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("okButton")),
                          Qt::LeftButton);
    else
        QTest::keyClick(&about, Qt::Key(key));

    // QTRY_COMPARE runs the event loop until finished has fired once.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
