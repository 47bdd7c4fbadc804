// The crash-safe replace under failing and dying file systems.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "context.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "support/faulty_host_fs.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsCall;
using testing::FsOp;

const std::string kOld = "KS old table\r\n";
const std::string kNew = "KS new table, longer than the old one\r\n";

class ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.MakeFolder("PAT");
    ws_.Put("PAT/KISHITU.TXT", kOld);
    ws_.MapDrive(ctx_.Process.Files.Drives, 'C');
    ctx_.Process.Files.Fs = &fs_;
  }
  testing::Workspace ws_;
  FaultyHostFs fs_;
  Context ctx_;
};

TEST_F(ReplaceTest, ReplacesAndLeavesNoTemporaryFile) {
  const ReplaceStatus s = ReplaceFileSafely(ctx_.Process.Files, "C:\\pat\\kishitu.txt", kNew);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s.replaced);
  EXPECT_EQ(ws_.Names("PAT"), std::vector<std::string>{"KISHITU.TXT"});
  EXPECT_EQ(ws_.Get("PAT/KISHITU.TXT"), kNew);
  EXPECT_GE(fs_.Count(FsOp::kSync), 1u);
  EXPECT_EQ(fs_.Count(FsOp::kSyncFolder), 1u);

  ASSERT_TRUE(ReplaceFileSafely(ctx_.Process.Files, "C:\\PAT\\XKISHITU.TXT", "x"));  // a new file
  EXPECT_EQ(ws_.Names("PAT"), (std::vector<std::string>{"KISHITU.TXT", "XKISHITU.TXT"}));
}

TEST_F(ReplaceTest, FailureLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* what;
    void (*arm)(FaultyHostFs&);
  };
  const Case cases[] = {
      {"first write fails", [](FaultyHostFs& fs) { fs.FailNthWrite(1); }},
      {"disk full midway", [](FaultyHostFs& fs) { fs.DiskFullAfter(10); }},
      {"disk full at once", [](FaultyHostFs& fs) { fs.DiskFullAfter(0); }},
      {"sync fails", [](FaultyHostFs& fs) { fs.FailNth(FsOp::kSync, 1); }},
      {"close fails", [](FaultyHostFs& fs) { fs.FailNth(FsOp::kClose, 1); }},
      {"rename fails", [](FaultyHostFs& fs) { fs.FailRenames(-EXDEV); }},
      {"cannot create", [](FaultyHostFs& fs) { fs.FailNth(FsOp::kOpen, 1, -EACCES, true); }},
  };
  for (const auto& c : cases) {
    fs_.Reset();
    c.arm(fs_);
    const ReplaceStatus s = ReplaceFileSafely(ctx_.Process.Files, "C:\\PAT\\KISHITU.TXT", kNew);
    EXPECT_FALSE(s) << c.what;
    EXPECT_FALSE(s.replaced) << c.what;
    EXPECT_EQ(s.text.rfind(Cp932Text(texts::kCannotWrite) + "C:\\PAT\\KISHITU.TXT", 0), 0u)
        << c.what;
    EXPECT_EQ(ws_.Get("PAT/KISHITU.TXT"), kOld) << c.what;
    EXPECT_EQ(ws_.Names("PAT"), std::vector<std::string>{"KISHITU.TXT"}) << c.what;
  }
}

// The folder sync comes after the rename: when it fails, the file holds the
// new bytes, which only a power loss could still take away. The failure says
// so rather than claim the old file is in place.
TEST_F(ReplaceTest, FolderSyncFailureAfterTheRenameSaysTheFileIsReplaced) {
  struct Case {
    const char* what;
    int err;
    std::u8string_view reason;
  };
  const Case cases[] = {
      {"input/output error", -EIO, texts::kReasonIoError},
      {"disk full", -ENOSPC, texts::kDiskFull},
  };
  for (const auto& c : cases) {
    ws_.Put("PAT/KISHITU.TXT", kOld);
    fs_.Reset();
    fs_.FailNth(FsOp::kSyncFolder, 1, c.err);
    const ReplaceStatus s = ReplaceFileSafely(ctx_.Process.Files, "C:\\PAT\\KISHITU.TXT", kNew);
    EXPECT_FALSE(s) << c.what;
    EXPECT_TRUE(s.replaced) << c.what;
    EXPECT_EQ(s.text,
              Cp932Text(texts::kReplacedNotDurable) + "C:\\PAT\\KISHITU.TXT" + Cp932Text(c.reason))
        << c.what;
    EXPECT_EQ(fs_.Count(FsOp::kRename), 1u) << c.what;
    EXPECT_EQ(ws_.Get("PAT/KISHITU.TXT"), kNew) << c.what;
    EXPECT_EQ(ws_.Names("PAT"), std::vector<std::string>{"KISHITU.TXT"}) << c.what;
  }
}

// A process killed before its k-th change of the disk: every change from then
// on is lost, no clean-up runs. The file is the old one or the new one, whole.
TEST_F(ReplaceTest, KilledAtAnyInstantLeavesOldOrNewBytes) {
  fs_.Reset();
  ASSERT_TRUE(ReplaceFileSafely(ctx_.Process.Files, "C:\\PAT\\KISHITU.TXT", kOld));
  const uint64_t changes = fs_.MutatingCalls();
  ASSERT_GE(changes, 5u);  // open, write, sync, rename, folder sync at least
  for (uint64_t k = 1; k <= changes; ++k) {
    ws_.Put("PAT/KISHITU.TXT", kOld);
    fs_.Reset();
    uint64_t seen = 0;
    fs_.SetHook([&](const FsCall& call) {
      if (!testing::IsMutating(call.op, call.flags)) return 0;
      return ++seen >= k ? -EIO : 0;
    });
    (void)ReplaceFileSafely(ctx_.Process.Files, "C:\\PAT\\KISHITU.TXT",
                            kNew);  // judged by what it leaves
    const std::string bytes = ws_.Get("PAT/KISHITU.TXT");
    EXPECT_TRUE(bytes == kOld || bytes == kNew) << "killed before change " << k;
    // What a killed process leaves is a dot file, never taken for a table.
    for (const std::string& name : ws_.Names("PAT")) {
      EXPECT_TRUE(name == "KISHITU.TXT" || name.front() == '.') << name;
    }
  }
}

TEST_F(ReplaceTest, KeepsThePermissionsOfTheOldFile) {
  namespace fs = std::filesystem;
  const std::string file = ws_.Path("PAT/KISHITU.TXT");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write);
  ASSERT_TRUE(ReplaceFileSafely(ctx_.Process.Files, "C:\\PAT\\KISHITU.TXT", kNew));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::group_write);
  EXPECT_EQ(ws_.Get("PAT/KISHITU.TXT"), kNew);
}

TEST_F(ReplaceTest, RefusesWhatIsNoFile) {
  EXPECT_FALSE(ReplaceFileSafely(ctx_.Process.Files, "C:\\PAT", "x"));
  EXPECT_FALSE(ReplaceFileSafely(ctx_.Process.Files, "C:\\NONE\\KISHITU.TXT", "x"));
  EXPECT_FALSE(ReplaceFileSafely(ctx_.Process.Files, "Q:\\KISHITU.TXT", "x"));
  EXPECT_EQ(ws_.Names("PAT"), std::vector<std::string>{"KISHITU.TXT"});
}

}  // namespace
}  // namespace ver4
