#pragma once

class CViewStyle;
class QWidget;

// The style commands of a window: each asks the user with its dialog, over `parent`, and changes
// `style` when the user confirms. True when the style changed; the window then applies it again.
// False when the user cancelled, or when `parent` went away while the dialog was open.

// "Font": the font and the text colour.
bool ChooseFontAndColor(QWidget* parent, CViewStyle& style);
// Qt's colour dialog: the background colour.
bool ChooseBackgroundColor(QWidget* parent, CViewStyle& style);
// "Set tab stops": the spacing in characters, stored as dialog units (4 to a character).
bool ChooseTabStops(QWidget* parent, CViewStyle& style);

using StyleChoice = bool (*)(QWidget* parent, CViewStyle& style);

// The choice that carries out a style command (Set Font, Set Background Color, Set Tab Stops),
// or none for any other command.
StyleChoice StyleChoiceFor(int command);
