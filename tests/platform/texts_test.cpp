#include "platform/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp932.h"

namespace ver4 {
namespace {

// texts::kEveryText is built from the same list as the constants, so this
// renders every text there is: Cp932Text aborts on one that has no code page
// 932 form.
TEST(Texts, EveryTextHasACodePage932FormThatReadsBack) {
  for (const texts::NamedText& text : texts::kEveryText) {
    const std::string utf8 = Utf8Of(text.utf8);
    const std::string& cp932 = Cp932Text(text.utf8);
    EXPECT_FALSE(cp932.empty()) << text.name;
    EXPECT_EQ(Cp932ToUtf8(cp932), utf8) << text.name;
  }
}

// The list hands out the constants themselves, not copies of their literals:
// Cp932Text keeps one conversion per literal.
TEST(Texts, TheListHoldsTheNamedConstants) {
  struct Case {
    std::string_view name;
    std::u8string_view text;
  };
  const Case cases[] = {
      {"kAppTitle", texts::kAppTitle},       {"kAnd", texts::kAnd},
      {"kCannotWrite", texts::kCannotWrite}, {"kCliHelp", texts::kCliHelp},
      {"kNoButton", texts::kNoButton},       {"kReasonOtherEnd", texts::kReasonOtherEnd},
  };
  for (const Case& c : cases) {
    const texts::NamedText* found = nullptr;
    for (const texts::NamedText& text : texts::kEveryText) {
      if (text.name == c.name) found = &text;
    }
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->utf8.data(), c.text.data()) << c.name;
    EXPECT_EQ(found->utf8.size(), c.text.size()) << c.name;
  }
}

TEST(Texts, ConvertedOnceAndKeptInPlace) {
  const std::string* first = &Cp932Text(texts::kAnd);
  for (const texts::NamedText& text : texts::kEveryText) Cp932Text(text.utf8);
  EXPECT_EQ(&Cp932Text(texts::kAnd), first);
}

TEST(Texts, BytesOfTheSystemsOwnTexts) {
  EXPECT_EQ(Cp932Text(texts::kAnd), "\x82\xC6");  // と
  // Half-width katakana stay one byte each; the full-width yen sign is 81 8F.
  const std::string& yen = Cp932Text(texts::kNoFinalYen);
  EXPECT_NE(yen.find("\xC3\xDE\xA8\xDA\xB8\xC4\xD8"), std::string::npos);  // ﾃﾞｨﾚｸﾄﾘ
  EXPECT_NE(yen.find("\x81\x75\x81\x8F\x81\x76"), std::string::npos);      // 「￥」
  EXPECT_EQ(Cp932Text(texts::kNoDozozi).substr(0, 8), " DOZOZI ");
}

}  // namespace
}  // namespace ver4
