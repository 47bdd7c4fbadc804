#include "app/window/window_text.h"

#include <QApplication>
#include <QStringList>
#include <QStyleFactory>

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

}  // namespace ver4
