// Code-described records: N11.TXT to X11.txt through l10.txt, N3.TXT with
// N3_1.txt to X3.txt and N13.TXT to R13.txt through L4.txt.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "convert/data/sequence.h"
#include "convert/data/steps.h"
#include "platform/host_fs.h"
#include "support/borehole_fixture.h"
#include "support/faulty_host_fs.h"

namespace ver4 {
namespace {

using testing::BoreholeFixture;
using testing::FaultyHostFs;
using testing::FsCall;
using testing::FsOp;
using testing::PartsOf;
using testing::Sj;
using testing::StepOf;

// The steps under test look up codes in tables of the pattern folder, PAT, and rewrite an old
// record file of DATA as a new one. A test puts both in place, runs the step on folder_ and
// compares the new file byte for byte; the listing of DATA then shows that the old file is gone. A
// table has to be in place before the step runs, since a step that misses its table fails.
class CodedRecordsTest : public BoreholeFixture {
 protected:
  // N3 and N13 take a code field in pairs of characters, so the table has one-digit and two-digit
  // keys: 0102 is read as 1 and 2 and gives AB, 123456 as 12, 34 and 56 and gives LMN.
  void PutL4() {
    // Two rows of code 3: the later one names it.
    Put("PAT/L4.txt", "1,A\r\n2,B\r\n3,C-old\r\n3,C\r\n12,L\r\n34,M\r\n56,N\r\n");
  }
};

TEST_F(CodedRecordsTest, DescribesN11CodesByHundredsTensAndFullKeys) {
  // Up to three texts are joined for a code: that of its hundreds, that of its hundreds and tens,
  // and that of the full code. 123 finds 100, 120 and 123 and gives H1T12F123; 105 has no tens and
  // gives H1F105. For 120 and 100 the full code is a key already used, and its text is not
  // repeated. Of the two rows for 12 the later one counts.
  Put("PAT/l10.txt",
      "100,H1\r\n120,T12\r\n123,F123\r\n105,F105\r\n5,F5\r\n10,T1\r\n"
      "12,F12-old\r\n12,F12\r\n7,F7\r\n");
  // The blank code of record 8 becomes 000 without a text, 130 is not in the table and gets only
  // H1, and the quoted " 5" is read as 5. The depth 1234567.89 keeps its last seven characters,
  // 4567.89. Quotes are taken off and not written again, so x,y comes out with a bare comma.
  Put("DATA/N11.TXT",
      "1,1.0,123,a\r\n"
      "2,2.0,105,b\r\n"
      "3,3.0,120,c\r\n"
      "4,4.0,100,d\r\n"
      "5,5.0,5,e\r\n"
      "6,6.0,12,f\r\n"
      "7,7.0,7,g\r\n"
      "8,8.0,,h\r\n"
      "9,9.0,130,\"x,y\"\r\n"
      "10,1234567.89,\" 5\",i\r\n");
  ASSERT_TRUE(ConvertN11(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                         ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/X11.txt"),
            "  1,    1.0,123,H1T12F123,a\r\n"
            "  2,    2.0,105,H1F105,b\r\n"
            "  3,    3.0,120,H1T12,c\r\n"
            "  4,    4.0,100,H1,d\r\n"
            "  5,    5.0,005,F5,e\r\n"
            "  6,    6.0,012,T1F12,f\r\n"
            "  7,    7.0,007,F7,g\r\n"
            "  8,    8.0,000,,h\r\n"
            "  9,    9.0,130,H1,x,y\r\n"
            " 10,4567.89,005,F5,i\r\n");
  EXPECT_EQ(Names("DATA"), std::vector<std::string>{"X11.txt"});
}

TEST_F(CodedRecordsTest, DescribesN3CodeGroupsWithTheCompanionText) {
  PutL4();
  // A code field is written in six characters: 0102030405 comes out as 010203, and shorter ones
  // are filled up with blanks. In "1 2 3" a pair is a digit and a blank, which still finds the
  // keys 1, 2 and 3. 99 has no row in L4.txt; it adds no text and does not fail the step.
  Put("DATA/N3.TXT",
      "1,1.0,0102,1 2 3\r\n"
      "2,2.0,123456,0102030405\r\n"
      "3,3.0,,99\r\n");
  // A companion with fewer records than N3.TXT: the last line gets an empty text.
  Put("DATA/N3_1.txt", Sj(u8"1,1,一つ目\r\n2,2,\"second, with comma\"\r\n"));
  ASSERT_TRUE(ConvertN3(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, ctx_.Run.Facts,
                        folder_));
  EXPECT_EQ(Get("DATA/X3.txt"), Sj(u8"  1,    1.0,0102  ,AB,1 2 3 ,ABC,一つ目\r\n"
                                   u8"  2,    2.0,123456,LMN,010203,ABC,second, with comma\r\n"
                                   u8"  3,    3.0,      ,,99    ,,\r\n"));
  EXPECT_EQ(Names("DATA"), std::vector<std::string>{"X3.txt"});
}

// A successful step deletes N3.TXT, so each part that converts puts it there again, and X3.txt is
// written over the one of the part before.
TEST_F(CodedRecordsTest, N3CompanionsMissingEmptyOrLonger) {
  PutL4();
  // Missing: the last field is empty.
  Put("DATA/N3.TXT", "1,1.0,01,02\r\n");
  ASSERT_TRUE(ConvertN3(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, ctx_.Run.Facts,
                        folder_));
  EXPECT_EQ(Get("DATA/X3.txt"), "  1,    1.0,01    ,A,02    ,B,\r\n");

  // Empty: removed, and the last field is empty.
  Put("DATA/N3.TXT", "1,1.0,01,02\r\n");
  Put("DATA/N3_1.txt", "");
  ASSERT_TRUE(ConvertN3(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, ctx_.Run.Facts,
                        folder_));
  EXPECT_EQ(Get("DATA/X3.txt"), "  1,    1.0,01    ,A,02    ,B,\r\n");
  EXPECT_EQ(Names("DATA"), std::vector<std::string>{"X3.txt"});

  // Longer: its extra records are not read, and it is deleted.
  Put("DATA/N3.TXT", "1,1.0,01,02\r\n");
  Put("DATA/N3_1.txt", "1,1,p\r\n2,2,q\r\n");
  ASSERT_TRUE(ConvertN3(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, ctx_.Run.Facts,
                        folder_));
  EXPECT_EQ(Get("DATA/X3.txt"), "  1,    1.0,01    ,A,02    ,B,p\r\n");
  EXPECT_EQ(Names("DATA"), std::vector<std::string>{"X3.txt"});

  // Without N3.TXT its companion stays.
  Put("DATA/N3_1.txt", "1,1,p\r\n");
  // Without N3.TXT the step still succeeds; the X3.txt in the listing is the one left by the part
  // before.
  ASSERT_TRUE(ConvertN3(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, ctx_.Run.Facts,
                        folder_));
  EXPECT_EQ(Names("DATA"), (std::vector<std::string>{"N3_1.txt", "X3.txt"}));
}

TEST_F(CodedRecordsTest, DescribesN13CodeGroups) {
  PutL4();
  // Fields beyond the three of N13.TXT hold what an earlier step left there.
  ctx_.Run.Records.FieldBuffer[4] = "left over";
  // Blanks around the depth are dropped before it is aligned, so "  2.5 " fills the same seven
  // columns as 2.5 would. The code field is written as it was read, .5, although the lookup goes
  // by its rounded number.
  Put("DATA/N13.TXT", "1,1.0,0102\r\n2,  2.5 ,3\r\n3,3.0,.5\r\n");
  ASSERT_TRUE(ConvertN13(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                         ctx_.Run.Facts, folder_));
  // ".5" rounds to the even 0: no code.
  EXPECT_EQ(Get("DATA/R13.txt"),
            "  1,    1.0,0102  ,AB\r\n"
            "  2,    2.5,3     ,C\r\n"
            "  3,    3.0,.5    ,\r\n");
  EXPECT_EQ(Names("DATA"), std::vector<std::string>{"R13.txt"});
}

// No table is put into PAT, so each step has a record to convert but nothing to look its code up
// in. The message must name the table, and the record file must be closed although the step stops
// early.
TEST_F(CodedRecordsTest, AMissingCodeTableFailsTheStepAndKeepsTheOldFile) {
  struct Case {
    RecordStepFunction step;
    const char* old_file;
    std::string records;
    const char* table;
  };
  const Case cases[] = {
      {&ConvertN11, "N11.TXT", "1,1.0,5,a\r\n", "l10.txt"},
      {&ConvertN3, "N3.TXT", "1,1.0,01,02\r\n", "L4.txt"},
      {&ConvertN13, "N13.TXT", "1,1.0,01\r\n", "L4.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_file);
    Put(std::string("DATA/") + c.old_file, c.records);
    const Status status = c.step(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                                 ctx_.Run.Facts, folder_);
    EXPECT_FALSE(status);
    EXPECT_NE(status.text.find(c.table), std::string::npos) << status.text;
    EXPECT_TRUE(Exists(std::string("DATA/") + c.old_file));
    EXPECT_FALSE(ctx_.Run.Records.RecordFile.open);
    // The next step must find only its own old file in DATA.
    Remove(std::string("DATA/") + c.old_file);
  }
}

TEST_F(CodedRecordsTest, ReadsEachCodeTableOncePerStep) {
  FaultyHostFs fs;
  int table_opens = 0;
  // Returning 0 lets the call go ahead, as the successful conversion below needs. The slash in the
  // compared name keeps a longer name with the same ending, such as xl10.txt, from being counted.
  fs.SetHook([&](const FsCall& call) {
    const std::string name = "/l10.txt";
    if (call.op == FsOp::kOpen && call.path.size() >= name.size() &&
        call.path.compare(call.path.size() - name.size(), name.size(), name) == 0) {
      ++table_opens;
    }
    return 0;
  });
  ctx_.Process.Files.Fs = &fs;
  Put("PAT/l10.txt", "5,F5\r\n");
  // Two records share a code and the third has code 0, which gets no text. A table opened once per
  // record would bring the count to 3.
  Put("DATA/N11.TXT", "1,1.0,5,a\r\n2,2.0,5,b\r\n3,3.0,0,c\r\n");
  ASSERT_TRUE(ConvertN11(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                         ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/X11.txt"),
            "  1,    1.0,005,F5,a\r\n  2,    2.0,005,F5,b\r\n  3,    3.0,000,,c\r\n");
  EXPECT_EQ(table_opens, 1);
}

TEST_F(CodedRecordsTest, AFullDiskFailsEachStepAndKeepsItsOldFile) {
  struct Case {
    StepFunction step;
    const char* old_file;
    const char* records;
  };
  const Case cases[] = {
      {StepOf("N1A"), "N1A.TXT", "1,1.0,0,0,0,0,0,0\r\n"},
      {StepOf("N11"), "N11.TXT", "1,1.0,5,a\r\n"},
      {StepOf("N3"), "N3.TXT", "1,1.0,01,02\r\n"},
      {StepOf("N12"), "N12.TXT", "1,1,t\r\n"},
      {StepOf("G101"), "G101.TXT", "1,1,t\r\n"},
      {StepOf("N13"), "N13.TXT", "1,1.0,01\r\n"},
  };
  // N11, N3 and N13 need their tables here: without them they would fail for that reason, and the
  // test would say nothing about the full disk.
  Put("PAT/l10.txt", "5,F5\r\n");
  PutL4();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_file);
    Put(std::string("DATA/") + c.old_file, c.records);
    EXPECT_FALSE(OnFullDisk([&] { return c.step(PartsOf(ctx_), folder_); }, 0));
    // The old file may go only after the new one is completely written; otherwise a full disk
    // would lose the records.
    EXPECT_EQ(Get(std::string("DATA/") + c.old_file), c.records);
    EXPECT_FALSE(ctx_.Run.Records.RecordFile.open);
    Remove(std::string("DATA/") + c.old_file);
  }
}

TEST_F(CodedRecordsTest, TheSequenceRunsEveryFamilyInItsPlace) {
  Put("PAT/KISHITU.TXT", "");
  Put("PAT/XKISHITU.TXT", "");
  Put("PAT/l10.txt", "5,F5\r\n");
  PutL4();
  Put("DATA/N1A.TXT", "1,1.0,0,0,0,0,0,0\r\n");
  Put("DATA/N11.TXT", "1,1.0,5,a\r\n");
  Put("DATA/N3.TXT", "1,1.0,01,02\r\n");
  Put("DATA/N3_1.txt", "1,1,p\r\n");
  Put("DATA/N12.TXT", "1,1,t\r\n");
  Put("DATA/G101.TXT", "1,2,u\r\n");
  Put("DATA/N13.TXT", "1,1.0,03\r\n");
  // In the two parts, as the run calls them.
  ASSERT_TRUE(ConvertDataFiles(testing::PartsOf(ctx_), folder_, DataSteps::kLayers));
  ASSERT_TRUE(ConvertDataFiles(testing::PartsOf(ctx_), folder_, DataSteps::kAfterLayers));
  // Six old files and one companion went in and six new files are left, so each step ran in one of
  // the two parts and removed its source.
  EXPECT_EQ(Names("DATA"), (std::vector<std::string>{"R13.txt", "X1.txt", "X11.txt", "X12.TXT",
                                                     "X120.TXT", "X3.txt"}));
  EXPECT_EQ(Get("DATA/R13.txt"), "  1,    1.0,03    ,C\r\n");
  // The p comes from N3_1.txt, so the companion was still there when the N3 step ran.
  EXPECT_EQ(Get("DATA/X3.txt"), "  1,    1.0,01    ,A,02    ,B,p\r\n");
}

}  // namespace
}  // namespace ver4
