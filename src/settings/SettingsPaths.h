#pragma once

// Every key path and value name Kiv keeps in its settings store, all below
// SettingsRoot::CurrentUser. Key paths use backslashes: they are key paths, not file paths.

#include <QString>

// Kiv's own keys.
inline const QString kKivKey = QStringLiteral("Software\\ORV\\Kiv");
inline const QString kWindowKey = QStringLiteral("Software\\ORV\\Kiv\\Window");
inline const QString kToolsKey = QStringLiteral("Software\\ORV\\Kiv\\Tools");
inline const QString kUserKey = QStringLiteral("Software\\ORV\\Kiv\\User");
inline const QString kFileXferKey = QStringLiteral("Software\\ORV\\Kiv\\FileXfer");
inline const QString kAddressBookKey = QStringLiteral("Software\\ORV\\Kiv\\AddressBook");

// Window kinds and the three sections each kind keeps below "Software\ORV\Kiv\Window\<kind>".
inline const QString kWindowKindLocal = QStringLiteral("Local");
inline const QString kWindowKindRemote = QStringLiteral("Remote");
inline const QString kWindowKindDocument = QStringLiteral("Document");
inline const QString kFontSubkey = QStringLiteral("Font");
inline const QString kColorsSubkey = QStringLiteral("Colors");
inline const QString kTabStopsSubkey = QStringLiteral("TabStops");

// Sound events: the scheme key marks that first-run set-up happened.
inline const QString kSoundSchemeKey = QStringLiteral("AppEvents\\Schemes\\Apps\\Kiv");
inline const QString kEventLabelsKey = QStringLiteral("AppEvents\\EventLabels");
inline const QString kCurrentSoundSubkey = QStringLiteral(".current");

// The key's default (unnamed) value.
inline const QString kValueDefault = QString();

// "Software\ORV\Kiv\Window"
inline const QString kValueAutoTile = QStringLiteral("AutoTile");
inline const QString kValueTileHorizontal = QStringLiteral("TileHorizontal");
inline const QString kValueX1 = QStringLiteral("x1");
inline const QString kValueY1 = QStringLiteral("y1");
inline const QString kValueX2 = QStringLiteral("x2");
inline const QString kValueY2 = QStringLiteral("y2");
inline const QString kValueMaxX1 = QStringLiteral("Max_x1");
inline const QString kValueMaxY1 = QStringLiteral("Max_y1");
inline const QString kValueMaxX2 = QStringLiteral("Max_x2");
inline const QString kValueMaxY2 = QStringLiteral("Max_y2");
inline const QString kValueMaximized = QStringLiteral("Maximized");

// "...\Window\<kind>\Font"
inline const QString kValueHeight = QStringLiteral("Height");
inline const QString kValueWidth = QStringLiteral("Width");
inline const QString kValueEscapement = QStringLiteral("Escapement");
inline const QString kValueOrientation = QStringLiteral("Orientation");
inline const QString kValueWeight = QStringLiteral("Weight");
inline const QString kValueItalic = QStringLiteral("Italic");
inline const QString kValueUnderline = QStringLiteral("Underline");
inline const QString kValueStrikeOut = QStringLiteral("StrikeOut");
inline const QString kValueCharSet = QStringLiteral("CharSet");
inline const QString kValueOutPrecision = QStringLiteral("OutPrecision");
inline const QString kValueClipPrecision = QStringLiteral("ClipPrecision");
inline const QString kValueQuality = QStringLiteral("Quality");
inline const QString kValuePitchAndFamily = QStringLiteral("PitchAndFamily");
inline const QString kValueFaceName = QStringLiteral("FaceName");

// "...\Window\<kind>\Colors"
inline const QString kValueTextRValue = QStringLiteral("TextRValue");
inline const QString kValueTextGValue = QStringLiteral("TextGValue");
inline const QString kValueTextBValue = QStringLiteral("TextBValue");
inline const QString kValueBackRValue = QStringLiteral("BackRValue");
inline const QString kValueBackGValue = QStringLiteral("BackGValue");
inline const QString kValueBackBValue = QStringLiteral("BackBValue");

// "...\Window\<kind>\TabStops"
inline const QString kValueTabStops = QStringLiteral("TabStops");

inline const QString kValueAnsweringMachine = QStringLiteral("AnsweringMachine"); // Tools
// Tools: the whois server asked when a whois entry names none (a host name or address).
inline const QString kValueWhoisServer = QStringLiteral("WhoisServer");
inline const QString kValueLocalUserName = QStringLiteral("LocalUserName"); // User
inline const QString kValueDownloadPath = QStringLiteral("DownloadPath");   // FileXfer
inline const QString kValueIPAddress = QStringLiteral("IPAddress"); // AddressBook\<nickname>

// "Software\ORV\Kiv\Window\<kind>\<section>", e.g. windowKindKey(kWindowKindLocal, kFontSubkey).
inline QString windowKindKey(const QString& kind, const QString& section) {
    return kWindowKey + QLatin1Char('\\') + kind + QLatin1Char('\\') + section;
}

// One address book entry; the subkey's name is the nickname.
inline QString addressBookEntryKey(const QString& nickname) {
    return kAddressBookKey + QLatin1Char('\\') + nickname;
}

// "AppEvents\Schemes\Apps\Kiv\<event>": its default value is the event's label.
inline QString soundEventKey(const QString& event) {
    return kSoundSchemeKey + QLatin1Char('\\') + event;
}

// "AppEvents\Schemes\Apps\Kiv\<event>\.current": its default value is the assigned WAV file.
inline QString soundEventCurrentKey(const QString& event) {
    return soundEventKey(event) + QLatin1Char('\\') + kCurrentSoundSubkey;
}

// "AppEvents\EventLabels\<event>": its default value is the event's label.
inline QString eventLabelKey(const QString& event) {
    return kEventLabelsKey + QLatin1Char('\\') + event;
}
