#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>

// Every command of the menus, accelerators and toolbar: its menu text, its prompt (the status-bar
// text, then after a line break the toolbar's tooltip) and its accelerator keys. Text after a
// tab is shown beside the menu item; only `keys` are accelerators.
struct CommandDefinition {
    int command = 0;
    QString text;
    QString prompt;
    QList<QKeySequence> keys;
    bool checkable = false;
};

const QList<CommandDefinition>& CommandTable();

// Whether `key` (a key and its modifiers) is one of the accelerators. Windows leave these keys to
// their commands, so that the commands' enabling rules decide what they do.
bool IsAccelerator(const QKeyCombination& key);

// The first line of a prompt, shown in the status bar.
QString StatusPrompt(const QString& prompt);
// The tooltip after the prompt's line break, or the menu text without its & and key text.
QString ToolTip(const CommandDefinition& definition);
