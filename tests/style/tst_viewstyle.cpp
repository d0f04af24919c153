// What a new window shows of the stored profile of its kind: font, colours and tab stops, from
// the very first paint. Needs real widgets painted offscreen.

#include "ShownStyle.h"
#include "StyleTestSupport.h"
#include "TestFonts.h"

#include "settings/CSettingsStore.h"
#include "style/CViewStyle.h"
#include "style/StyleProfile.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>

using namespace StyleTestSupport;

namespace {

// The background expected of a window whose kind belongs to the Remote profile part when no
// complete background is stored. Windows of the Local part expect white instead.
const QColor kLightGrey(192, 192, 192);

// A new editor, made as a window of `kind` makes it, with the profile applied before it shows.
std::unique_ptr<QPlainTextEdit> newWindow(CSettingsStore& settings, WindowKind kind,
                                          QWidget* parent = nullptr) {
    // The parent, when given, owns the editor only through Qt's parent link. The caller also holds
    // the unique_ptr, so the editor must be destroyed before a stack parent is.
    auto editor = std::make_unique<QPlainTextEdit>(parent);
    // Windows of the Remote profile part are read-only. The first-paint rows use this to check
    // both a read-only Whois editor and an editable Local one.
    editor->setReadOnly(StyleProfilePartOf(kind) == StyleProfilePart::Remote);
    // The editor's own font goes in beside the loaded profile. The rows that store no usable font,
    // or nothing at all, expect the system font that a fresh editor has.
    CViewStyle(LoadStyleProfile(settings, kind), editor->font()).applyTo(*editor);
    return editor;
}

// Records the palette the editor's text area has when it first paints.
class FirstPaint : public QObject {
public:
    // Must be made before the widget first shows, or the first paint is missed. The test makes it
    // after the text is set and before the parent is shown.
    explicit FirstPaint(QWidget* viewport) { viewport->installEventFilter(this); }
    // Set on the first paint event only; later paints leave the recorded colours as they were.
    bool painted = false;
    QColor background;
    QColor text;

protected:
    // Returns false so the paint still goes on to the viewport. Only the palette is read here;
    // what was drawn is checked from grabbed images.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            const auto* viewport = static_cast<QWidget*>(watched);
            painted = true;
            // Reads the viewport's own background role rather than a fixed role, so the recorded
            // colour is the one the viewport fills with.
            background = viewport->palette().color(viewport->backgroundRole());
            text = viewport->palette().color(QPalette::Text);
        }
        return false;
    }
};

// QRect's right() and bottom() are inclusive, hence <=; a 400 by 60 rectangle visits 24000 pixels.
// Colours must match exactly, so antialiased edge pixels of a glyph do not count.
int countPixels(const QImage& image, const QRect& area, const QColor& color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == color;
    }
    return count;
}

} // namespace

// Lets ShownStyle be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(ShownStyle)

class TestViewStyle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // initTestCase runs once. init and cleanup run around every data row, so each row starts from
    // an empty settings store.
    void initTestCase();
    void init();
    void cleanup();

    void newWindowShows_data();
    void newWindowShows();
    void firstPaintHasTheStoredColours_data();
    void firstPaintHasTheStoredColours();

private:
    // The font a fresh editor has before any profile is applied, taken once in initTestCase.
    QFont systemFont;
    std::unique_ptr<TemporaryStore> store;
    // Valid only between init and cleanup, while `store` exists.
    CSettingsStore& settings() { return store->settings; }
};

void TestViewStyle::initTestCase() {
    // Keeps anything Qt resolves through standard paths out of the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(TestFonts::hasDejaVu(), "the style tests need the DejaVu fonts (fonts-dejavu-core)");
    // The renamed family must register under exactly the long name, or the cut-face row could not
    // find it.
    QCOMPARE(TestFonts::addRenamed(TestFonts::kLongFamily), TestFonts::kLongFamily);
    systemFont = QPlainTextEdit().font();
}

void TestViewStyle::init() {
    store = std::make_unique<TemporaryStore>();
    QVERIFY(store->folder.isValid());
    QVERIFY(settings().isAvailable());
}

void TestViewStyle::cleanup() {
    store.reset();
}

void TestViewStyle::newWindowShows_data() {
    QTest::addColumn<WindowKind>("kind");
    QTest::addColumn<QList<Stored>>("stored");
    QTest::addColumn<ShownStyle>("expected");

    // Tab stops of the system font, whose average width only the dialog units define; the
    // fixed-pitch rows below check the conversion itself.
    const QFontInfo system(systemFont);
    // With nothing stored the tab stop is 32 dialog units. The "tab stops 0" row below expects the
    // same 64 pixels as 32 units.
    const auto systemShown = [&](const QColor& text, const QColor& background) {
        return ShownStyle{system.family(),
                          system.pixelSize(),
                          system.weight(),
                          system.italic(),
                          text,
                          background,
                          CViewStyle::tabStopDistance(32, systemFont)};
    };
    const QList<std::pair<const char*, WindowKind>> kinds{{"Local", WindowKind::Local},
                                                          {"Remote", WindowKind::Remote},
                                                          {"Document", WindowKind::Document},
                                                          {"Finger", WindowKind::Finger},
                                                          {"Whois", WindowKind::Whois}};
    for (auto [name, kind] : kinds) {
        const bool remote = StyleProfilePartOf(kind) == StyleProfilePart::Remote;
        // Nothing stored: black text on white, or on light grey for the kinds that share the
        // Remote part.
        QTest::addRow("%s, nothing stored", name)
            << kind << QList<Stored>()
            << systemShown(Qt::black, remote ? kLightGrey : QColor(Qt::white));
    }

    // Stored only under the Remote part's keys. Only the Remote kinds turn red, which shows the
    // part, not the kind, chooses which keys are read.
    const QList<Stored> redBackground{number("Remote\\Colors", "BackRValue", 255),
                                      number("Remote\\Colors", "BackGValue", 0),
                                      number("Remote\\Colors", "BackBValue", 0)};
    for (auto [name, kind] : kinds) {
        const bool remote = StyleProfilePartOf(kind) == StyleProfilePart::Remote;
        QTest::addRow("%s, Remote profile with a red background", name)
            << kind << redBackground
            << systemShown(Qt::black, remote ? QColor(Qt::red) : QColor(Qt::white));
    }

    // Height -20 gives a pixel size of 20, weight 700 shows as bold, and italic 1 as true.
    LogicalFont serif;
    serif.height = -20;
    serif.weight = 700;
    serif.italic = 1;
    serif.faceName = "DejaVu Serif";
    QFont serifFont(QStringLiteral("DejaVu Serif"));
    serifFont.setPixelSize(20);
    serifFont.setBold(true);
    serifFont.setItalic(true);
    QTest::newRow("stored font") << WindowKind::Document << fontValues("Document\\Font", serif)
                                 << ShownStyle{QStringLiteral("DejaVu Serif"),
                                               20,
                                               700,
                                               true,
                                               Qt::black,
                                               Qt::white,
                                               CViewStyle::tabStopDistance(32, serifFont)};

    // A height of -1 drops the whole stored font, even with a face name given, and the system font
    // is shown.
    LogicalFont noFont = serif;
    noFont.height = -1;
    QTest::newRow("Height -1 with the other font values: system font")
        << WindowKind::Document << fontValues("Document\\Font", noFont)
        << systemShown(Qt::black, Qt::white);

    LogicalFont longFace;
    longFace.height = -14;
    // Only the first 40 characters are stored. The row still expects the full registered family,
    // found from the name cut to 31.
    longFace.faceName = TestFonts::kLongFamily.left(40).toLatin1();
    QFont longFont(TestFonts::kLongFamily);
    longFont.setPixelSize(14);
    QTest::newRow("face name of 40 characters, cut to 31, finds its face")
        << WindowKind::Local << fontValues("Local\\Font", longFace)
        << ShownStyle{TestFonts::kLongFamily,
                      14,
                      400,
                      false,
                      Qt::black,
                      Qt::white,
                      CViewStyle::tabStopDistance(32, longFont)};

    // Each channel is a key of its own. All six set here give the exact text and background
    // colours.
    const QList<Stored> colours{
        number("Local\\Colors", "TextRValue", 10),  number("Local\\Colors", "TextGValue", 20),
        number("Local\\Colors", "TextBValue", 30),  number("Local\\Colors", "BackRValue", 200),
        number("Local\\Colors", "BackGValue", 210), number("Local\\Colors", "BackBValue", 220)};
    QTest::newRow("stored colours")
        << WindowKind::Local << colours << systemShown(QColor(10, 20, 30), QColor(200, 210, 220));

    // Without BackGValue the background falls back to Whois's default light grey, while the
    // complete text colour (0, 0, 255) is still used.
    const QList<Stored> noBackG{
        number("Remote\\Colors", "TextRValue", 0), number("Remote\\Colors", "TextGValue", 0),
        number("Remote\\Colors", "TextBValue", 255), number("Remote\\Colors", "BackRValue", 255),
        number("Remote\\Colors", "BackBValue", 255)};
    QTest::newRow("no BackGValue: default background, complete text colour kept")
        << WindowKind::Whois << noBackG << systemShown(Qt::blue, kLightGrey);

    // DejaVu Sans Mono at 13 pixels: every character is 8 pixels wide, so a dialog unit is 2.
    LogicalFont mono;
    mono.height = -13;
    mono.faceName = "DejaVu Sans Mono";
    // Per the comment above, pixels are units times 2, so 16 gives 32 and 64 gives 128. A stored 0
    // gives 64, the same as the default 32 units.
    for (auto [units, pixels] :
         {std::pair{16, 32}, std::pair{32, 64}, std::pair{64, 128}, std::pair{0, 64}}) {
        QTest::addRow("tab stops %d", units)
            << WindowKind::Document
            << fontValues("Document\\Font", mono) +
                   QList<Stored>{number("Document\\TabStops", "TabStops", units)}
            << ShownStyle{QStringLiteral("DejaVu Sans Mono"),
                          13,
                          400,
                          false,
                          Qt::black,
                          Qt::white,
                          pixels};
    }
}

// First the editor's reported style must match; then the laid-out text must use the same tab
// distance.
void TestViewStyle::newWindowShows() {
    QFETCH(WindowKind, kind);
    QFETCH(QList<Stored>, stored);
    QFETCH(ShownStyle, expected);

    QVERIFY(StyleTestSupport::storeValues(settings(), stored));
    const auto editor = newWindow(settings(), kind);
    QCOMPARE(ShownStyle::of(*editor), expected);
    // The text is laid out with that spacing: a tab at the start of a line reaches the first
    // stop.
    editor->resize(600, 200);
    editor->setPlainText(QStringLiteral("\tx"));
    QTextCursor cursor(editor->document());
    const int lineStart = editor->cursorRect(cursor).left();
    // Position 1 lies just after the tab, so its x minus the line start is the width the tab took.
    cursor.setPosition(1);
    QCOMPARE(editor->cursorRect(cursor).left() - lineStart, expected.tabStopPixels);
}

void TestViewStyle::firstPaintHasTheStoredColours_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<WindowKind>("kind");
    QTest::addColumn<bool>("inParentWithOtherColours");

    // Two rows for every style this Qt offers, since each style may paint a text area in its own
    // way.
    for (const QString& style : QStyleFactory::keys()) {
        const QByteArray name = style.toLatin1();
        QTest::addRow("%s, read-only Whois window", name.constData())
            << style << WindowKind::Whois << false;
        QTest::addRow("%s, editable Local window in a parent", name.constData())
            << style << WindowKind::Local << true;
    }
}

void TestViewStyle::firstPaintHasTheStoredColours() {
    QFETCH(QString, style);
    QFETCH(WindowKind, kind);
    QFETCH(bool, inParentWithOtherColours);

    // Neither colour is the green or yellow of the parent's palette, so an inherited colour cannot
    // pass for a stored one.
    const QColor text(0, 0, 200);
    const QColor background(200, 30, 40);
    const char* part = kind == WindowKind::Local ? "Local" : "Remote";
    const QByteArray colors = QByteArray(part) + "\\Colors";
    const QByteArray font = QByteArray(part) + "\\Font";
    // A 40-pixel face of weight 900 gives stems several pixels wide, so some pixels carry the
    // exact text colour despite antialiasing.
    LogicalFont large;
    large.height = -40;
    large.weight = 900;
    large.faceName = "DejaVu Sans Mono";
    QVERIFY(StyleTestSupport::storeValues(
        settings(),
        fontValues(font.constData(), large) +
            QList<Stored>{number(colors.constData(), "TextRValue", text.red()),
                          number(colors.constData(), "TextGValue", text.green()),
                          number(colors.constData(), "TextBValue", text.blue()),
                          number(colors.constData(), "BackRValue", background.red()),
                          number(colors.constData(), "BackGValue", background.green()),
                          number(colors.constData(), "BackBValue", background.blue())}));

    // Declared before `parent` and the editor, so it is destroyed after both widgets that use it.
    const std::unique_ptr<QStyle> qtStyle(QStyleFactory::create(style));
    QVERIFY(qtStyle);
    QWidget parent;
    // The parent's Base and Text are set to green and yellow to check that the stored colours win
    // over what the editor would inherit.
    if (inParentWithOtherColours) {
        QPalette green = parent.palette();
        green.setColor(QPalette::Base, Qt::green);
        green.setColor(QPalette::Text, Qt::yellow);
        parent.setPalette(green);
    }
    parent.setStyle(qtStyle.get());
    parent.resize(400, 300);
    const auto editor = newWindow(settings(), kind, &parent);
    editor->setStyle(qtStyle.get());
    editor->setGeometry(0, 0, 400, 300);
    editor->setPlainText(QStringLiteral("MMMM"));
    // Installed after the text and geometry are set and before show, so the first recorded paint
    // is the one the user would see.
    FirstPaint firstPaint(editor->viewport());

    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Painting happens in the event loop after exposure, so this waits until the filter has seen
    // it.
    QTRY_VERIFY(firstPaint.painted);
    QCOMPARE(firstPaint.background, background);
    QCOMPARE(firstPaint.text, text);

    // What was painted: the empty area has the background, and the glyphs' stems the text colour.
    const QRect viewport(editor->viewport()->mapTo(&parent, QPoint(0, 0)),
                         editor->viewport()->size());
    const QRect firstLine(viewport.topLeft(), QSize(viewport.width(), 60));
    // Ten pixels in from the viewport's bottom-right corner, far below the single line of text, so
    // only the background should be there.
    const QPoint empty = viewport.bottomRight() - QPoint(10, 10);
    // What the platform shows of the window. RGB32 drops alpha, so pixelColor compares with the
    // opaque expected colours.
    const QImage onScreen =
        parent.screen()->grabWindow(parent.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.pixelColor(empty), background);
    QVERIFY(countPixels(onScreen, firstLine, text) > 0);
    // No pixel of the parent's green Base may show through in the text line.
    QCOMPARE(countPixels(onScreen, firstLine, Qt::green), 0);

    // Renders the widgets again into a pixmap; this path must give the same colours as the screen
    // grab.
    const QImage grabbed = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(grabbed.pixelColor(empty), background);
    QVERIFY(countPixels(grabbed, firstLine, text) > 0);
}

// Creates the QApplication that the widgets, styles and screen grabs need, then runs every test
// slot.
QTEST_MAIN(TestViewStyle)
#include "tst_viewstyle.moc"
