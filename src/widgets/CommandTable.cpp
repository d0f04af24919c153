/*
 * Holds the one static table of command definitions and the helpers that read it. CommandTable()
 * builds the list on first call from buildTable(). IsAccelerator() builds, also once, a flat list
 * of the first key combination of every key sequence in that table and answers membership from it.
 * StatusPrompt() and ToolTip() split a prompt at its first line break: the part before it goes to
 * the status bar and the part after it to the tooltip. When a prompt has no break, the menu text,
 * without its & marks or its tab-separated key text, serves as the tooltip.
 */
#include "widgets/CommandTable.h"

#include "base/CommandIds.h"

namespace {

// Each entry is the command id, menu text, prompt, key sequences and optionally the checkable
// flag; entries that omit the fifth field stay uncheckable through its default false. Undo, Cut,
// Copy and Paste carry two accelerators each, while their menu text names only the first. Entries
// with empty key lists, such as Delete and Empty, add nothing to IsAccelerator().
QList<CommandDefinition> buildTable() {
    using QKS = QKeySequence;
    using namespace Command;
    // Wraps the u"" literals so each text becomes a QString straight from UTF-16, with no 8-bit
    // conversion.
    auto S = [](const char16_t* text) { return QString::fromUtf16(text); };
    // Accelerators (every menu bar, whether or not the command has an item) and texts as the
    // menus show them. Del and Esc beside Delete and Empty are key texts, not accelerators: the
    // view's own keys give them their meaning.
    return {
        {LocalBroadcastWindow,
         S(u"&Local Broadcast Window\tCtrl+L"),
         S(u"Open the local broadcast window\nLocal Broadcast Window"),
         {QKS(Qt::CTRL | Qt::Key_L)}},
        {RemoteChatWindow,
         S(u"Re&mote Chat Window...\tCtrl+R"),
         S(u"Request a chat session with a remote Kiv user\nRemote Chat Window..."),
         {QKS(Qt::CTRL | Qt::Key_R)}},
        {FileNew,
         S(u"&New Text File\tCtrl+N"),
         S(u"Create a new document\nNew Text File"),
         {QKS(Qt::CTRL | Qt::Key_N)}},
        {FileOpen,
         S(u"&Open Text File...\tCtrl+O"),
         S(u"Open an existing document\nOpen Text File"),
         {QKS(Qt::CTRL | Qt::Key_O)}},
        {FileClose, S(u"&Close"), S(u"Close the active document\nClose"), {}},
        {FileSave,
         S(u"&Save\tCtrl+S"),
         S(u"Save the active document\nSave"),
         {QKS(Qt::CTRL | Qt::Key_S)}},
        {FileSaveAs,
         S(u"Save &As..."),
         S(u"Save the active document with a new name\nSave As"),
         {}},
        {Send, S(u"Send..."), S(u"Send a file to the selected remote window\nSend File..."), {}},
        {FingerWindow,
         S(u"Finger Window...\tCtrl+F"),
         S(u"Open a Finger window to \"Finger\" an internet e-mail address\nFinger Window..."),
         {QKS(Qt::CTRL | Qt::Key_F)}},
        {WhoisWindow,
         S(u"Whois Window...\tCtrl+W"),
         S(u"Open a Whois window to do a \"Whois\" lookup for an internet address\nWhois "
           u"Window..."),
         {QKS(Qt::CTRL | Qt::Key_W)}},
        {Print,
         S(u"&Print...\tCtrl+P"),
         S(u"Print the active document\nPrint"),
         {QKS(Qt::CTRL | Qt::Key_P)}},
        {PrintPreview, S(u"Print Pre&view"), S(u"Display full pages\nPrint Preview"), {}},
        {PrintSetup,
         S(u"P&rint Setup..."),
         S(u"Change the printer and printing options\nPrint Setup"),
         {}},
        {RecentFile1, S(u"Recent File"), S(u"Open this document"), {}},
        {RecentFile1 + 1, S(u"Recent File"), S(u"Open this document"), {}},
        {RecentFile1 + 2, S(u"Recent File"), S(u"Open this document"), {}},
        {RecentFile4, S(u"Recent File"), S(u"Open this document"), {}},
        {AppExit, S(u"E&xit"), S(u"Quit the application; prompts to save documents\nExit"), {}},

        {Undo,
         S(u"&Undo\tCtrl+Z"),
         S(u"Undo the last action\nUndo"),
         {QKS(Qt::CTRL | Qt::Key_Z), QKS(Qt::ALT | Qt::Key_Backspace)}},
        {Cut,
         S(u"Cu&t\tCtrl+X"),
         S(u"Cut the selection and put it on the Clipboard\nCut"),
         {QKS(Qt::CTRL | Qt::Key_X), QKS(Qt::SHIFT | Qt::Key_Delete)}},
        {Copy,
         S(u"&Copy\tCtrl+C"),
         S(u"Copy the selection and put it on the Clipboard\nCopy"),
         {QKS(Qt::CTRL | Qt::Key_C), QKS(Qt::CTRL | Qt::Key_Insert)}},
        {Paste,
         S(u"&Paste\tCtrl+V"),
         S(u"Insert Clipboard contents\nPaste"),
         {QKS(Qt::CTRL | Qt::Key_V), QKS(Qt::SHIFT | Qt::Key_Insert)}},
        {Delete, S(u"&Delete\tDel"), S(u"Delete the selection\nDelete"), {}},
        {CopyLocalIp,
         S(u"Copy Local IP\tCtrl+I"),
         S(u"Copy the Local IP number to the clipboard\nCopy Local IP"),
         {QKS(Qt::CTRL | Qt::Key_I)}},
        {Empty, S(u"&Empty\tEsc"), S(u"Clears the entire Local Broadcast Window\nEmpty"), {}},
        {Snapshot,
         S(u"&Snapshot"),
         S(u"Copy the current window's text to a new document window\nSnapshot"),
         {}},

        {AnsweringMachine,
         S(u"Answering Machine"),
         S(u"Toggle the Answering Machine's operating status"),
         {},
         true},
        {AreYouStillThere,
         S(u"Are you still there?"),
         S(u"Play the \"Are you still there?\" sound on the remote end\nAre you still there?"),
         {}},
        {LocalUserName, S(u"Local &User Name..."), S(u"Set Local User Name\nSet Local Name"), {}},
        {DownloadPath,
         S(u"Download Path..."),
         S(u"Enter the path where you would like all downloaded files to be stored"),
         {}},
        {Sounds, S(u"S&ounds..."), S(u"Choose the sound Kiv plays for each event\nSounds"), {}},
        {SaveFontColorTabSettings,
         S(u"Save &Font, Color, and Tab Settings..."),
         S(u"Saves the currently selected fonts, colors, and tab stops"),
         {}},
        {ForgetAllSettings,
         S(u"Forget ALL Settings..."),
         S(u"Remove all registry entries for Kiv\nForget settings"),
         {}},

        {ViewToolbar, S(u"&Toolbar"), S(u"Show or hide the toolbar\nToggle ToolBar"), {}, true},
        {ViewStatusBar,
         S(u"&Status Bar"),
         S(u"Show or hide the status bar\nToggle StatusBar"),
         {},
         true},
        {SetFont,
         S(u"Set &Font..."),
         S(u"Change the font and color of the text in this window"),
         {}},
        {SetBackgroundColor,
         S(u"Set &Background Color..."),
         S(u"Change the background color of this window"),
         {}},
        {SetTabStops,
         S(u"Set Tab Stops..."),
         S(u"Set the tab stops for this window\nSet tabs tops"),
         {}},
        {WordWrap, S(u"&Word Wrap"), S(u"Toggle word wrapping for this document"), {}, true},

        {AutoTile,
         S(u"Auto &Tile"),
         S(u"Automatically tile all windows whenever a new window is opened\nAuto Tile Windows"),
         {},
         true},
        {TileHorizontal,
         S(u"Tile &Horizontal"),
         S(u"Arrange windows as non-overlapping tiles\nTile Horizontally"),
         {}},
        {TileVertical,
         S(u"Tile &Vertical"),
         S(u"Arrange windows as non-overlapping tiles\nTile Vertically"),
         {}},
        {Cascade, S(u"&Cascade"), S(u"Arrange windows so they overlap\nCascade Windows"), {}},
        {ArrangeIcons,
         S(u"&Arrange Icons"),
         S(u"Arrange icons at the bottom of the window\nArrange Icons"),
         {}},
        {CloseAllRemoteWindows,
         S(u"Close All Remote Windows"),
         S(u"Close all remote windows, disconnecting all chat connections\nClose All Remote "
           u"Windows"),
         {}},
        {CloseAllDocumentWindows,
         S(u"Close All Document Windows"),
         S(u"Close all document windows; prompts to save any unsaved files\nClose All Document "
           u"Windows"),
         {}},
        {CloseAllWindows,
         S(u"Close All Windows"),
         S(u"Close all windows, disconnecting all chat connections\nClose All Windows"),
         {}},
        {AppAbout,
         S(u"&About Kiv..."),
         S(u"Display program information, version number and copyright\nAbout"),
         {}},
        {NextPane,
         S(u"Next Pane"),
         S(u"Switch to the next window pane\nNext Pane"),
         {QKS(Qt::Key_F6)}},
        {PreviousPane,
         S(u"Previous Pane"),
         S(u"Switch back to the previous window pane\nPrevious Pane"),
         {QKS(Qt::SHIFT | Qt::Key_F6)}},
    };
}

} // namespace

const QList<CommandDefinition>& CommandTable() {
    // A function-local static, built once on the first call; every caller receives the same list
    // by reference.
    static const QList<CommandDefinition> table = buildTable();
    return table;
}

bool IsAccelerator(const QKeyCombination& key) {
    // Built once; because it reads CommandTable(), that table is built first if nothing has asked
    // for it yet.
    static const QList<QKeyCombination> accelerators = [] {
        QList<QKeyCombination> keys;
        for (const CommandDefinition& definition : CommandTable()) {
            // Only the first combination of each sequence is taken. Every sequence in the table is
            // a single key, so nothing is lost, and Undo contributes both Ctrl+Z and
            // Alt+Backspace.
            for (const QKeySequence& sequence : definition.keys)
                keys.append(sequence[0]);
        }
        return keys;
    }();
    // The match is on key and modifiers together, so Shift+Delete matches while plain Delete does
    // not, since the Delete entry has no keys.
    return accelerators.contains(key);
}

QString StatusPrompt(const QString& prompt) {
    // Section 0 to 0 is the text before the first line break, or the whole prompt when there is
    // none: "Close the active document\nClose" gives "Close the active document".
    return prompt.section(QLatin1Char('\n'), 0, 0);
}

QString ToolTip(const CommandDefinition& definition) {
    // Everything after the first break, including any further breaks. The Whois prompt's split
    // literal joins into one string, so its tooltip is "Whois Window...".
    if (definition.prompt.contains(QLatin1Char('\n')))
        return definition.prompt.section(QLatin1Char('\n'), 1);
    // The fallback for prompts without a break: "Set &Font..." keeps its whole text before any tab
    // and drops the & to give "Set Font...", and "Answering Machine" stays as it is.
    return definition.text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
}
