/*
 * Checks the icons and pictures that KivIcons hands out. toolbarLayout drives most tests: its
 * empty strings are separators and are skipped, and every other name must yield an icon. Each icon
 * must render at its exact device size. The toolbar icons must differ from one another, and their
 * disabled forms must be greyer. inkOf reduces a rendered image to two counts, covered pixels and
 * distinct colours, and those counts stand in for "a real drawing". The splash picture is checked
 * at fractional ratios as well as whole ones.
 */
#include "res/KivIcons.h"

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTest>

// Registers QIcon as a metatype so that iconsRender_data can declare it as a data column and
// iconsRender can QFETCH it.
Q_DECLARE_METATYPE(QIcon)

namespace {

// Opaque-enough pixels and distinct colours of an image: a real drawing has many of both.
struct Ink {
    // Counts pixels whose alpha is at least 128, that is, at least half opaque.
    int covered = 0;
    // Counts distinct ARGB values, including transparent ones, so a fully transparent image still
    // gives 1.
    int colours = 0;
};

Ink inkOf(const QImage& image) {
    Ink ink;
    QSet<QRgb> colours;
    // Converting first means pixel() returns comparable 32-bit ARGB values whatever format the
    // pixmap used.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // For example, a 32x32 image with only a solid 16x16 square drawn gives covered = 256.
            if (qAlpha(pixel) >= 128)
                ++ink.covered;
            // Every pixel is inserted, so the same colour at two alpha levels counts as two
            // colours.
            colours.insert(pixel);
        }
    }
    ink.colours = colours.size();
    return ink;
}

} // namespace

class TestKivIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toolbarFollowsTheToolbarOrder();
    void unknownCommandsHaveNoIcon_data();
    void unknownCommandsHaveNoIcon();
    void iconsRender_data();
    void iconsRender();
    void toolbarIconsDifferFromEachOther();
    void disabledIconsAreGreyed();
    void splashPictureRenders_data();
    void splashPictureRenders();
};

void TestKivIcons::toolbarFollowsTheToolbarOrder() {
    // This holds 14 command names and 5 empty separators, in toolbar order. The count of 14 must
    // match toolbarIconsDifferFromEachOther.
    const QStringList expected = {
        QStringLiteral("LocalBroadcastWindow"),
        QStringLiteral("RemoteChatWindow"),
        QString(),
        QStringLiteral("FileNew"),
        QStringLiteral("FileOpen"),
        QStringLiteral("FileSave"),
        QStringLiteral("Print"),
        QString(),
        QStringLiteral("Send"),
        QString(),
        QStringLiteral("Cut"),
        QStringLiteral("Copy"),
        QStringLiteral("Paste"),
        QStringLiteral("Delete"),
        QString(),
        QStringLiteral("CopyLocalIp"),
        QString(),
        QStringLiteral("Empty"),
        QStringLiteral("Snapshot"),
    };
    // Comparing whole lists also checks where each separator sits, not only which names appear.
    QCOMPARE(KivIcons::toolbarLayout(), expected);
}

void TestKivIcons::unknownCommandsHaveNoIcon_data() {
    QTest::addColumn<QString>("name");
    // An empty name is what toolbarLayout uses for a separator, so it must not produce an icon.
    QTest::newRow("separator") << QString();
    QTest::newRow("not on the toolbar") << QStringLiteral("AppAbout");
    // Lookup is case-sensitive: "Cut" has an icon, but "cut" must not.
    QTest::newRow("other case") << QStringLiteral("cut");
}

void TestKivIcons::unknownCommandsHaveNoIcon() {
    QFETCH(QString, name);
    QVERIFY(KivIcons::toolbar(name).isNull());
}

void TestKivIcons::iconsRender_data() {
    QTest::addColumn<QIcon>("icon");
    QTest::addColumn<int>("size");
    QTest::addColumn<qreal>("ratio");

    QList<QPair<QString, QIcon>> icons;
    // Separators are skipped. With 14 toolbar icons plus the four below, this makes 18 icons x 2
    // sizes x 2 ratios = 72 rows.
    for (const QString& name : KivIcons::toolbarLayout()) {
        if (!name.isEmpty())
            icons.append({name, KivIcons::toolbar(name)});
    }
    icons.append({QStringLiteral("application"), KivIcons::application()});
    icons.append({QStringLiteral("document"), KivIcons::document()});
    icons.append({QStringLiteral("incomingCall"), KivIcons::incomingCall()});
    icons.append({QStringLiteral("incomingFile"), KivIcons::incomingFile()});

    for (const auto& [name, icon] : icons) {
        for (int size : {16, 32}) {
            for (qreal ratio : {1.0, 2.0}) {
                // Row names come out like "Cut 16 px x2", which names the failing case directly.
                QTest::addRow("%s %d px x%g", qPrintable(name), size, ratio)
                    << icon << size << ratio;
            }
        }
    }
}

void TestKivIcons::iconsRender() {
    QFETCH(QIcon, icon);
    QFETCH(int, size);
    QFETCH(qreal, ratio);

    QVERIFY(!icon.isNull());
    const QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
    QVERIFY(!pixmap.isNull());
    // Rendered for the device pixels, not scaled up from a smaller image.
    QCOMPARE(pixmap.size(), QSize(size, size) * ratio);
    // The pixmap must carry the requested ratio, so it paints at its logical size.
    QCOMPARE(pixmap.devicePixelRatio(), ratio);

    const Ink ink = inkOf(pixmap.toImage());
    // Example: at 32 px x2 the pixmap is 64x64 = 4096 pixels, so at least 819 of them (by integer
    // division by 5) must be half opaque or more.
    const int area = pixmap.width() * pixmap.height();
    QVERIFY2(ink.covered >= area / 5, qPrintable(QString::number(ink.covered)));
    // Four colours rules out a flat fill or a single shape with only an edge.
    QVERIFY2(ink.colours >= 4, qPrintable(QString::number(ink.colours)));
}

void TestKivIcons::toolbarIconsDifferFromEachOther() {
    QSet<QByteArray> seen;
    int count = 0;
    for (const QString& name : KivIcons::toolbarLayout()) {
        if (name.isEmpty())
            continue;
        // Rendering at 16 px and ratio 1 keeps each byte comparison small while still telling the
        // drawings apart.
        const QImage image = KivIcons::toolbar(name).pixmap(QSize(16, 16), 1.0).toImage();
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                               int(image.sizeInBytes()));
        // The raw pixel bytes are compared. On failure the message names the later icon of the
        // matching pair.
        QVERIFY2(!seen.contains(bytes), qPrintable(name));
        seen.insert(bytes);
        ++count;
    }
    // This must be changed whenever a named button is added to or removed from toolbarLayout.
    QCOMPARE(count, 14);
}

// Greyed toolbar buttons show a greyed drawing of the same size, drawn the style's way.
void TestKivIcons::disabledIconsAreGreyed() {
    // Adds up HSV saturation (0 to 255) weighted by alpha, so transparent pixels add nothing and
    // an all-grey image sums to 0.
    auto saturation = [](const QImage& image) {
        qint64 sum = 0;
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x)
                sum +=
                    QColor::fromRgba(argb.pixel(x, y)).hsvSaturation() * qAlpha(argb.pixel(x, y));
        }
        return sum;
    };
    for (const QString& name : KivIcons::toolbarLayout()) {
        if (name.isEmpty())
            continue;
        const QIcon icon = KivIcons::toolbar(name);
        // Ratio 2 makes both pixmaps 32x32 device pixels, which gives the saturation sums more
        // pixels to compare.
        const QPixmap normal = icon.pixmap(QSize(16, 16), 2.0, QIcon::Normal);
        const QPixmap disabled = icon.pixmap(QSize(16, 16), 2.0, QIcon::Disabled);
        QCOMPARE(disabled.size(), normal.size());
        QCOMPARE(disabled.devicePixelRatio(), 2.0);
        // The images are checked for being different first, so a failure here means the disabled
        // form is identical, not merely equally saturated.
        QVERIFY2(disabled.toImage() != normal.toImage(), qPrintable(name));
        // The disabled sum must be strictly lower; an equal sum fails.
        QVERIFY2(saturation(disabled.toImage()) < saturation(normal.toImage()), qPrintable(name));
    }
}

void TestKivIcons::splashPictureRenders_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("x1") << 1.0;
    // A fractional ratio checks that the logical size survives rounding of the device pixel size.
    QTest::newRow("x1.5") << 1.5;
    QTest::newRow("x2") << 2.0;
}

void TestKivIcons::splashPictureRenders() {
    QFETCH(qreal, ratio);

    // This is the logical size, in device-independent pixels, that every ratio must reproduce.
    const QSize logical = KivIcons::splashPictureSize();
    QVERIFY(logical.width() > 0 && logical.height() > 0);
    const QPixmap picture = KivIcons::splashPicture(ratio);
    // The device pixel size divided by the ratio must round back to the logical size. For example,
    // 400 logical pixels at x1.5 gives 600 device pixels.
    QCOMPARE(picture.deviceIndependentSize().toSize(), logical);
    QCOMPARE(picture.devicePixelRatio(), ratio);

    const Ink ink = inkOf(picture.toImage());
    // Opaque all over, and a drawing rather than a flat fill.
    QCOMPARE(ink.covered, picture.width() * picture.height());
    // More than 100 colours tells a drawing apart from a gradient-free fill.
    QVERIFY2(ink.colours > 100, qPrintable(QString::number(ink.colours)));
}

QTEST_MAIN(TestKivIcons)
#include "tst_kivicons.moc"
