// Finding the borehole folders of an archive, in the order a batch converts them.

#include "run/batch_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/cp932.h"
#include "platform/texts.h"
#include "support/test_text.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

class BatchFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { files_.Drives.Set('C', ws_.Root()); }
  void Borehole(const std::string& folder, const char* n1a = "1,0.5,,,,,,\r\n") {
    ws_.MakeFolder(folder);
    ws_.Put(folder + "/N1A.TXT", n1a);
  }
  std::vector<std::string> Found(const std::string& root = "C:\\OLD") {
    std::vector<BatchFolder> folders;
    std::vector<BatchSkip> skipped;
    const Status st = FindBatchFolders(files_, root, "C:\\NEW", folders, skipped);
    EXPECT_TRUE(st) << st.text;
    std::vector<std::string> out;
    for (const BatchFolder& f : folders) {
      EXPECT_EQ(f.source, f.relative.empty() ? root : root + "\\" + f.relative);
      EXPECT_EQ(f.destination, f.relative.empty() ? "C:\\NEW" : "C:\\NEW\\" + f.relative);
      out.push_back(f.relative);
    }
    return out;
  }
  testing::Workspace ws_;
  FileServices files_;
};

TEST_F(BatchFoldersTest, DepthFirstInByteOrderOfTheCodePage932Names) {
  Borehole("OLD");  // the root itself holds a borehole
  Borehole("OLD/b/B-2");
  Borehole("OLD/b/B-10");
  Borehole("OLD/A");
  Borehole("OLD/A/deeper");
  // ｱ is B1 in code page 932 and 漾 E0 40: 漾 comes after ｱ, although its
  // UTF-8 bytes come before.
  Borehole("OLD/漾");
  Borehole("OLD/ｱ");
  ws_.MakeFolder("OLD/b/empty");
  Borehole("OLD/b/zero", "");  // an empty N1A.TXT holds no data
  ws_.MakeFolder("OLD/c");
  ws_.Put("OLD/c/n1a.txt", "1,2\r\n");  // any letter case
  EXPECT_EQ(Found(), (std::vector<std::string>{"", "A", "A\\deeper", "b\\B-10", "b\\B-2", "c",
                                               testing::Sj("ｱ"), testing::Sj("漾")}));
}

TEST_F(BatchFoldersTest, AFolderReachedAgainThroughALinkIsWalkedOnce) {
  Borehole("OLD/B-1");
  std::filesystem::create_directory_symlink("..", ws_.Path("OLD/B-1/up"));  // a loop
  std::filesystem::create_directory_symlink("B-1", ws_.Path("OLD/same"));
  EXPECT_EQ(Found(), (std::vector<std::string>{"B-1"}));
}

// The walk keeps to the source root: no link to a folder is followed, wherever
// it points, and each is listed as a skip with its reason; the folder that a
// link inside the root points at is found under its own name, once.
TEST_F(BatchFoldersTest, LinksToFoldersAreSkippedWithTheirReason) {
  struct Case {
    const char* what;
    std::string link;    // below the workspace
    std::string target;  // "WS/..." below the workspace, else as written
    std::u8string_view reason;
  };
  const Case cases[] = {
      {"a link out of the root", "OLD/A/sibling-archive", "WS/ARCHIVE2", texts::kBatchLinkOutside},
      {"a link into the destination root", "OLD/A/converted", "WS/NEW/Z",
       texts::kBatchLinkIntoDestination},
      {"a loop", "OLD/A/B-1/up", "..", texts::kBatchLinkInside},
      {"a link to /", "OLD/A/everything", "/", texts::kBatchLinkOutside},
      {"a link to a sibling inside the root, named before it", "OLD/0-first", "B",
       texts::kBatchLinkInside},
  };
  for (const Case& c : cases) {
    testing::Workspace ws;
    files_.Drives.Set('C', ws.Root());
    for (const char* folder : {"OLD/A/B-1", "OLD/B/B-2", "ARCHIVE2/X-1", "NEW/Z"}) {
      ws.MakeFolder(folder);
      ws.Put(std::string(folder) + "/N1A.TXT", "1,0.5,,,,,,\r\n");
    }
    const std::string target = c.target.starts_with("WS/") ? ws.Path(c.target.substr(3)) : c.target;
    std::filesystem::create_directory_symlink(target, ws.Path(c.link));
    std::vector<BatchFolder> folders;
    std::vector<BatchSkip> skipped;
    ASSERT_TRUE(FindBatchFolders(files_, "C:\\OLD", "C:\\NEW", folders, skipped)) << c.what;
    std::vector<std::string> found;
    for (const BatchFolder& f : folders) found.push_back(f.relative);
    EXPECT_EQ(found, (std::vector<std::string>{"A\\B-1", "B\\B-2"})) << c.what;
    std::string shown = "C:";
    for (char ch : c.link) shown += ch == '/' ? '\\' : ch;
    shown.insert(2, "\\");
    ASSERT_EQ(skipped.size(), 1u) << c.what;
    EXPECT_EQ(skipped[0].folder, shown) << c.what;
    EXPECT_EQ(skipped[0].text, Cp932Text(c.reason) + shown) << c.what;
  }
}

// Folders on another file system than the root's (mount points) are not
// entered: /dev holds /dev/pts and /dev/shm on systems of every kind.
TEST_F(BatchFoldersTest, MountPointsBelowTheRootAreNotEntered) {
  std::vector<std::string> mounts;
  struct stat dev_st {};
  ASSERT_EQ(::stat("/dev", &dev_st), 0);
  for (const char* name : {"pts", "shm", "mqueue", "hugepages"}) {
    struct stat st {};
    if (::lstat((std::string("/dev/") + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_dev != dev_st.st_dev) {
      mounts.push_back(name);
    }
  }
  if (mounts.empty()) GTEST_SKIP() << "no mount point below /dev on this system";
  files_.Drives.Set('M', "/dev");
  std::vector<BatchFolder> folders;
  std::vector<BatchSkip> skipped;
  ASSERT_TRUE(FindBatchFolders(files_, "M:", "C:\\NEW", folders, skipped));
  for (const std::string& name : mounts) {
    const std::string shown = "M:\\" + name;
    const auto it = std::find_if(skipped.begin(), skipped.end(),
                                 [&](const BatchSkip& s) { return s.folder == shown; });
    ASSERT_NE(it, skipped.end()) << shown;
    EXPECT_EQ(it->text, Cp932Text(texts::kBatchOtherFileSystem) + shown);
    for (const BatchSkip& s : skipped) EXPECT_FALSE(s.folder.starts_with(shown + "\\")) << s.folder;
  }
}

TEST_F(BatchFoldersTest, OverlappingRootsAndAMissingRootAreFailures) {
  Borehole("OLD/B-1");
  ws_.MakeFolder("NEW");
  std::filesystem::create_directory_symlink("OLD/B-1", ws_.Path("INTO"));
  Borehole("NEW/inner/B-9");
  std::filesystem::create_directory_symlink("NEW/inner", ws_.Path("OUT"));
  std::vector<BatchFolder> folders;
  std::vector<BatchSkip> skipped;
  for (auto [source, destination] :
       {std::pair{"C:\\OLD", "C:\\OLD"}, std::pair{"C:\\OLD", "C:\\old\\B-1"},
        std::pair{"C:\\OLD\\B-1", "C:\\OLD"}, std::pair{"C:\\NONE", "C:\\NEW"},
        // apart by their paths, not by where their links lead
        std::pair{"C:\\OLD", "C:\\INTO\\X"}, std::pair{"C:\\OUT", "C:\\NEW"}}) {
    EXPECT_FALSE(FindBatchFolders(files_, source, destination, folders, skipped))
        << source << " " << destination;
  }
  EXPECT_TRUE(FindBatchFolders(files_, "C:\\OLD", "C:\\NEW", folders, skipped));
  EXPECT_EQ(folders.size(), 1u);
}

}  // namespace
}  // namespace ver4
