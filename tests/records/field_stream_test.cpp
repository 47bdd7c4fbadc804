/*
 * Checks how FieldStream cuts raw bytes into comma-separated fields or whole lines, and when it
 * reports the end of the data. Two tables pair input bytes with the expected list, and a loop over
 * Next or NextLine drains a fresh stream to compare. The separate tests look at state between
 * calls, at resuming from saved offsets and at very long inputs.
 */
#include "records/field_stream.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ver4 {
namespace {

// Every field of the stream, read until Next reports the end.
std::vector<std::string> AllFields(std::string_view bytes) {
  FieldStream stream(bytes);
  std::vector<std::string> fields;
  // One string serves all reads; push_back copies it, so the next read cannot change a field
  // already stored.
  std::string field;
  while (stream.Next(field)) fields.push_back(field);
  return fields;
}

struct SyntaxCase {
  const char* name;
  // A std::string rather than a char pointer, so that a case with NUL bytes can give its length.
  std::string bytes;
  std::vector<std::string> fields;
};

class FieldSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(FieldSyntax, SplitsTheStream) {
  EXPECT_EQ(AllFields(GetParam().bytes), GetParam().fields);
}

// A comma promises one more field: "1,\r\n2\r\n" gives "1", then an empty field ended by the line
// end, then "2". Blank lines at the very end and one final 1A byte are not data. The literal
// "a\x1A" stands apart from "b" because a hex escape would take the b as another digit. The last
// argument names the cases, so names must be unique and hold only characters that are valid in a
// test name.
INSTANTIATE_TEST_SUITE_P(
    Records, FieldSyntax,
    ::testing::Values(
        // "a,b" quoted, " c ", an empty field, "x" quoted followed by " y".
        SyntaxCase{"QuotedBlankAndEmpty", "\"a,b\", c ,,\"x\" y\r\n", {"a,b", "c", "", "x"}},
        SyntaxCase{"LeadingBlanksSkipped", "   12,   ab cd  \r\n", {"12", "ab cd"}},
        SyntaxCase{"BlanksKeptInsideQuotes", "\"  a  \"\r\n", {"  a  "}},
        SyntaxCase{"QuoteAcrossLineEnds", "\"a\r\nb\",c\r\n", {"a\r\nb", "c"}},
        SyntaxCase{"TextAfterQuoteDroppedToLineEnd", "\"a\"junk\r\nb\r\n", {"a", "b"}},
        SyntaxCase{"QuoteInsideAValueIsText", "ab\"c,d\r\n", {"ab\"c", "d"}},
        SyntaxCase{"CrLfIsOneLineEnd", "1\r\n2\r\n", {"1", "2"}},
        SyntaxCase{"LoneCrEndsALine", "1\r2\r", {"1", "2"}},
        SyntaxCase{"LoneLfEndsALine", "1\n2\n", {"1", "2"}},
        SyntaxCase{"LfCrIsTwoLineEnds", "1\n\r2\r\n", {"1", "", "2"}},
        SyntaxCase{"CommaBeforeLineEndGivesEmpty", "1,\r\n2\r\n", {"1", "", "2"}},
        SyntaxCase{"CommaAtEndOfDataGivesEmpty", "1,", {"1", ""}},
        SyntaxCase{"CommaBeforeFinalLineEnd", "1,2,\r\n", {"1", "2", ""}},
        SyntaxCase{"EmptyLineInsideGivesEmpty", "1\r\n\r\n2\r\n", {"1", "", "2"}},
        SyntaxCase{"LastLineWithoutLineEnd", "1,2\r\n34", {"1", "2", "34"}},
        SyntaxCase{"FinalEmptyLinesAreNoData", "1\r\n\r\n  \r\n\n", {"1"}},
        SyntaxCase{"FinalEndOfFileByte", "1,2\r\n\x1A", {"1", "2"}},
        SyntaxCase{"EndOfFileByteRightAfterValue", "1,2\x1A", {"1", "2"}},
        SyntaxCase{"EndOfFileByteInsideIsData",
                   "a\x1A"
                   "b\r\n",
                   {"a\x1A"
                    "b"}},
        SyntaxCase{"TwoEndOfFileBytesKeepOne", "a\r\n\x1A\x1A", {"a", "\x1A"}},
        SyntaxCase{"UnclosedQuoteRunsToEndOfData", "1,\"ab,c\r\nd\r\n", {"1", "ab,c\r\nd"}},
        SyntaxCase{"UnclosedQuoteAtVeryEnd", "\"", {""}},
        SyntaxCase{"NulBytesAreText",
                   std::string("a\0b,\0\r\n", 7),
                   {std::string("a\0b", 3), std::string("\0", 1)}},
        // 表 (95 5C) and ソ (83 5C): the second byte is never a separator.
        SyntaxCase{"DoubleByteText", "\x95\x5C,\x83\x5C \r\n", {"\x95\x5C", "\x83\x5C"}},
        SyntaxCase{"InvalidBytesAreText", "\x81,\xFF\xFE\r\n", {"\x81", "\xFF\xFE"}},
        SyntaxCase{"OnlyBlanksAndLineEnds", " \r\n \n\x1A", {}}, SyntaxCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldStream, AtEndOnlyWhenNoDataRemains) {
  FieldStream stream("a,b\r\n \r\n\x1A");
  std::string field;
  EXPECT_FALSE(stream.AtEnd());
  ASSERT_TRUE(stream.Next(field));
  EXPECT_FALSE(stream.AtEnd());
  ASSERT_TRUE(stream.Next(field));
  EXPECT_EQ(field, "b");
  // What follows b is only a blank line and the end-of-file byte, so the end is known before a
  // read fails.
  EXPECT_TRUE(stream.AtEnd());
  // The marker shows that a failed Next leaves the caller's string alone.
  field = "kept";
  EXPECT_FALSE(stream.Next(field));
  EXPECT_EQ(field, "kept");
}

TEST(FieldStream, ResumesFromSavedState) {
  const std::string bytes = "1,2,\r\n";
  FieldStream first(bytes);
  std::string field;
  ASSERT_TRUE(first.Next(field));
  ASSERT_TRUE(first.Next(field));
  // A comma has promised a third field; a resumed stream still owes it.
  FieldStream resumed(bytes, first.Offset(), first.DataEndOffset(), first.AfterComma());
  // The old text proves that Next writes the empty field rather than leaving the string untouched.
  field = "old";
  ASSERT_TRUE(resumed.Next(field));
  EXPECT_EQ(field, "");
  EXPECT_FALSE(resumed.Next(field));
}

TEST(FieldStream, MegabyteLine) {
  std::string bytes(1 << 20, 'x');
  // The comma at index 1000 leaves 1000 bytes before it and 2^20 - 1001 after it. The three blanks
  // before the line end are trimmed, and the quote opened on the next line runs to the end of the
  // data. Comparing inside EXPECT_TRUE keeps megabyte strings out of a failure message.
  bytes[1000] = ',';
  bytes += "   \r\n\"";
  bytes.append(1 << 20, 'y');
  const std::vector<std::string> fields = AllFields(bytes);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_TRUE(fields[0] == std::string(1000, 'x'));
  EXPECT_TRUE(fields[1] == std::string((1 << 20) - 1001, 'x')) << fields[1].size();
  EXPECT_TRUE(fields[2] == std::string(1 << 20, 'y')) << fields[2].size();
}

TEST(FieldStream, ManyEmptyLinesInsideTheData) {
  // An empty field per empty line, and no rescanning of the run for each one.
  std::string bytes = "a";
  bytes.append(200000, '\n');
  bytes += "b";
  const std::vector<std::string> fields = AllFields(bytes);
  // The first line end closes "a", the other 199999 give an empty field each, and "b" is the last:
  // 1 + 199999 + 1.
  ASSERT_EQ(fields.size(), 200001u);
  EXPECT_EQ(fields.front(), "a");
  EXPECT_EQ(fields[1], "");
  EXPECT_EQ(fields.back(), "b");
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class WholeLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(WholeLines, ReadsEachLine) {
  FieldStream stream(GetParam().bytes);
  std::vector<std::string> lines;
  std::string line;
  while (stream.NextLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, GetParam().lines);
}

// NextLine gives commas, quotes and blanks no meaning; only line ends split. An empty line counts
// when data follows it, so "a\r\n\r\nb\r\n" has three lines but "a\r\n\r\n\r\n" has one.
INSTANTIATE_TEST_SUITE_P(
    Records, WholeLines,
    ::testing::Values(
        LineCase{"KeepsCommasQuotesAndBlanks", " a, \"b\" \r\nc\n", {" a, \"b\" ", "c"}},
        LineCase{"MixedLineEnds", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        LineCase{"EmptyLineInside", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        LineCase{"FinalEmptyLinesAreNoData", "a\r\n\r\n\r\n", {"a"}},
        LineCase{"TrailingBlanksOfLastLineKept", "a  ", {"a  "}},
        LineCase{"FinalEndOfFileByte", "a\x1A", {"a"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ver4
