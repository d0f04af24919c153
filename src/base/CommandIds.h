#pragma once

// Command numbers of menu items, accelerators and toolbar buttons. The numbers are fixed: they
// are the one table of them in the code.
namespace Command {
enum Id : int {
    LocalBroadcastWindow = 32772,
    RemoteChatWindow = 32773,
    Delete = 32774,
    AutoTile = 32775,
    CloseAllRemoteWindows = 32776,
    CloseAllDocumentWindows = 32777,
    CloseAllWindows = 32778,
    LocalUserName = 32784,
    FingerWindow = 32786,
    SetFont = 32789,
    SetBackgroundColor = 32790,
    SaveFontColorTabSettings = 32793,
    WhoisWindow = 32794,
    Empty = 32797,
    Snapshot = 32798,
    WordWrap = 32801,
    SetTabStops = 32802,
    CopyLocalIp = 32803,
    Send = 32805,
    ForgetAllSettings = 32806,
    DownloadPath = 32807,
    AnsweringMachine = 32811,
    AreYouStillThere = 32812,
    // Not a command of the original menus: Linux has no sound control panel that knows Kiv.
    Sounds = 32813,
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    FileSaveAs = 57604,
    PrintSetup = 57606,
    Print = 57607,
    PrintPreview = 57609,
    RecentFile1 = 57616,
    RecentFile4 = 57619,
    AppAbout = 57664,
    AppExit = 57665,
    Copy = 57634,
    Cut = 57635,
    Paste = 57637,
    Undo = 57643,
    ArrangeIcons = 57649,
    Cascade = 57650,
    TileHorizontal = 57651,
    TileVertical = 57652,
    NextPane = 57680,
    PreviousPane = 57681,
    ViewToolbar = 59392,
    ViewStatusBar = 59393,
};
} // namespace Command

// Whether a command can be chosen now, and whether its menu item shows a check mark.
struct CommandState {
    bool enabled = true;
    bool checked = false;
};
