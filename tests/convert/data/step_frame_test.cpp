// What the converting steps share: line head, file names, companion files,
// the missing-table failure, and the presence test of the copy-only step.

#include "convert/data/step_frame.h"

#include <gtest/gtest.h>

#include "context.h"
#include "convert/data/steps.h"
#include "platform/texts.h"
#include "support/borehole_fixture.h"

namespace ver4 {
namespace {

TEST(LineHeadTest, NumberAndDepthRightAligned) {
  struct Case {
    int32_t sequence;
    std::string depth;
    std::string head;
  };
  const Case cases[] = {
      {1, "1.50", "  1,   1.50,"},
      {1, "", "  1,       ,"},
      {12, "10.25", " 12,  10.25,"},
      {100, "3", "100,      3,"},
      {1000, "3", "000,      3,"},               // only the last three characters remain
      {1, "12345.678", "  1,345.678,"},          // the depth cut to its last seven
      {1, " 2.5", "  1,    2.5,"},               // the field as read, blank and all
      {1, "\x82\x50.5", "  1,    \x82\x50.5,"},  // characters, not bytes: "１.5"
  };
  for (const Case& c : cases) EXPECT_EQ(LineHead(c.sequence, c.depth), c.head) << c.depth;
}

TEST(InFolderTest, JoinsWithOneYen) {
  EXPECT_EQ(InFolder("C:\\NEW\\B-1", "X1.txt"), "C:\\NEW\\B-1\\X1.txt");
  EXPECT_EQ(InFolder("C:", "X1.txt"), "C:\\X1.txt");
}

TEST(MissingTableTest, NamesTheTable) {
  Status s = MissingTableFailure("C:\\PAT\\L4.txt");
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.text, Cp932Text(texts::kMissingTable) + "C:\\PAT\\L4.txt");
}

using CompanionTest = testing::BoreholeFixture;

TEST_F(CompanionTest, ReadInStepThenDeleted) {
  Put("N3_1.txt", "1,1.00,\"a, b\"\r\n2,2.00,c\r\n");
  CompanionFile companion("C:\\n3_1.TXT", 3);
  ASSERT_TRUE(companion.Open(ctx_.Process.Files));
  EXPECT_TRUE(companion.Present());
  companion.ReadNext();
  EXPECT_EQ(companion.Field(2), "1.00");
  EXPECT_EQ(companion.Field(3), "a, b");
  companion.ReadNext();
  EXPECT_EQ(companion.Field(3), "c");
  // Fewer records than the main file: the further fields are empty.
  companion.ReadNext();
  EXPECT_EQ(companion.Field(1), "");
  EXPECT_EQ(companion.Field(3), "");
  EXPECT_TRUE(companion.Finish(ctx_.Process.Files));
  EXPECT_FALSE(Exists("N3_1.txt"));
}

TEST_F(CompanionTest, MissingOrEmptyGivesEmptyFields) {
  Put("G41A.txt", "");
  CompanionFile empty("C:\\G41A.txt", 6);
  ASSERT_TRUE(empty.Open(ctx_.Process.Files));
  EXPECT_FALSE(empty.Present());
  EXPECT_FALSE(Exists("G41A.txt"));  // the empty file is removed
  empty.ReadNext();
  EXPECT_EQ(empty.Field(6), "");
  EXPECT_TRUE(empty.Finish(ctx_.Process.Files));

  CompanionFile missing("C:\\G41B.txt", 4);
  ASSERT_TRUE(missing.Open(ctx_.Process.Files));
  EXPECT_FALSE(missing.Present());
  missing.ReadNext();
  EXPECT_EQ(missing.Field(3), "");
  EXPECT_TRUE(missing.Finish(ctx_.Process.Files));
  EXPECT_FALSE(Exists("G41B.txt"));
}

TEST_F(CompanionTest, CopyOnlyStepCarriesG100OverByteForByte) {
  const std::string bytes("\x00\x01\r\n\x1a,\"\xff\x95\x5C", 10);
  Put("B/g100.txt", bytes);
  Put("B/K100.TXT", "older");
  ASSERT_TRUE(CopyG100ToK100(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, "C:\\B"));
  EXPECT_EQ(Get("B/K100.TXT"), bytes);
  EXPECT_FALSE(Exists("B/g100.txt"));
  EXPECT_FALSE(ctx_.Run.Records.RecordFile.open);
}

TEST_F(CompanionTest, CopyOnlyStepPassesOverMissingOrEmptyG100) {
  MakeFolder("B");
  ASSERT_TRUE(CopyG100ToK100(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, "C:\\B"));
  EXPECT_TRUE(Snapshot("B").empty());
  Put("B/G100.TXT", "");
  ASSERT_TRUE(CopyG100ToK100(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, "C:\\B"));
  EXPECT_TRUE(Snapshot("B").empty());  // the empty file is gone, no K100.TXT
}

}  // namespace
}  // namespace ver4
