// Finding the borehole folders of an archive, in the order a batch converts them.

#include "run/batch_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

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

TEST_F(BatchFoldersTest, OverlappingRootsAndAMissingRootAreFailures) {
  Borehole("OLD/B-1");
  ws_.MakeFolder("NEW");
  std::vector<BatchFolder> folders;
  std::vector<BatchSkip> skipped;
  for (auto [source, destination] :
       {std::pair{"C:\\OLD", "C:\\OLD"}, std::pair{"C:\\OLD", "C:\\old\\B-1"},
        std::pair{"C:\\OLD\\B-1", "C:\\OLD"}, std::pair{"C:\\NONE", "C:\\NEW"}}) {
    EXPECT_FALSE(FindBatchFolders(files_, source, destination, folders, skipped))
        << source << " " << destination;
  }
  EXPECT_TRUE(FindBatchFolders(files_, "C:\\OLD", "C:\\NEW", folders, skipped));
  EXPECT_EQ(folders.size(), 1u);
}

}  // namespace
}  // namespace ver4
