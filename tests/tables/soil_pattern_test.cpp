#include "tables/soil_pattern.h"

#include <gtest/gtest.h>

#include "support/borehole_fixture.h"
#include "tables/pattern_bytes.h"
#include "tables/pattern_folder.h"
#include "tables/pattern_table.h"

namespace ver4 {
namespace {

using testing::ControlBytes;
using testing::D;
using testing::OldControl;
using testing::OldData;
using testing::Sj;

TEST(ComposeRegistrationTest, CodeAndPlaceOfTheNewRecord) {
  struct Case {
    std::string before;
    std::string code;
    std::string after;
  };
  const std::string r = ",D,    ,    ,    ,1234\r\n";  // the registered record after its code
  for (const Case& c : std::vector<Case>{
           // Lines coded 1000, 1001, 4000, 4001: code 1002, between the second and third.
           {"1000,A\r\n1001,B\r\n4000,C\r\n4001,E\r\n", "1002",
            "1000,A\r\n1001,B\r\n1002" + r + "4000,C\r\n4001,E\r\n"},
           // All codes below 1000, or an empty file: 1000, after the last line.
           {"0005,A\r\n0999,B", "1000", "0005,A\r\n0999,B\r\n1000" + r},
           {"", "1000", "1000" + r},
           // The last code below 4000 is one less than 4000: 4000, still before
           // the first line coded 4000 or more.
           {"3999,A\r\n4000,B\r\n", "4000", "3999,A\r\n4000" + r + "4000,B\r\n"},
           // The last code in file order, not the largest; lines after the
           // 4000s still count.
           {"1500,A\r\n1200,B\r\n4100,C\r\n1300,E\r\n", "1301",
            "1500,A\r\n1200,B\r\n1301" + r + "4100,C\r\n1300,E\r\n"},
           // Trailing blank lines and an end-of-file byte are no line; a blank
           // line in the middle is copied but is no code.
           {"1000,A\r\n\r\n1001,B\r\n   \r\n\r\n\x1A", "1002", "1000,A\r\n\r\n1001,B\r\n1002" + r},
       }) {
    const Registration reg = ComposeRegistration(c.before, "D", 1234);
    EXPECT_EQ(reg.code, c.code) << c.before;
    EXPECT_EQ(reg.record, c.code + ",D,    ,    ,    ,1234") << c.before;
    EXPECT_EQ(reg.xkishitu, c.after) << c.before;
  }
}

TEST(WithLineAppendedTest, NeverJoinsTheLastRecord) {
  EXPECT_EQ(WithLineAppended("", "L"), "L\r\n");
  EXPECT_EQ(WithLineAppended("a\r\n", "L"), "a\r\nL\r\n");
  EXPECT_EQ(WithLineAppended("a", "L"), "a\r\nL\r\n");
  EXPECT_EQ(WithLineAppended("a\r\n\x1A", "L"), "a\r\nL\r\n");
  EXPECT_EQ(WithLineAppended("a\x1A", "L"), "a\r\nL\r\n");
  EXPECT_EQ(WithLineAppended("a\n", "L"), "a\nL\r\n");
  // Blank lines after the last record (an editor's final empty line) are where
  // the file ends: the new line goes in front of them, else the readers would
  // take each blank line for an empty field and read the new row out of step.
  EXPECT_EQ(WithLineAppended("a\r\n\r\n", "L"), "a\r\nL\r\n");
  EXPECT_EQ(WithLineAppended("a\r\n  \r\n\n\r\x1A", "L"), "a\r\nL\r\n");
  EXPECT_EQ(WithLineAppended("a\n\n", "L"), "a\nL\r\n");
  EXPECT_EQ(WithLineAppended("a  \r\n\r\n", "L"), "a  \r\nL\r\n");
  EXPECT_EQ(WithLineAppended("\r\n \r\n", "L"), "L\r\n");
}

class ResolveTest : public testing::BoreholeFixture {
 protected:
  // Resolves description with the given grid; fails the test on a failure.
  std::string Resolve(const std::string& description, int16_t alternation = 0,
                      OldPatternGrid grid = OldPatternGrid{}) {
    std::string code = "keep";
    const Status st = ResolveSoilPattern(ctx_.Process.Files, ctx_.Process.Patterns, nullptr,
                                         description, code, alternation, grid);
    EXPECT_TRUE(st.ok) << st.text;
    return code;
  }
};

TEST_F(ResolveTest, BlankDescriptionTouchesNothing) {
  std::string code = "0042";
  ASSERT_TRUE(ResolveSoilPattern(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, "   ", code, 0,
                                 OldPatternGrid{}));
  EXPECT_EQ(code, "0042");
  EXPECT_TRUE(Names("PAT").empty());
}

TEST_F(ResolveTest, FoundInKishitu) {
  Put("PAT/KISHITU.TXT", "0001,A,,,,0001\r\n0002,AB,,,,0002\r\n0003,AB,,,,0003\r\n");
  EXPECT_EQ(Resolve(" AB "), "0002");
  EXPECT_EQ(Resolve("A"), "0001");
  EXPECT_TRUE(Names("PAT") == std::vector<std::string>{"KISHITU.TXT"});
}

TEST_F(ResolveTest, FoundInXKishituOnlyIsCopiedAsRead) {
  Put("PAT/KISHITU.TXT", "0001,A,,,,0001\r\n\x1A");
  Put("PAT/XKISHITU.TXT", "1000,NAME,    ,    ,    ,1000\r\n");
  EXPECT_EQ(Resolve("NAME"), "1000");
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), "0001,A,,,,0001\r\n1000,NAME,,,,1000\r\n");
  EXPECT_EQ(Get("PAT/XKISHITU.TXT"), "1000,NAME,    ,    ,    ,1000\r\n");
  EXPECT_FALSE(Exists("PAT/KSPCNTL.DAT"));  // no pattern is built
  // From now on it is a name of KISHITU.TXT.
  EXPECT_EQ(Resolve("NAME"), "1000");
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), "0001,A,,,,0001\r\n1000,NAME,,,,1000\r\n");
}

// KISHITU.TXT ending with blank lines: the name copied from XKISHITU.TXT is
// found there by the next lookup, and is not appended again and again.
TEST_F(ResolveTest, NameCopiedAfterFinalBlankLinesIsFoundAgain) {
  Put("PAT/KISHITU.TXT", "0001,A,,,,0001\r\n\r\n  \r\n");
  Put("PAT/XKISHITU.TXT", "1000,NAME,    ,    ,    ,1000\r\n");
  EXPECT_EQ(Resolve("NAME"), "1000");
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), "0001,A,,,,0001\r\n1000,NAME,,,,1000\r\n");
  EXPECT_EQ(Resolve("NAME"), "1000");
  EXPECT_EQ(Resolve("A"), "0001");
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), "0001,A,,,,0001\r\n1000,NAME,,,,1000\r\n");
}

TEST_F(ResolveTest, RegistrationWritesBothTablesAndThePattern) {
  Put("PAT/KISHITU.TXT", "0001,A,,,,0001\r\n0002,AB,,,,0002");
  Put("PAT/XKISHITU.TXT", "1000,X,    ,    ,    ,1000\r\n4000,Y,    ,    ,    ,4000\r\n");
  // KS patterns 12, 1000 and 4001: N = 1001.
  Put("PAT/KSPCNTL.DAT", ControlBytes({{1, 1, 12}, {2, 2, 1000}, {3, 3, 4001}}));
  Put("PAT/KSPAT.DAT", EncodeDataRecords({D(0, 0, 0, 0, 1), D(0, 0, 0, 0, 1), D(0, 0, 0, 0, 1)}));
  Put("OLDPAT/KSPCNTL.DAT", OldControl("1", "3"));
  Put("OLDPAT/KSPAT.DAT", OldData("0", "0", "0", "1", "1") + OldData("1", "2", "3", "4", "0"));
  OldPatternGrid grid{};
  grid[2][0] = 3;
  const std::string abc = Sj(u8"ABC砂");

  EXPECT_EQ(Resolve(abc, 0, grid), "1001");
  const std::string record = "1001," + abc + ",    ,    ,    ,1001\r\n";
  EXPECT_EQ(Get("PAT/XKISHITU.TXT"),
            "1000,X,    ,    ,    ,1000\r\n" + record + "4000,Y,    ,    ,    ,4000\r\n");
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), "0001,A,,,,0001\r\n0002,AB,,,,0002\r\n" + record);
  EXPECT_EQ(Get("PAT/KSPCNTL.DAT"),
            ControlBytes({{1, 1, 12}, {2, 2, 1000}, {3, 5, 1001}, {6, 6, 4001}}));
  EXPECT_EQ(Get("PAT/KSPAT.DAT"),
            EncodeDataRecords({D(0, 0, 0, 0, 1), D(0, 0, 0, 0, 1), D(0, 0, 0, 2, 1),
                               D(1, 2, 3, 4, 0), D(1, 34, 3, 36, 0), D(0, 0, 0, 0, 1)}));
  EXPECT_FALSE(Exists("PAT/XKISHITU.TMP"));

  // The next registration gets the next code and pattern number; the first is
  // now found in KISHITU.TXT.
  EXPECT_EQ(Resolve("Q"), "1002");
  EXPECT_EQ(Resolve(abc, 0, grid), "1001");
  EXPECT_EQ(Get("PAT/KSPCNTL.DAT"),
            ControlBytes({{1, 1, 12}, {2, 2, 1000}, {3, 5, 1001}, {6, 5, 1002}, {6, 6, 4001}}));
  EXPECT_NE(Get("PAT/KISHITU.TXT").find("1002,Q,    ,    ,    ,1002\r\n"), std::string::npos);
}

TEST_F(ResolveTest, FreshFolderGetsItsTablesCreated) {
  EXPECT_EQ(Resolve("S"), "1000");
  EXPECT_EQ(Resolve("T"), "1001");
  EXPECT_EQ(Get("PAT/XKISHITU.TXT"),
            "1000,S,    ,    ,    ,1000\r\n1001,T,    ,    ,    ,1001\r\n");
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), Get("PAT/XKISHITU.TXT"));
  // Two empty patterns: their numbers still count, so no number is given twice.
  EXPECT_EQ(Get("PAT/KSPCNTL.DAT"), ControlBytes({{1, 0, 1000}, {1, 0, 1001}}));
  EXPECT_EQ(Get("PAT/KSPAT.DAT"), "");
}

TEST_F(ResolveTest, TablesChangedByOthersAreSeen) {
  Put("PAT/KISHITU.TXT", "0001,AAAA,,,,0001\r\n");
  EXPECT_EQ(Resolve("AAAA"), "0001");
  // Another program rewrites the file in place with the same length.
  Put("PAT/KISHITU.TXT", "0002,AAAA,,,,0001\r\n");
  EXPECT_EQ(Resolve("AAAA"), "0002");
  // Another process registers a description meanwhile.
  EXPECT_EQ(Resolve("B"), "1000");
  Put("PAT/XKISHITU.TXT", Get("PAT/XKISHITU.TXT") + "1001,C,    ,    ,    ,1001\r\n");
  Put("PAT/KISHITU.TXT", Get("PAT/KISHITU.TXT") + "1001,C,    ,    ,    ,1001\r\n");
  Put("PAT/KSPCNTL.DAT", Get("PAT/KSPCNTL.DAT") + ControlBytes({{1, 0, 1001}}));
  EXPECT_EQ(Resolve("C"), "1001");
  EXPECT_EQ(Resolve("E"), "1002");
  EXPECT_NE(Get("PAT/KSPCNTL.DAT").find(ControlBytes({{1, 0, 1002}})), std::string::npos);
}

TEST_F(ResolveTest, WriteFailureIsReturned) {
  Put("PAT/KISHITU.TXT", "0001,A,,,,0001\r\n");
  MakeFolder("PAT/XKISHITU.TXT");  // a folder where the table should be
  std::string code = "keep";
  const Status st = ResolveSoilPattern(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, "NEW",
                                       code, 0, OldPatternGrid{});
  EXPECT_FALSE(st.ok);
  EXPECT_EQ(code, "keep");
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), "0001,A,,,,0001\r\n");
}

TEST_F(ResolveTest, ANameOfXKishituOnlyIsAddedToKishitu) {
  Put("PAT/KISHITU.TXT", "0001,A,,,,0001\r\n");
  Put("PAT/XKISHITU.TXT", "1000,X,    ,    ,    ,1000\r\n");
  EXPECT_EQ(Resolve("A"), "0001");
  EXPECT_EQ(Resolve("X"), "1000");
  // The row as its fields read: the blanks around them are gone.
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), "0001,A,,,,0001\r\n1000,X,,,,1000\r\n");
  EXPECT_EQ(Get("PAT/XKISHITU.TXT"), "1000,X,    ,    ,    ,1000\r\n");
  EXPECT_FALSE(Exists("PAT/KSPCNTL.DAT"));  // no pattern is built for a known name
  EXPECT_EQ(Resolve("  "), "keep");         // a blank description leaves the code
}

TEST_F(ResolveTest, OldWorkingCopyLeftByAKillIsPutRight) {
  // The old program deleted XKISHITU.TXT and was killed before the rename.
  Put("PAT/XKISHITU.TMP", "1000,X,    ,    ,    ,1000\r\n");
  EXPECT_EQ(Resolve("X"), "1000");
  EXPECT_FALSE(Exists("PAT/XKISHITU.TMP"));
  EXPECT_EQ(Get("PAT/XKISHITU.TXT"), "1000,X,    ,    ,    ,1000\r\n");
}

class RecoveryTest : public testing::BoreholeFixture {
 protected:
  void WriteCommitInProgress(bool marked) {
    Put("PAT/KSPCNTL.DAT", ControlBytes({{1, 1, 12}}));
    Put("PAT/KSPAT.DAT", EncodeDataRecords({D(0, 0, 0, 0, 1)}));
    Put("PAT/KSPCNTL.NEW", ControlBytes({{1, 1, 12}, {2, 1, 1000}}));
    Put("PAT/KSPAT.NEW", EncodeDataRecords({D(0, 0, 0, 0, 1)}));
    if (marked) Put("PAT/KSPAT.CMT", "");
  }
};

TEST_F(RecoveryTest, MarkedCommitIsCompletedAndUnmarkedDiscarded) {
  for (bool marked : {true, false}) {
    WriteCommitInProgress(marked);
    // Killed after the first rename of a marked commit: only one file is left.
    if (marked) Rename("PAT/KSPCNTL.NEW", "PAT/KSPCNTL.DAT");
    Put("PAT/.KSPAT.DAT.99999.tmp", "torn");
    Put("PAT/.notes.1.tmp", "someone else's");
    FolderLock lock;
    ASSERT_TRUE(LockPatternFolder(ctx_.Process.Files, ctx_.Process.Patterns.PatternFolder, lock));
    EXPECT_EQ(Get("PAT/KSPCNTL.DAT"),
              marked ? ControlBytes({{1, 1, 12}, {2, 1, 1000}}) : ControlBytes({{1, 1, 12}}));
    EXPECT_EQ(Names("PAT"), (std::vector<std::string>{".notes.1.tmp", "KSPAT.DAT", "KSPCNTL.DAT",
                                                      "PATTERN.LCK"}));
  }
}

TEST_F(RecoveryTest, LoadingCompletesAMarkedCommitFirst) {
  WriteCommitInProgress(true);
  EXPECT_TRUE(LoadPatternTables(ctx_.Process.Files, ctx_.Process.Patterns.PatternFolder));
  EXPECT_EQ(Get("PAT/KSPCNTL.DAT"), ControlBytes({{1, 1, 12}, {2, 1, 1000}}));
  EXPECT_FALSE(Exists("PAT/KSPAT.CMT"));
}

}  // namespace
}  // namespace ver4
