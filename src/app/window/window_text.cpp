#include "app/window/window_text.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <algorithm>

#include "platform/cp932.h"

namespace ver4 {

QString ToDisplay(std::string_view cp932) {
  const std::string utf8 = Cp932ToUtf8Lossy(cp932);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ToDisplay(std::u8string_view text) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                           static_cast<qsizetype>(text.size()));
}

std::string FromDisplay(const QString& text) {
  const QByteArray whole = text.toUtf8();
  if (std::optional<std::string> cp932 = Utf8ToCp932({whole.constData(), size_t(whole.size())})) {
    return *cp932;
  }
  // Character by character (a surrogate pair is one character).
  std::string out;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray one = text.mid(i, n).toUtf8();
    std::optional<std::string> cp932 = Utf8ToCp932({one.constData(), size_t(one.size())});
    out += cp932 ? *cp932 : std::string("?");
    i += n;
  }
  return out;
}

namespace {

bool IsBlank(QChar c) {
  return c == u' ' || c == QChar(0x3000);
}
bool IsOpening(QChar c) {
  return QStringView(u"「『（【〔［｛〈《([{").contains(c);
}
bool IsClosing(QChar c) {
  return QStringView(u"」』）】〕］｝〉》)]}").contains(c);
}
// What ends a clause: a break may follow.
bool EndsClause(QChar c) {
  return QStringView(u"。、，．！？!?").contains(c) || IsClosing(c);
}
// What never begins a line: closing punctuation, small kana, the prolonged
// sound mark, the middle dot, colons and commas, blanks.
bool NeverBeginsLine(QChar c) {
  return EndsClause(c) || IsBlank(c) || c.isLowSurrogate() ||
         QStringView(u"ーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ・：；:;,.").contains(c);
}
bool IsHiragana(QChar c) {
  return c.unicode() >= 0x3041 && c.unicode() <= 0x309F;
}
// What begins a phrase after a hiragana (the particle or ending of the last
// one): a kanji, a katakana, a full-width or ASCII letter or digit.
bool BeginsPhrase(QChar c) {
  const char16_t u = c.unicode();
  const bool kanji = (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF);
  const bool katakana = u >= 0x30A1 && u <= 0x30FA;
  const bool full_width = u >= 0xFF10 && u <= 0xFF5A;
  const bool ascii = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
  return (kanji || katakana || full_width || ascii) && !NeverBeginsLine(c);
}

bool IsKanji(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || u == 0x3005;
}
bool IsKatakana(QChar c) {
  return c.unicode() >= 0x30A1 && c.unicode() <= 0x30FE;
}

// Whether a line may break between before and after: level 0 between clauses
// (blanks, punctuation, brackets, path separators), level 1 also between
// phrases, level 2 also where a katakana word meets a kanji one or ASCII meets
// Japanese, level 3 also between any two characters that kinsoku allows.
bool MayBreak(QChar before, QChar after, int level) {
  if (NeverBeginsLine(after) || IsOpening(before)) return false;
  if (IsBlank(before) || EndsClause(before) || IsOpening(after)) return true;
  if ((before == u'\\' || before == u'/') && after != u'\\' && after != u'/') return true;
  if (level >= 1 && IsHiragana(before) && BeginsPhrase(after)) return true;
  if (level >= 2 &&
      ((IsKatakana(before) && IsKanji(after)) || (IsKanji(before) && IsKatakana(after)) ||
       ((before.unicode() < 0x80) != (after.unicode() < 0x80)))) {
    return true;
  }
  return level >= 3 && !before.isHighSurrogate();
}

QString TrimmedRight(const QString& s) {
  qsizetype end = s.size();
  while (end > 0 && IsBlank(s.at(end - 1))) --end;
  return s.left(end);
}

class LineFiller {
 public:
  LineFiller(const QFontMetrics& metrics, int width) : metrics_(metrics), width_(width) {}

  // Appends piece, breaking it at the coarsest level that makes it fit.
  void Add(const QString& piece, int level) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 1; i < piece.size(); ++i) {
      if (MayBreak(piece.at(i - 1), piece.at(i), level)) {
        parts << piece.mid(start, i - start);
        start = i;
      }
    }
    parts << piece.mid(start);
    for (const QString& part : parts) {
      if (Fits(line_ + part)) {
        line_ += part;
      } else if (Fits(part)) {
        // A coarser break is better than filling the line with finer pieces.
        EndLine();
        line_ = part;
      } else if (level < 2) {
        Add(part, level + 1);
      } else if (level == 2) {
        // A run that no line holds is cut between characters, from a line of its own.
        EndLine();
        Add(part, 3);
      } else {
        EndLine();  // one character wider than a line
        line_ = part;
      }
    }
  }
  void EndLine() {
    const QString line = TrimmedRight(line_);
    if (!line.isEmpty()) lines_ << line;
    line_.clear();
  }
  QStringList Lines() {
    EndLine();
    return lines_;
  }

 private:
  bool Fits(const QString& s) const {
    return metrics_.horizontalAdvance(TrimmedRight(s)) <= width_;
  }

  const QFontMetrics& metrics_;
  int width_;
  QString line_;
  QStringList lines_;
};

}  // namespace

QString BreakForBox(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList out;
  for (const QString& paragraph : text.split(u'\n')) {
    LineFiller filler(metrics, width);
    filler.Add(paragraph, 0);
    const QStringList lines = filler.Lines();
    out << (lines.isEmpty() ? QStringList{QString()} : lines);
  }
  return out.join(u'\n');
}

void SetBoxText(QMessageBox& box, const QString& text) {
  // The box widens itself up to half its screen, at most 500 pixels, before it
  // turns on the word wrap of its label; the label gets that less the icon,
  // the margins and the spacing between them (about 41 pixels), and a little
  // to spare.
  const QWidget* parent = box.parentWidget();
  QScreen* screen = parent != nullptr ? parent->screen() : box.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const int screen_width = screen != nullptr ? screen->availableGeometry().width() : 800;
  const int icon = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
  const int width = std::min(screen_width / 2, 500) - icon - 56;
  box.setTextFormat(Qt::PlainText);
  box.setText(BreakForBox(text, QFontMetrics(box.font()), std::max(width, 120)));
}

QFont WindowFont() {
  QFont font;
  // IPA Gothic first: fixed-width full-width glyphs, the classic look of the
  // Japanese system font; then any other Japanese gothic fontconfig offers.
  font.setFamilies(QStringList{QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                               QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic")});
  font.setPixelSize(16);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void ApplyWindowLook() {
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
    QApplication::setStyle(style);
  }
  QApplication::setFont(WindowFont());
}

bool LoadQtTranslations() {
  // qtbase holds the texts of the dialogs, the message boxes' standard
  // buttons and the context menus.
  auto* translator = new QTranslator(qApp);
  if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace ver4
