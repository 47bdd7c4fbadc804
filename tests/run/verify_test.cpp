// VerifyFolder over a small converted folder: a file of either folder that
// cannot be read makes the check unreadable, never a difference; the columns
// of the new layout are those of the family descriptions.

#include "run/verify.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/data/families.h"
#include "convert/data/sequence.h"
#include "convert/titles/titles.h"
#include "support/borehole_fixture.h"
#include "support/faulty_host_fs.h"
#include "tables/pattern_session.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsCall;
using testing::FsOp;

constexpr const char* kN5 = "1,1.00,50,28,4,5,6,7,8,9\r\n2,2.00,1500,1,0,0,0,0,0,0\r\n";

class VerifyFolderTest : public testing::BoreholeFixture {
 protected:
  VerifyFolderTest() {
    Put("DATA/N5.TXT", kN5);
    // The destination as its conversion left it: the title sheets, the
    // layer step (an empty X1.txt) and every family after it.
    MakeFolder("NEW");
    Put("NEW/N5.TXT", kN5);
    ctx_.Run.TargetFolder = "C:\\NEW";
    PatternSession session;
    FileServices& files = ctx_.Process.Files;
    RunState& run = ctx_.Run;
    EXPECT_TRUE(BeginPatternSession(files, ctx_.Process.Patterns, session));
    int16_t titles = 0;
    EXPECT_TRUE(ReadOldTitleSheets(files, run.Records, ctx_.Process.Patterns, &session,
                                   run.TargetFolder, run.Titles, titles));
    EXPECT_TRUE(WriteTitleSheets(files, ctx_.Process.Patterns, &session, run.Facts,
                                 run.TargetFolder, run.Titles));
    StepParts parts = testing::PartsOf(ctx_);
    parts.session = &session;
    EXPECT_TRUE(ConvertDataFiles(parts, "C:\\NEW", DataSteps::kLayers));
    EXPECT_TRUE(ConvertDataFiles(parts, "C:\\NEW", DataSteps::kAfterLayers));
    session.Discard();
    ctx_.Run.TargetFolder = folder_;
  }

  FolderVerification Verify() {
    FolderVerification result;
    VerifyFolder(ctx_, "C:\\DATA", "C:\\NEW", result);
    return result;
  }
};

TEST_F(VerifyFolderTest, TheConversionIsTheSameWithItsAlterationListed) {
  const FolderVerification result = Verify();
  EXPECT_FALSE(result.Unreadable()) << result.unreadable;
  EXPECT_FALSE(result.Differs());
  // X1.txt, X5.txt and the three title sheets.
  EXPECT_EQ(result.files_compared, 5u);
  // 1500 blows do not fit the three characters of the count, nor 45000 those
  // of the count per 30 cm: the alterations the conversion tells, each at the
  // column that holds the value written.
  ASSERT_EQ(result.differences.size(), 2u);
  const struct {
    int column;
    const char* name;
    const char* before;
    const char* after;
  } kAltered[] = {{3, "count", "1500", "500"}, {4, "count per 30 cm", " 45000", "000"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const VerifyDifference& d = result.differences[i];
    EXPECT_EQ(d.kind, VerifyDifference::Kind::kAltered);
    EXPECT_EQ(d.file, "X5.txt");
    EXPECT_EQ(d.line, 2);
    EXPECT_EQ(d.column, kAltered[i].column);
    EXPECT_EQ(d.column_name, kAltered[i].name);
    EXPECT_EQ(d.expected, kAltered[i].before);
    EXPECT_EQ(d.found, kAltered[i].after);
    EXPECT_FALSE(d.why.empty());
  }
  EXPECT_EQ(result.Alterations(), 2u);
  // Nothing of the check stays: the source keeps its old file.
  EXPECT_EQ(Get("DATA/N5.TXT"), kN5);
  EXPECT_FALSE(Exists("DATA/X5.txt"));
}

// A read that fails, of the destination's file or of the source's old file,
// makes the folder unreadable.
class VerifyUnreadableTest : public VerifyFolderTest,
                             public ::testing::WithParamInterface<const char*> {};

// A file system on which every read of one file fails: its descriptor is
// taken from the open that gave it.
class UnreadableFile final : public FaultyHostFs {
 public:
  explicit UnreadableFile(std::string path) : path_(std::move(path)) {
    SetHook([this](const FsCall& call) {
      const bool read = call.op == FsOp::kRead || call.op == FsOp::kPRead;
      if (read && fd_ >= 0 && call.fd == fd_) {
        ++failed_;
        return -EIO;
      }
      return 0;
    });
  }
  int Open(const std::string& path, int flags, int mode) override {
    const int fd = FaultyHostFs::Open(path, flags, mode);
    if (path == path_ && fd >= 0) fd_ = fd;
    return fd;
  }
  int Close(int fd) override {
    if (fd == fd_) fd_ = -1;
    return FaultyHostFs::Close(fd);
  }
  int failed() const { return failed_; }

 private:
  std::string path_;
  int fd_ = -1;
  int failed_ = 0;
};

TEST_P(VerifyUnreadableTest, FailedReadIsUnreadable) {
  UnreadableFile fs(Path(GetParam()));
  ctx_.Process.Files.Fs = &fs;
  const FolderVerification result = Verify();
  ctx_.Process.Files.Fs = &RealHostFs();
  EXPECT_GT(fs.failed(), 0) << "the file was never read";
  EXPECT_TRUE(result.Unreadable());
  EXPECT_FALSE(result.Differs());
}

INSTANTIATE_TEST_SUITE_P(Files, VerifyUnreadableTest,
                         ::testing::Values("NEW/X5.txt", "DATA/N5.TXT"));

TEST(NewLayoutColumnsTest, AreTheLineHeadAndTheFamilyColumns) {
  const std::vector<std::string> x5 = NewLayoutColumns("x5.TXT");
  const FamilyDescription& n5 = FamilyNamed("N5");
  ASSERT_EQ(x5.size(), LineHeadColumns().size() + n5.columns.size());
  EXPECT_EQ(x5[0], "line number");
  EXPECT_EQ(x5[1], "depth");
  EXPECT_EQ(x5[2], n5.columns[0].name);
  // Repeated columns count each time; the merged depth tables have no line head.
  EXPECT_EQ(NewLayoutColumns("X6.txt").size(), 8u + 3 * 20);
  EXPECT_EQ(NewLayoutColumns("L201.txt")[0], "row number");
  // Files copied whole have no columns.
  EXPECT_TRUE(NewLayoutColumns("X5.hed").empty());
  EXPECT_TRUE(NewLayoutColumns("K100.TXT").empty());
}

}  // namespace
}  // namespace ver4
