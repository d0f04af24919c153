// Style profiles in their stored form, with the core library only: what a profile reads from
// the store, with every default and edge rule, and exactly what saving one writes.

#include "StyleTestSupport.h"

#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "style/StyleProfile.h"

#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace StyleTestSupport;

namespace {

// These are the default colours load_data expects: black text on white, or on light grey for the
// Remote part.
constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kWhite{255, 255, 255};
constexpr RgbColor kLightGrey{192, 192, 192};

// A record with every field different from its default and from the others.
LogicalFont everyField() {
    // Each field gets a distinct value, so a field read from or written to the wrong name is
    // caught.
    LogicalFont font;
    font.height = -17;
    font.width = 9;
    font.escapement = 900;
    font.orientation = -450;
    font.weight = 700;
    font.italic = 1;
    font.underline = 2;
    font.strikeOut = 3;
    font.charSet = 238;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 5;
    font.pitchAndFamily = 0x31;
    font.faceName = "Courier New";
    return font;
}

// A font of std::nullopt means the profile carries no font record.
StyleProfile profileOf(std::optional<LogicalFont> font, RgbColor text, RgbColor background,
                       qint32 tabStops) {
    StyleProfile profile;
    profile.font = font;
    profile.textColor = text;
    profile.backgroundColor = background;
    profile.tabStops = tabStops;
    return profile;
}

// All other fields keep their LogicalFont defaults, which is what loading a lone Height value
// yields.
LogicalFont heightOnly(qint32 height) {
    LogicalFont font;
    font.height = height;
    return font;
}

// A value as EnumerateValue reports it: name, type code, and the number or the text.
struct Listed {
    QString name;
    // The type code tells a number from a text. The unused one of number and text stays 0 or
    // empty, so equality compares all four fields.
    int typeCode;
    qint32 number;
    QByteArray text;
    // QCOMPARE on lists of Listed needs this equality.
    bool operator==(const Listed& other) const {
        return name == other.name && typeCode == other.typeCode && number == other.number &&
               text == other.text;
    }
};

Listed listedNumber(const char* name, qint32 value) {
    // The kEnumeratedNumber type code with an empty text is how a number value is expected to be
    // listed.
    return {QString::fromLatin1(name), CSettingsKey::kEnumeratedNumber, value, QByteArray()};
}

Listed listedText(const char* name, const QByteArray& value) {
    // The kEnumeratedText type code with number 0 is how a text value is expected to be listed.
    return {QString::fromLatin1(name), CSettingsKey::kEnumeratedText, 0, value};
}

// A key that cannot be opened gives an empty list, so a missing key equals a key without values.
// The list keeps the store's enumeration order, which the expected lists must match.
QList<Listed> listValues(CSettingsStore& settings, const QString& path) {
    QList<Listed> values;
    CSettingsKey key(settings);
    if (!key.Open(SettingsRoot::CurrentUser, path, false))
        return values;
    Listed value;
    for (int index = 0;
         key.EnumerateValue(index, value.name, value.text, value.number, value.typeCode); ++index)
        values.append(value);
    return values;
}

// QCOMPARE prints Listed values through this overload on a mismatch. The string is copied with
// qstrdup because QTest deletes what toString returns.
char* toString(const Listed& value) {
    return qstrdup(QStringLiteral("%1 (type %2) = %3 \"%4\"")
                       .arg(value.name)
                       .arg(value.typeCode)
                       .arg(value.number)
                       .arg(QString::fromLatin1(value.text))
                       .toLocal8Bit()
                       .constData());
}

} // namespace

// The metatype lets QList<Listed> be a data column.
Q_DECLARE_METATYPE(QList<Listed>)

class TestStyleProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void partsAndKeys_data();
    void partsAndKeys();
    void load_data();
    void load();
    void loadingCreatesNoKeys();
    void saveWritesTheStoredForm_data();
    void saveWritesTheStoredForm();
    void savedProfileLoadsBack_data();
    void savedProfileLoadsBack();
    void saveFailsWithoutAStore();

private:
    // The store is made new in init and destroyed in cleanup, so each test function starts with an
    // empty store in a fresh folder.
    std::unique_ptr<TemporaryStore> store;
    CSettingsStore& settings() { return store->settings; }
};

void TestStyleProfile::init() {
    store = std::make_unique<TemporaryStore>();
    QVERIFY(store->folder.isValid());
    // The store must be usable before any test writes to it.
    QVERIFY(settings().isAvailable());
}

void TestStyleProfile::cleanup() {
    store.reset();
}

void TestStyleProfile::partsAndKeys_data() {
    QTest::addColumn<WindowKind>("kind");
    QTest::addColumn<StyleProfilePart>("part");
    QTest::addColumn<QString>("fontKey");

    // Local and Document each have their own part; Remote, Finger and Whois all share the Remote
    // part.
    QTest::newRow("Local") << WindowKind::Local << StyleProfilePart::Local
                           << QStringLiteral("Software\\ORV\\Kiv\\Window\\Local\\Font");
    QTest::newRow("Document") << WindowKind::Document << StyleProfilePart::Document
                              << QStringLiteral("Software\\ORV\\Kiv\\Window\\Document\\Font");
    for (auto [name, kind] :
         {std::pair{"Remote", WindowKind::Remote}, std::pair{"Finger", WindowKind::Finger},
          std::pair{"Whois", WindowKind::Whois}})
        QTest::newRow(name) << kind << StyleProfilePart::Remote
                            << QStringLiteral("Software\\ORV\\Kiv\\Window\\Remote\\Font");
}

void TestStyleProfile::partsAndKeys() {
    QFETCH(WindowKind, kind);
    QFETCH(StyleProfilePart, part);
    QFETCH(QString, fontKey);

    QCOMPARE(StyleProfilePartOf(kind), part);
    // The key is the Window path, then the part's name, then the subkey name given.
    QCOMPARE(StyleProfileKey(part, QStringLiteral("Font")), fontKey);
}

void TestStyleProfile::load_data() {
    QTest::addColumn<WindowKind>("kind");
    QTest::addColumn<QList<Stored>>("stored");
    QTest::addColumn<StyleProfile>("expected");

    const QList<std::pair<const char*, WindowKind>> kinds{{"Local", WindowKind::Local},
                                                          {"Remote", WindowKind::Remote},
                                                          {"Document", WindowKind::Document},
                                                          {"Finger", WindowKind::Finger},
                                                          {"Whois", WindowKind::Whois}};
    for (auto [name, kind] : kinds) {
        const RgbColor background =
            StyleProfilePartOf(kind) == StyleProfilePart::Remote ? kLightGrey : kWhite;
        // With nothing stored, every kind gets no font, black text and 32 tab stops. The
        // background is light grey for kinds in the Remote part and white otherwise.
        QTest::addRow("%s, nothing stored", name)
            << kind << QList<Stored>() << profileOf(std::nullopt, kBlack, background, 32);
    }

    // Every value of the Remote profile is stored, so all three Remote-part kinds must read back
    // the whole profile.
    const QList<Stored> wholeRemote =
        fontValues("Remote\\Font", everyField()) +
        QList<Stored>{
            number("Remote\\Colors", "TextRValue", 10), number("Remote\\Colors", "TextGValue", 20),
            number("Remote\\Colors", "TextBValue", 30), number("Remote\\Colors", "BackRValue", 255),
            number("Remote\\Colors", "BackGValue", 0),  number("Remote\\Colors", "BackBValue", 0),
            number("Remote\\TabStops", "TabStops", 64)};
    const StyleProfile wholeProfile = profileOf(everyField(), {10, 20, 30}, {255, 0, 0}, 64);
    for (auto [name, kind] :
         {std::pair{"Remote", WindowKind::Remote}, std::pair{"Finger", WindowKind::Finger},
          std::pair{"Whois", WindowKind::Whois}})
        QTest::addRow("%s, whole Remote profile", name) << kind << wholeRemote << wholeProfile;
    // A Document window ignores the stored Remote values and still gets its own defaults.
    QTest::newRow("Local and Document do not read the Remote profile")
        << WindowKind::Document << wholeRemote << profileOf(std::nullopt, kBlack, kWhite, 32);

    // Height alone makes a font; the other fields keep their defaults.
    QTest::newRow("Height alone is a font")
        << WindowKind::Local << QList<Stored>{number("Local\\Font", "Height", -13)}
        << profileOf(heightOnly(-13), kBlack, kWhite, 32);
    LogicalFont noFont = everyField();
    // Height -1 marks "no font", even with every other field stored next to it.
    noFont.height = -1;
    QTest::newRow("Height -1 means no font, whatever else is stored")
        << WindowKind::Local << fontValues("Local\\Font", noFont)
        << profileOf(std::nullopt, kBlack, kWhite, 32);
    // Without Height there is no font, even though Weight and FaceName are stored.
    QTest::newRow("no Height means no font")
        << WindowKind::Local
        << QList<Stored>{number("Local\\Font", "Weight", 700),
                         text("Local\\Font", "FaceName", "Courier New")}
        << profileOf(std::nullopt, kBlack, kWhite, 32);

    LogicalFont lowBytes = heightOnly(20);
    lowBytes.italic = 1;
    lowBytes.charSet = 0xEE;
    lowBytes.pitchAndFamily = 0xFF;
    lowBytes.weight = -5; // numbers, unlike bytes, are kept whole
    // 0x101 gives 1, 0x7FEE gives 0xEE and -1 gives 0xFF; Weight -5 stays -5.
    QTest::newRow("byte fields take the low byte")
        << WindowKind::Document
        << QList<Stored>{number("Document\\Font", "Height", 20),
                         number("Document\\Font", "Italic", 0x101),
                         number("Document\\Font", "CharSet", 0x7FEE),
                         number("Document\\Font", "PitchAndFamily", -1),
                         number("Document\\Font", "Weight", -5)}
        << profileOf(lowBytes, kBlack, kWhite, 32);

    LogicalFont cutName = heightOnly(-12);
    // 31 characters are kept of the 40 stored.
    cutName.faceName = QByteArray(31, 'x');
    QTest::newRow("face name of 40 characters cut to 31")
        << WindowKind::Document
        << QList<Stored>{number("Document\\Font", "Height", -12),
                         text("Document\\Font", "FaceName", QByteArray(40, 'x'))}
        << profileOf(cutName, kBlack, kWhite, 32);
    LogicalFont latin1Name = heightOnly(-12);
    // The face name is a byte array, so the single byte 0xE9 is kept as it is, not converted.
    latin1Name.faceName = "Caf\xe9 Sans";
    QTest::newRow("face name in single-byte text")
        << WindowKind::Document
        << QList<Stored>{number("Document\\Font", "Height", -12),
                         text("Document\\Font", "FaceName", "Caf\xe9 Sans")}
        << profileOf(latin1Name, kBlack, kWhite, 32);

    const QList<Stored> textColor{number("Remote\\Colors", "TextRValue", 1),
                                  number("Remote\\Colors", "TextGValue", 2),
                                  number("Remote\\Colors", "TextBValue", 3)};
    // Each colour is judged on its own. A missing BackGValue makes the background fall back to the
    // Remote default, while the complete text triple is kept.
    QTest::newRow("no BackGValue: default background, complete text colour kept")
        << WindowKind::Remote
        << textColor + QList<Stored>{number("Remote\\Colors", "BackRValue", 255),
                                     number("Remote\\Colors", "BackBValue", 255)}
        << profileOf(std::nullopt, {1, 2, 3}, kLightGrey, 32);
    // The same missing component in the Document part falls back to white.
    QTest::newRow("no BackGValue in a white part")
        << WindowKind::Document
        << QList<Stored>{number("Document\\Colors", "BackRValue", 0),
                         number("Document\\Colors", "BackBValue", 0)}
        << profileOf(std::nullopt, kBlack, kWhite, 32);
    // One negative component sends the whole text colour to black, while the complete background
    // is kept.
    QTest::newRow("a negative text component: black text, background kept")
        << WindowKind::Local << QList<Stored>{number("Local\\Colors", "TextRValue", 200),
                                              number("Local\\Colors", "TextGValue", -1),
                                              number("Local\\Colors", "TextBValue", 200),
                                              number("Local\\Colors", "BackRValue", 0),
                                              number("Local\\Colors", "BackGValue", 0),
                                              number("Local\\Colors", "BackBValue", 128)}
        << profileOf(std::nullopt, kBlack, {0, 0, 128}, 32);
    // 266 gives 10, 0x1FF gives 255 and 0 stays 0; with no background stored it stays white.
    QTest::newRow("colour components take the low byte")
        << WindowKind::Local
        << QList<Stored>{number("Local\\Colors", "TextRValue", 256 + 10),
                         number("Local\\Colors", "TextGValue", 0x1FF),
                         number("Local\\Colors", "TextBValue", 0)}
        << profileOf(std::nullopt, {10, 255, 0}, kWhite, 32);

    // The TabStops key exists but holds no TabStops value, so the default 32 is used.
    QTest::newRow("TabStops key without its value")
        << WindowKind::Local << QList<Stored>{number("Local\\TabStops", "Other", 8)}
        << profileOf(std::nullopt, kBlack, kWhite, 32);
    // 0 and -4 come back unchanged, so loading does not limit the range of tab stops.
    for (qint32 tabStops : {16, 0, -4})
        QTest::addRow("tab stops %d", tabStops)
            << WindowKind::Local << QList<Stored>{number("Local\\TabStops", "TabStops", tabStops)}
            << profileOf(std::nullopt, kBlack, kWhite, tabStops);
}

void TestStyleProfile::load() {
    QFETCH(WindowKind, kind);
    QFETCH(QList<Stored>, stored);
    QFETCH(StyleProfile, expected);

    // The row's values are written straight into the store before loading.
    QVERIFY(StyleTestSupport::storeValues(settings(), stored));
    QCOMPARE(LoadStyleProfile(settings(), kind), expected);
}

void TestStyleProfile::loadingCreatesNoKeys() {
    // Loading from an empty store for each part must not create any key, not even "Software".
    for (WindowKind kind : {WindowKind::Local, WindowKind::Remote, WindowKind::Document})
        LoadStyleProfile(settings(), kind);
    CSettingsKey key(settings());
    QVERIFY(!key.Open(SettingsRoot::CurrentUser, QStringLiteral("Software"), false));
}

void TestStyleProfile::saveWritesTheStoredForm_data() {
    QTest::addColumn<StyleProfile>("profile");
    QTest::addColumn<QList<Listed>>("font");

    // This is the enumeration order the font values must come back in.
    QList<Listed> wholeFont{
        listedNumber("Height", -17),          listedNumber("Width", 9),
        listedNumber("Escapement", 900),      listedNumber("Orientation", -450),
        listedNumber("Weight", 700),          listedNumber("Italic", 1),
        listedNumber("Underline", 2),         listedNumber("StrikeOut", 3),
        listedNumber("CharSet", 238),         listedNumber("OutPrecision", 3),
        listedNumber("ClipPrecision", 2),     listedNumber("Quality", 5),
        listedNumber("PitchAndFamily", 0x31), listedText("FaceName", "Courier New")};
    QTest::newRow("whole font") << profileOf(everyField(), {1, 2, 3}, {250, 251, 252}, 48)
                                << wholeFont;

    LogicalFont longName = everyField();
    longName.faceName = QByteArray(40, 'n');
    // The same list with only the last entry replaced: saving cuts the 40-character name to 31.
    wholeFont.last() = listedText("FaceName", QByteArray(31, 'n'));
    QTest::newRow("face name cut to 31")
        << profileOf(longName, {1, 2, 3}, {250, 251, 252}, 48) << wholeFont;

    // Without a font only Height -1 is written; no other font value appears.
    QTest::newRow("no font: Height -1") << profileOf(std::nullopt, {1, 2, 3}, {250, 251, 252}, 48)
                                        << QList<Listed>{listedNumber("Height", -1)};
}

void TestStyleProfile::saveWritesTheStoredForm() {
    QFETCH(StyleProfile, profile);
    QFETCH(QList<Listed>, font);

    // A freshly made store holds nothing, so the lists below contain only what this save wrote.
    QVERIFY(SaveStyleProfile(settings(), StyleProfilePart::Document, profile));

    const QString window = QStringLiteral("Software\\ORV\\Kiv\\Window\\Document\\");
    QCOMPARE(listValues(settings(), window + QStringLiteral("Colors")),
             (QList<Listed>{listedNumber("TextRValue", 1), listedNumber("TextGValue", 2),
                            listedNumber("TextBValue", 3), listedNumber("BackRValue", 250),
                            listedNumber("BackGValue", 251), listedNumber("BackBValue", 252)}));
    QCOMPARE(listValues(settings(), window + QStringLiteral("Font")), font);
    QCOMPARE(listValues(settings(), window + QStringLiteral("TabStops")),
             QList<Listed>{listedNumber("TabStops", 48)});
    // Nothing else: the other parts stay unstored.
    CSettingsKey key(settings());
    QVERIFY(
        key.Open(SettingsRoot::CurrentUser, QStringLiteral("Software\\ORV\\Kiv\\Window"), false));
    QString subkey;
    QVERIFY(key.EnumerateSubkey(0, subkey));
    QCOMPARE(subkey, QStringLiteral("Document"));
    // Exactly one subkey, Document, must exist below Window.
    QVERIFY(!key.EnumerateSubkey(1, subkey));
}

void TestStyleProfile::savedProfileLoadsBack_data() {
    QTest::addColumn<StyleProfilePart>("part");
    QTest::addColumn<StyleProfile>("saved");

    LogicalFont extremes;
    // The extremes cover the qint32 limits for the numbers, 255 in every byte field, and the
    // longest face name kept.
    extremes.height = std::numeric_limits<qint32>::min();
    extremes.width = std::numeric_limits<qint32>::max();
    extremes.weight = -1;
    extremes.italic = extremes.underline = extremes.strikeOut = 255;
    extremes.charSet = extremes.outPrecision = extremes.clipPrecision = 255;
    extremes.quality = extremes.pitchAndFamily = 255;
    extremes.faceName = QByteArray(31, '\xff');

    for (auto [name, part] : {std::pair{"Local", StyleProfilePart::Local},
                              std::pair{"Remote", StyleProfilePart::Remote},
                              std::pair{"Document", StyleProfilePart::Document}}) {
        QTest::addRow("%s, every field", name)
            << part << profileOf(everyField(), {0, 128, 255}, {255, 128, 0}, 20);
        QTest::addRow("%s, extreme values", name)
            << part << profileOf(extremes, {255, 255, 255}, {0, 0, 0}, -7);
        QTest::addRow("%s, no font over a stored one", name)
            << part << profileOf(std::nullopt, {1, 1, 1}, {2, 2, 2}, 32);
    }
}

void TestStyleProfile::savedProfileLoadsBack() {
    QFETCH(StyleProfilePart, part);
    QFETCH(StyleProfile, saved);

    // A font saved before; a profile without a font must not bring it back.
    QVERIFY(SaveStyleProfile(settings(), part, profileOf(everyField(), {}, {}, 8)));
    QVERIFY(SaveStyleProfile(settings(), part, saved));
    // The round trip is exact, field by field.
    QCOMPARE(LoadStyleProfile(settings(), part), saved);
    for (StyleProfilePart other :
         {StyleProfilePart::Local, StyleProfilePart::Remote, StyleProfilePart::Document}) {
        // Saving one part writes nothing into the other two, which still load as defaults.
        if (other != part)
            QCOMPARE(LoadStyleProfile(settings(), other), StyleProfile::defaults(other));
    }
}

void TestStyleProfile::saveFailsWithoutAStore() {
    // A store whose folder is a file can never be opened.
    const QString blocker = store->folder.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Creating the store's folder inside a regular file cannot succeed.
    CSettingsStore unavailable(blocker + QStringLiteral("/settings.db"), 0);

    // Saving reports the failure by returning false.
    QVERIFY(!SaveStyleProfile(unavailable, StyleProfilePart::Remote,
                              profileOf(everyField(), {1, 2, 3}, {4, 5, 6}, 8)));
    // Loading from a store that cannot be opened gives the part's defaults.
    QCOMPARE(LoadStyleProfile(unavailable, StyleProfilePart::Remote),
             StyleProfile::defaults(StyleProfilePart::Remote));
}

// QTEST_GUILESS_MAIN runs the tests with only a core application, as no widget is used here.
QTEST_GUILESS_MAIN(TestStyleProfile)
#include "tst_styleprofile.moc"
