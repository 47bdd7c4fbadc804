// The framing of the commit marker, the staging mark and the journal: what the
// writer writes is the form that earlier versions wrote (and left on disk), and
// the reader refuses every damaged or foreign form.
#include "platform/sealed_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/todays_seal.h"

namespace ver4 {
namespace {

// Empty text gives the hash's starting value unchanged. The result is text, 16 hex digits in lower
// case.
TEST(SealedFieldsTest, TheChecksumIsFnv1a64) {
  // The published test vectors of FNV-1a, 64 bits.
  EXPECT_EQ(ChecksumText(""), "cbf29ce484222325");
  EXPECT_EQ(ChecksumText("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(ChecksumText("foobar"), "85944171f73967e8");
}

struct Form {
  const char* name;
  // A std::string rather than a C string, because a heading may hold a zero byte.
  std::string heading;
  std::string seal_key;
};

// The first heading ends with a zero byte that belongs to it: 23 characters and the zero make 24.
// Without the length the string would stop at 23.
const Form kForms[] = {
    {"PatternCommitMarker", std::string("VER4CONV PATTERN COMMIT\0", 24), ""},
    {"StagingJournal", "ver4conv-journal 2\n", "S"},
    {"StagingMark", "ver4conv-staging 1\n", "S"},
};

class SealedFormTest : public ::testing::TestWithParam<Form> {};

TEST_P(SealedFormTest, WritesTheFormOfEarlierVersionsAndReadsItBack) {
  const Form& form = GetParam();
  const std::vector<std::string> fields = {"INAME", "2", "D17:42", ".KISHITU.TXT.7.tmp"};
  SealedFieldsWriter writer(form.heading);
  for (const std::string& field : fields) writer.Add(field);
  // Seal is called on an rvalue, so the writer is not to be used after this.
  const std::string bytes = std::move(writer).Seal(form.seal_key);
  // Reading back alone would still pass if writer and reader changed together; comparing the bytes
  // pins the form on disk.
  EXPECT_EQ(bytes, testing::TodaysSealedFile(form.heading, fields, form.seal_key));

  // The views point into bytes, which must outlive them; they are copied to strings for the
  // comparison.
  std::vector<std::string_view> read;
  ASSERT_TRUE(SplitSealedFields(bytes, form.heading, form.seal_key, read));
  EXPECT_EQ(std::vector<std::string>(read.begin(), read.end()), fields);
}

TEST_P(SealedFormTest, RefusesWhatIsDamagedOrNotOfTheForm) {
  const Form& form = GetParam();
  const std::string good = testing::TodaysSealedFile(form.heading, {"Mone", "Rtwo"}, form.seal_key);
  std::string flipped = good;
  // The second byte of the first field: "Mone" becomes "Mnne". Length and separators stay as they
  // were, so only the seal can tell.
  flipped[form.heading.size() + 1] ^= 1;
  std::string bad_seal = good;
  // The new digit differs whatever stood there: '0' becomes '1', anything else becomes '0'.
  bad_seal[bad_seal.size() - 2] = bad_seal[bad_seal.size() - 2] == '0' ? '1' : '0';
  // The cases with an empty field and with another heading carry a seal made for their own bytes,
  // so they must be refused for their form rather than for a wrong seal.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 1)},
      {"cut at a field", good.substr(0, form.heading.size() + 5)},
      {"a byte changed", flipped},
      {"the seal changed", bad_seal},
      {"an empty field", testing::TodaysSealedFile(form.heading, {"Mone", ""}, form.seal_key)},
      {"another heading", testing::TodaysSealedFile("ver4conv-other 1\n", {"Mone"}, form.seal_key)},
      {"no fields, no seal", form.heading},
      {"the seal of another key",
       testing::TodaysSealedFile(form.heading, {"Mone"}, form.seal_key.empty() ? "S" : "")},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> fields;
    EXPECT_FALSE(SplitSealedFields(c.bytes, form.heading, form.seal_key, fields)) << c.what;
    // A refusal must hand out no fields, not even those read before the damage was met.
    EXPECT_TRUE(fields.empty()) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, SealedFormTest, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SealedFieldsTest, UnsealedFieldsOfTheEarliestForms) {
  std::vector<std::string_view> fields;  // views into journal
  // 19 bytes of heading and two fields of 2 characters, each with its closing zero, make 25. The
  // length leaves out the zero that ends the literal.
  const std::string journal("ver4conv-journal 1\nMa\0Rb\0", 25);
  ASSERT_TRUE(SplitFields(journal, "ver4conv-journal 1\n", fields));
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()),
            (std::vector<std::string>{"Ma", "Rb"}));
  // Refused because the last field, ".K", has no closing zero.
  EXPECT_FALSE(SplitFields(std::string("KISHITU.TXT\0.K", 14), "", fields));
  // Refused because the second field is empty.
  EXPECT_FALSE(SplitFields(std::string("KISHITU.TXT\0\0", 13), "", fields));
}

}  // namespace
}  // namespace ver4
