#pragma once
// Text at the boundary between the core (code page 932 bytes) and the widgets
// (QString), and the look shared by every part of the window.

#include <QFont>
#include <QString>
#include <string>
#include <string_view>

namespace ver4 {

// For display: the characters of code page 932 text (a byte sequence without a
// form is shown as U+FFFD; display only, never written back).
QString ToDisplay(std::string_view cp932);
// A text of the texts table, for display.
QString ToDisplay(std::u8string_view text);
// Code page 932 of what the user typed. A character without a code page 932
// form becomes "?", which no path may hold, so a path typed with one is refused
// by the path check instead of being altered silently into another folder.
std::string FromDisplay(const QString& text);

// The font of every text of the window and of its message boxes: a Japanese
// gothic whose full-width characters are one em wide, at the pixel size that
// fits every caption in its control.
QFont WindowFont();

// The look of the program, for the whole application: the classic grey style
// of the window's era (its frames carry their caption on the line, its buttons
// are raised) and the window's font, the same on every desktop so that every
// caption keeps fitting its control.
void ApplyWindowLook();

}  // namespace ver4
