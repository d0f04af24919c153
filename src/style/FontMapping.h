#pragma once

#include "style/LogicalFont.h"

#include <QFont>

// The one place where a stored logical-font record becomes the QFont a window shows, and a
// window's QFont becomes the record that is stored. docs/style.md has the table of fields.
//
// Height, weight, italic, underline, strike-out, face name, pitch and family, and quality map
// onto QFont. Width, escapement, orientation, character set and the two precisions have no
// counterpart for a plain text editor: a window keeps the record it was made from (CViewStyle)
// and saves that, so they are stored again as they came.
//
// "The same font": a record made from a font and turned back into a font gives a font that
// resolves to the same family, pixel size, weight, italic, fixed pitch, underline and strike-out;
// from then on every trip gives the same record and an equal QFont.

// Heights are taken as at most this many pixels, so that a damaged store cannot have a window
// render glyphs of absurd size.
constexpr int kMaxFontPixelSize = 2048;

// The font made from a record. `systemFont`, the font the window has of itself, gives what the
// record leaves open: the size for a height of 0, and the face for an empty face name that asks
// for no pitch or family.
QFont FontFromLogicalFont(const LogicalFont& record, const QFont& systemFont);

// The record of a font as a window saves it: the height as a character height in pixels, the
// pitch of the face the font resolves to, and a face name of at most 31 single-byte characters
// (the family asked for, or else the one found, or empty when neither is single-byte text).
LogicalFont LogicalFontFromFont(const QFont& font);
