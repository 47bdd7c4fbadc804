#pragma once
// Text at the boundary between the core (code page 932 bytes) and the widgets
// (QString), and the look shared by every part of the window.

#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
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

// The text of a message box broken into lines of at most width pixels in
// metrics, only where Japanese text may break: at blanks, after 。、！？ and
// closing brackets, before opening brackets, after the "\" or "/" of a path,
// and, where a clause is wider than a line, between a hiragana and the kanji,
// katakana or digit that begins the next phrase; where a phrase is wider than
// a line, where its katakana word meets a kanji one. Never inside a katakana
// word or a number with its counter (ドライブ, １文字): only a run wider than a
// line by itself is cut between characters, and never before a small kana,
// "ー" or closing punctuation. The text's own line ends stay; blanks at a
// break go.
QString BreakForBox(const QString& text, const QFontMetrics& metrics, int width);

// Gives box its text, broken by BreakForBox for the width that the box's label
// has on its screen, so that the box's own word wrap never breaks a line.
void SetBoxText(QMessageBox& box, const QString& text);

// The font of every text of the window and of its message boxes: a Japanese
// gothic whose full-width characters are one em wide, at the pixel size that
// fits every caption in its control.
QFont WindowFont();

// The look of the program, for the whole application: the classic grey style
// of the window's era (its frames carry their caption on the line, its buttons
// are raised) and the window's font, the same on every desktop so that every
// caption keeps fitting its control.
void ApplyWindowLook();

// Qt's own translations for the locale of the messages (LC_ALL, LC_MESSAGES,
// LANG), so that its standard dialogs and the edit menus of the text boxes
// speak the desktop's language: installed on the application, they stay until
// it ends. False when there are none for the locale (English, the C locale,
// or a system without Debian's qt6-translations-l10n).
bool LoadQtTranslations();

}  // namespace ver4
