// How a stored font record becomes the font a window shows, and how a window's font is saved:
// a font saved and loaded back is the same font. Needs Qt's font database, so Qt GUI.

#include "StyleTestSupport.h"
#include "TestFonts.h"

#include "settings/CSettingsStore.h"
#include "style/CViewStyle.h"
#include "style/FontMapping.h"
#include "style/StyleProfile.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>

#include <limits>
#include <memory>

using StyleTestSupport::TemporaryStore;

namespace {

// What decides how a font looks, as the font database resolves it. The face is its family and
// style name: weight and italic say what was asked for, which Qt may synthesise on another face.
struct Resolved {
    // The family and styleName come from QFontInfo, so they name the face that was actually
    // matched, not the one that was requested.
    QString family;
    QString styleName;
    int pixelSize = 0;
    int weight = QFont::Normal;
    bool italic = false;
    bool fixedPitch = false;
    bool underline = false;
    bool strikeOut = false;
    // True unless the font's style strategy has NoAntialias; face() leaves it true.
    bool antialiased = true;

    static Resolved of(const QFont& font) {
        const QFontInfo info(font);
        // The braces fill the fields in declaration order; underline, strike-out and antialiasing
        // come from the requested QFont, and the rest from QFontInfo.
        return {info.family(),    info.styleName(), info.pixelSize(),
                info.weight(),    info.italic(),    info.fixedPitch(),
                font.underline(), font.strikeOut(), !(font.styleStrategy() & QFont::NoAntialias)};
    }
    // Compares every field, so a failing QCOMPARE shows both sides through toString below.
    bool operator==(const Resolved& other) const {
        return family == other.family && styleName == other.styleName &&
               pixelSize == other.pixelSize && weight == other.weight && italic == other.italic &&
               fixedPitch == other.fixedPitch && underline == other.underline &&
               strikeOut == other.strikeOut && antialiased == other.antialiased;
    }
};

// An expected face with every other field at its default: normal weight, upright, variable pitch,
// no effects, antialiased.
Resolved face(const QString& family, const char* styleName, int pixelSize) {
    Resolved font;
    font.family = family;
    font.styleName = QString::fromLatin1(styleName);
    font.pixelSize = pixelSize;
    return font;
}

// Lists only the effects that are on, such as "{DejaVu Serif Bold Italic, 16 px, weight 700,
// italic, underline, strike-out}".
char* toString(const Resolved& font) {
    return qstrdup(QStringLiteral("{%1 %2, %3 px, weight %4%5%6%7%8%9}")
                       .arg(font.family, font.styleName)
                       .arg(font.pixelSize)
                       .arg(font.weight)
                       .arg(QLatin1String(font.italic ? ", italic" : ""),
                            QLatin1String(font.fixedPitch ? ", fixed pitch" : ""),
                            QLatin1String(font.underline ? ", underline" : ""),
                            QLatin1String(font.strikeOut ? ", strike-out" : ""),
                            QLatin1String(font.antialiased ? "" : ", not antialiased"))
                       .toLocal8Bit()
                       .constData());
}

// All other fields keep LogicalFont's defaults; the rows below use a negative height for a
// character height in pixels.
LogicalFont recordOf(const char* face, qint32 height) {
    LogicalFont record;
    record.faceName = face;
    record.height = height;
    return record;
}

// A point-sized font, as QFont's constructor takes it.
QFont fontOf(const char* family, int pointSize, int weight = QFont::Normal, bool italic = false) {
    return QFont(QString::fromLatin1(family), pointSize, weight, italic);
}

// A pixel-sized font, so the expected record's height is exactly minus pixelSize.
QFont pixelFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

Q_DECLARE_METATYPE(Resolved)

class TestFontMapping : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void recordToFont_data();
    void recordToFont();
    void fontToRecord_data();
    void fontToRecord();
    void positiveHeightIsTheCellHeight_data();
    void positiveHeightIsTheCellHeight();
    void savedFontLoadsBackTheSame_data();
    void savedFontLoadsBackTheSame();
    void windowSavesTheRecordItWasMadeFrom();

private:
    // The font a new editor has of itself.
    QFont systemFont;
    // Made afresh in init and dropped in cleanup, so each test function and each data row starts
    // on an empty database.
    std::unique_ptr<TemporaryStore> store;
    CSettingsStore& settings() { return store->settings; }
};

void TestFontMapping::initTestCase() {
    // Test mode keeps Qt's standard locations away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(TestFonts::hasDejaVu(), "the style tests need the DejaVu fonts (fonts-dejavu-core)");
    // The long-family rows depend on the renamed font being registered under exactly this name,
    // not under a name the database changed.
    QCOMPARE(TestFonts::addRenamed(TestFonts::kLongFamily), TestFonts::kLongFamily);
    // A fresh editor's font is the fallback handed to the mapping: rows with height 0 or no face
    // expect its size or its face.
    systemFont = QPlainTextEdit().font();
}

void TestFontMapping::init() {
    // The QVERIFYs here fail the row before the test body runs if the temporary folder or the
    // store could not be made.
    store = std::make_unique<TemporaryStore>();
    QVERIFY(store->folder.isValid());
    QVERIFY(settings().isAvailable());
}

void TestFontMapping::cleanup() {
    store.reset();
}

void TestFontMapping::recordToFont_data() {
    QTest::addColumn<LogicalFont>("record");
    QTest::addColumn<Resolved>("expected");

    const QString serif = QStringLiteral("DejaVu Serif");
    // Resolved once here, because several rows below take their expected size or face from the
    // system font.
    const Resolved system = Resolved::of(systemFont);

    // Height -20 is a character height of 20 pixels; weight 0 gives the Book face.
    QTest::newRow("face and character height")
        << recordOf("DejaVu Serif", -20) << face(serif, "Book", 20);
    LogicalFont attributes = recordOf("DejaVu Serif", -16);
    attributes.weight = 700;
    attributes.italic = 1;
    attributes.underline = 1;
    attributes.strikeOut = 1;
    Resolved boldItalic = face(serif, "Bold Italic", 16);
    boldItalic.weight = 700;
    boldItalic.italic = boldItalic.underline = boldItalic.strikeOut = true;
    QTest::newRow("bold, italic, underlined, struck out") << attributes << boldItalic;
    // The same record with 255 in each flag; the expected font does not change.
    attributes.italic = attributes.underline = attributes.strikeOut = 255;
    QTest::newRow("any byte but 0 is on") << attributes << boldItalic;

    LogicalFont weighted = recordOf("DejaVu Serif", -16);
    // A weight of 0 or below shows as 400 and 5000 shows as 1000; 600 keeps its number, but the
    // face that matches it is Bold.
    for (auto [name, stored, shown, style] :
         {std::tuple{"weight 0 is normal", 0, 400, "Book"},
          std::tuple{"negative weight is normal", -300, 400, "Book"},
          std::tuple{"weight 600", 600, 600, "Bold"},
          std::tuple{"weight above 1000 is 1000", 5000, 1000, "Bold"}}) {
        weighted.weight = stored;
        Resolved expected = face(serif, style, 16);
        expected.weight = shown;
        QTest::newRow(name) << weighted << expected;
    }

    // With height 0 the pixel size comes from systemFont.
    QTest::newRow("height 0 keeps the system size")
        << recordOf("DejaVu Serif", 0) << face(serif, "Book", system.pixelSize);
    // std::numeric_limits<qint32>::min() has no positive counterpart in qint32, so both it and
    // -100000 expect kMaxFontPixelSize.
    for (qint32 height : {-100000, std::numeric_limits<qint32>::min()})
        QTest::addRow("height %d is capped", height)
            << recordOf("DejaVu Serif", height) << face(serif, "Book", kMaxFontPixelSize);

    // An empty face keeps the system font's family, style and weight and takes only the record's
    // 14 pixels.
    Resolved systemFace = system;
    systemFace.pixelSize = 14;
    QTest::newRow("no face: the system face") << recordOf("", -14) << systemFace;
    Resolved monospace = Resolved::of(pixelFont(QStringLiteral("monospace"), 14));
    // Guards the environment: if the generic monospace family did not resolve to a fixed-pitch
    // face, the rows below would prove nothing about pitch.
    QVERIFY(monospace.fixedPitch);
    LogicalFont noFace = recordOf("", -14);
    // Fixed pitch alone and the Modern family alone both lead to the monospace generic; the Roman
    // family leads to serif.
    noFace.pitchAndFamily = quint8(LogicalFont::Pitch::Fixed);
    QTest::newRow("no face, fixed pitch") << noFace << monospace;
    noFace.pitchAndFamily = quint8(LogicalFont::Family::Modern);
    QTest::newRow("no face, modern family") << noFace << monospace;
    noFace.pitchAndFamily = quint8(LogicalFont::Family::Roman);
    QTest::newRow("no face, roman family")
        << noFace << Resolved::of(pixelFont(QStringLiteral("serif"), 14));

    // A face that is not installed falls back by pitch and family, just as an empty face does.
    LogicalFont missing = recordOf("No Such Face Anywhere", -14);
    missing.pitchAndFamily =
        quint8(LogicalFont::Pitch::Fixed) | quint8(LogicalFont::Family::Modern);
    QTest::newRow("a face that is not installed, fixed pitch") << missing << monospace;

    // The 44-character family cut to its first 31 characters, "Kiv Test Face With A Rather Lon",
    // still resolves to the full family.
    QTest::newRow("a face name cut to 31 characters finds its family")
        << recordOf(TestFonts::kLongFamily.left(31).toLatin1().constData(), -14)
        << Resolved::of(pixelFont(TestFonts::kLongFamily, 14));

    // The NonAntialiased quality becomes a NoAntialias style strategy.
    LogicalFont quality = recordOf("DejaVu Serif", -14);
    quality.quality = quint8(LogicalFont::Quality::NonAntialiased);
    Resolved notAntialiased = face(serif, "Book", 14);
    notAntialiased.antialiased = false;
    QTest::newRow("not antialiased") << quality << notAntialiased;
}

void TestFontMapping::recordToFont() {
    QFETCH(LogicalFont, record);
    QFETCH(Resolved, expected);

    // FontFromLogicalFont takes the record and a fallback font, and its result is judged by what
    // the font database resolves it to.
    QCOMPARE(Resolved::of(FontFromLogicalFont(record, systemFont)), expected);
    // Desktops may name their system font's style ("Book", "Regular"); the record's weight and
    // italic still choose the face.
    QFont styledSystemFont = systemFont;
    styledSystemFont.setStyleName(QStringLiteral("Book"));
    QCOMPARE(Resolved::of(FontFromLogicalFont(record, styledSystemFont)), expected);
}

void TestFontMapping::fontToRecord_data() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<LogicalFont>("expected");

    const auto variable = quint8(LogicalFont::Pitch::Variable);
    const auto fixed = quint8(LogicalFont::Pitch::Fixed);

    // 10 × 96 / 72 is about 13.3, which is stored as a character height of -13; the pitch is Fixed
    // because the face is monospaced.
    LogicalFont record = recordOf("DejaVu Sans Mono", -13);
    record.weight = 400;
    record.pitchAndFamily = fixed;
    // The offscreen screen has 96 dots per inch: 10 points are 13 pixels.
    QTest::newRow("points become pixels, pitch of the face")
        << fontOf("DejaVu Sans Mono", 10) << record;

    QFont hinted = pixelFont(QStringLiteral("DejaVu Serif"), 16);
    hinted.setBold(true);
    hinted.setStyle(QFont::StyleOblique);
    hinted.setUnderline(true);
    hinted.setStrikeOut(true);
    // The record stores the TypeWriter hint as the Modern family, NoAntialias as the
    // NonAntialiased quality, and the oblique style as italic 1.
    hinted.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    record = recordOf("DejaVu Serif", -16);
    record.weight = 700;
    record.italic = record.underline = record.strikeOut = 1;
    record.quality = quint8(LogicalFont::Quality::NonAntialiased);
    record.pitchAndFamily = variable | quint8(LogicalFont::Family::Modern);
    QTest::newRow("attributes, oblique as italic, hint and quality") << hinted << record;

    // Each style hint maps to one family, with System mapping to DontCare; PreferAntialias maps to
    // the Antialiased quality.
    for (auto [hint, family] : {std::pair{QFont::Serif, LogicalFont::Family::Roman},
                                std::pair{QFont::SansSerif, LogicalFont::Family::Swiss},
                                std::pair{QFont::Monospace, LogicalFont::Family::Modern},
                                std::pair{QFont::Cursive, LogicalFont::Family::Script},
                                std::pair{QFont::Fantasy, LogicalFont::Family::Decorative},
                                std::pair{QFont::System, LogicalFont::Family::DontCare}}) {
        QFont font = pixelFont(QStringLiteral("DejaVu Sans"), 12);
        font.setStyleHint(hint, QFont::PreferAntialias);
        record = recordOf("DejaVu Sans", -12);
        record.weight = 400;
        record.quality = quint8(LogicalFont::Quality::Antialiased);
        record.pitchAndFamily = variable | quint8(family);
        QTest::addRow("style hint %d", int(hint)) << font << record;
    }

    const QFont longFamily = pixelFont(TestFonts::kLongFamily, 15);
    record = recordOf(TestFonts::kLongFamily.left(31).toLatin1().constData(), -15);
    record.weight = 400;
    // The pitch depends on which installed file was renamed, so it is read from the resolved font
    // instead of being fixed here.
    record.pitchAndFamily = QFontInfo(longFamily).fixedPitch() ? fixed : variable;
    QTest::newRow("a long family cut to 31 characters") << longFamily << record;

    // The family name does not fit in single-byte text, so the expected record holds the family
    // the database actually found.
    const QFont cyrillic = pixelFont(QStringLiteral("\u0428\u0440\u0438\u0444\u0442"), 15);
    const QFontInfo found(cyrillic);
    record = recordOf(found.family().toLatin1().constData(), -15);
    record.weight = 400;
    record.pitchAndFamily = found.fixedPitch() ? fixed : variable;
    QTest::newRow("a family beyond single-byte text: the one found") << cyrillic << record;
}

void TestFontMapping::fontToRecord() {
    QFETCH(QFont, font);
    QFETCH(LogicalFont, expected);

    QCOMPARE(LogicalFontFromFont(font), expected);
}

// Three families times three heights gives nine rows.
void TestFontMapping::positiveHeightIsTheCellHeight_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("cellHeight");

    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
        for (int height : {11, 24, 57})
            QTest::addRow("%s, %d", family, height) << QString::fromLatin1(family) << height;
    }
}

void TestFontMapping::positiveHeightIsTheCellHeight() {
    QFETCH(QString, family);
    QFETCH(int, cellHeight);

    // A positive record height is the whole cell height, not the character height.
    const QFont font =
        FontFromLogicalFont(recordOf(family.toLatin1().constData(), cellHeight), systemFont);
    // The family is checked first, so a height mismatch is not blamed on a fallback face.
    QCOMPARE(QFontInfo(font).family(), family);
    // Pixel sizes are whole numbers, so the cell can miss by the rounding of one step.
    QVERIFY2(qAbs(QFontMetrics(font).height() - cellHeight) <= 1,
             qPrintable(QStringLiteral("cell height %1").arg(QFontMetrics(font).height())));
}

// The rows cover point and pixel sizes, effects, weights, a font named by its style, a generic
// family, names that cannot be face names, and systemFont itself.
void TestFontMapping::savedFontLoadsBackTheSame_data() {
    QTest::addColumn<QFont>("font");

    QTest::newRow("fixed pitch, in points") << fontOf("DejaVu Sans Mono", 10);
    QTest::newRow("bold italic") << fontOf("DejaVu Serif", 14, QFont::Bold, true);
    QFont pixelSized = pixelFont(QStringLiteral("DejaVu Sans"), 17);
    pixelSized.setUnderline(true);
    pixelSized.setStrikeOut(true);
    QTest::newRow("pixel sized, underlined and struck out") << pixelSized;
    QTest::newRow("light") << fontOf("DejaVu Sans", 12, QFont::ExtraLight);
    QTest::newRow("named by its style, as the font dialog gives it")
        << QFontDatabase::font(QStringLiteral("DejaVu Serif"), QStringLiteral("Bold Italic"), 11);
    QFont plain = fontOf("DejaVu Sans", 9);
    plain.setStyleStrategy(QFont::NoAntialias);
    QTest::newRow("not antialiased") << plain;
    QTest::newRow("a generic family") << pixelFont(QStringLiteral("monospace"), 15);
    QTest::newRow("a family longer than a face name") << pixelFont(TestFonts::kLongFamily, 15);
    QTest::newRow("a family beyond single-byte text")
        << pixelFont(QStringLiteral("\u0428\u0440\u0438\u0444\u0442"), 15);
    QTest::newRow("the system font") << systemFont;
}

// A window's font goes into the Remote profile; a Whois window opened later shows the same font.
void TestFontMapping::savedFontLoadsBackTheSame() {
    QFETCH(QFont, font);

    // The window starts from the Remote defaults with systemFont as its fallback; setFont then
    // replaces its font.
    CViewStyle window(StyleProfile::defaults(StyleProfilePart::Remote), systemFont);
    window.setFont(font);
    // The window must show the font it was given before anything is saved.
    QCOMPARE(Resolved::of(window.font()), Resolved::of(font));
    QVERIFY(SaveStyleProfile(settings(), StyleProfilePart::Remote, window.profile()));

    // Loading by WindowKind::Whois must find the record that was saved under
    // StyleProfilePart::Remote.
    const CViewStyle later(LoadStyleProfile(settings(), WindowKind::Whois), systemFont);
    // The record is compared first, then what it resolves to, then the advance of a sample text,
    // which catches size or face differences that Resolved does not show.
    QCOMPARE(later.logicalFont(), window.logicalFont());
    QCOMPARE(Resolved::of(later.font()), Resolved::of(font));
    QCOMPARE(QFontMetrics(later.font()).horizontalAdvance(QStringLiteral("Kiv Wg")),
             QFontMetrics(font).horizontalAdvance(QStringLiteral("Kiv Wg")));
    // From here on every trip is exact.
    QCOMPARE(later.font(), window.font());
    // Converting the loaded font back gives the same record, and that record gives the same font
    // again: the round trip has settled.
    QCOMPARE(LogicalFontFromFont(later.font()), later.logicalFont());
    QCOMPARE(FontFromLogicalFont(LogicalFontFromFont(later.font()), systemFont), later.font());
}

// Fields a QFont has no counterpart for are saved as they were stored.
void TestFontMapping::windowSavesTheRecordItWasMadeFrom() {
    // Every field is set to an unusual value, so any field rebuilt from the QFont instead of
    // copied from the record would differ; the positive height 15 is a cell height.
    LogicalFont stored = recordOf("DejaVu Sans", 15);
    stored.width = 6;
    stored.escapement = 900;
    stored.orientation = 450;
    stored.weight = 350;
    stored.charSet = 238;
    stored.outPrecision = 7;
    stored.clipPrecision = 1;
    stored.quality = quint8(LogicalFont::Quality::ClearType);
    stored.pitchAndFamily = 0x62;
    StyleProfile profile = StyleProfile::defaults(StyleProfilePart::Document);
    profile.font = stored;

    const CViewStyle window(profile, systemFont);
    // profile() must return the record unchanged, not one rebuilt from the window's QFont.
    QCOMPARE(window.profile(), profile);
    // A window without a stored font saves the system font, so that later windows have it
    // explicitly.
    const CViewStyle unstyled(StyleProfile::defaults(StyleProfilePart::Document), systemFont);
    // The profile holds the system font as a record, while the window shows systemFont itself.
    QCOMPARE(unstyled.profile().font, std::optional(LogicalFontFromFont(systemFont)));
    QCOMPARE(unstyled.font(), systemFont);
}

QTEST_MAIN(TestFontMapping)
#include "tst_fontmapping.moc"
