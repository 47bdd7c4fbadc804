// The power-loss double of the tests: what a loss of power leaves of each kind
// of change, synced or not, and the cut that stops every call after it.

#include "support/power_loss_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::PowerLossFs;
using testing::Tree;
using testing::Workspace;

// Writes bytes to a new or emptied file at path; with sync, fsyncs it.
void WriteFile(HostFs& fs, const std::string& path, const std::string& bytes, bool sync) {
  // A failed ASSERT leaves only this helper, so a calling lambda goes on to its next step with the
  // failure recorded.
  const int fd = fs.Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fs.Write(fd, bytes.data(), bytes.size()), static_cast<int64_t>(bytes.size()));
  // This makes the bytes durable but not the name: a new file also needs SyncFolder on the folder
  // that holds it.
  if (sync) {
    ASSERT_EQ(fs.Sync(fd), 0);
  }
  ASSERT_EQ(fs.Close(fd), 0);
}

// The tree names folders with a closing slash and no bytes, and files with their bytes. It is
// compared whole, so a leftover temporary file fails a case just as a missing file does.
struct LossCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Changes a workspace that holds a/old.txt ("old") and an empty folder b.
  std::function<void(HostFs& fs, const Workspace& ws)> change;
  Tree after_loss;
};

class PowerLossTest : public ::testing::TestWithParam<LossCase> {};

// The starting files are put in place through the workspace before the double exists, so they
// count as durable. Only what the case does through fs can be lost.
TEST_P(PowerLossTest, LeavesWhatWasSynced) {
  Workspace ws;
  ws.Put("a/old.txt", "old");
  ws.MakeFolder("b");
  PowerLossFs fs(ws.Root());
  GetParam().change(fs, ws);
  fs.LoseUnsynced();
  EXPECT_EQ(ws.Snapshot(""), GetParam().after_loss);
}

// Must match what the test body sets up; the cases whose changes are all lost expect it.
const Tree kAsBefore = {{"a/", ""}, {"a/old.txt", "old"}, {"b/", ""}};

INSTANTIATE_TEST_SUITE_P(
    EveryChange, PowerLossTest,
    ::testing::Values(
        LossCase{"NewFileSyncedInAFolderNotSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   // The bytes are durable but no entry in a leads to them, so the file is gone.
                   WriteFile(fs, ws.Path("a/new.txt"), "new", true);
                 },
                 kAsBefore},
        LossCase{"NewFileInASyncedFolderNeverSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   WriteFile(fs, ws.Path("a/new.txt"), "new", false);
                   // The reverse: the entry survives and the bytes do not, which leaves new.txt
                   // there with length 0.
                   ASSERT_EQ(fs.SyncFolder(ws.Path("a")), 0);
                 },
                 {{"a/", ""}, {"a/old.txt", "old"}, {"a/new.txt", ""}, {"b/", ""}}},
        LossCase{"NewFileAndFolderSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   WriteFile(fs, ws.Path("a/new.txt"), "new", true);
                   ASSERT_EQ(fs.SyncFolder(ws.Path("a")), 0);
                 },
                 {{"a/", ""}, {"a/old.txt", "old"}, {"a/new.txt", "new"}, {"b/", ""}}},
        LossCase{"RewrittenInPlaceNotSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   WriteFile(fs, ws.Path("a/old.txt"), "rewritten", false);
                   // Syncing the folder keeps names, not contents, so both the emptying and the
                   // write are undone and "old" comes back.
                   ASSERT_EQ(fs.SyncFolder(ws.Path("a")), 0);
                 },
                 kAsBefore},
        LossCase{"RewrittenInPlaceSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   // No folder sync is needed, as the name old.txt was durable already.
                   WriteFile(fs, ws.Path("a/old.txt"), "rewritten", true);
                 },
                 {{"a/", ""}, {"a/old.txt", "rewritten"}, {"b/", ""}}},
        LossCase{"ReplacedByRenameFolderNotSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   WriteFile(fs, ws.Path("a/.old.tmp"), "new", true);
                   // Neither the creation of .old.tmp nor the rename has reached the disk, so the
                   // temporary name is gone too.
                   ASSERT_EQ(fs.Rename(ws.Path("a/.old.tmp"), ws.Path("a/old.txt")), 0);
                 },
                 kAsBefore},
        LossCase{"ReplacedByRenameFolderSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   WriteFile(fs, ws.Path("a/.old.tmp"), "new", true);
                   ASSERT_EQ(fs.Rename(ws.Path("a/.old.tmp"), ws.Path("a/old.txt")), 0);
                   // One sync of a settles both the creation and the rename, since both names lie
                   // in that folder.
                   ASSERT_EQ(fs.SyncFolder(ws.Path("a")), 0);
                 },
                 {{"a/", ""}, {"a/old.txt", "new"}, {"b/", ""}}},
        LossCase{"MovedToAFolderThatAloneIsSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   ASSERT_EQ(fs.Rename(ws.Path("a/old.txt"), ws.Path("b/old.txt")), 0);
                   // A move changes two folders. Here the new entry is kept and the removal from a
                   // is lost, so the file shows under both names.
                   ASSERT_EQ(fs.SyncFolder(ws.Path("b")), 0);
                 },
                 {{"a/", ""}, {"a/old.txt", "old"}, {"b/", ""}, {"b/old.txt", "old"}}},
        LossCase{"MovedFromAFolderThatAloneIsSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   ASSERT_EQ(fs.Rename(ws.Path("a/old.txt"), ws.Path("b/old.txt")), 0);
                   // Here the removal is kept and the new entry is lost, so the file is gone from
                   // both folders. A move that must not lose the file has to sync the destination
                   // first.
                   ASSERT_EQ(fs.SyncFolder(ws.Path("a")), 0);
                 },
                 {{"a/", ""}, {"b/", ""}}},
        LossCase{"RemovedFolderNotSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   ASSERT_EQ(fs.Remove(ws.Path("a/old.txt")), 0);
                   // The entry of b lies in the root, that of old.txt in a; neither was synced, so
                   // both come back.
                   ASSERT_EQ(fs.RemoveFolder(ws.Path("b")), 0);
                 },
                 kAsBefore},
        LossCase{"RemovedFolderSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   ASSERT_EQ(fs.Remove(ws.Path("a/old.txt")), 0);
                   // The folder synced is the one the file was removed from; b is left alone in
                   // this case.
                   ASSERT_EQ(fs.SyncFolder(ws.Path("a")), 0);
                 },
                 {{"a/", ""}, {"b/", ""}}},
        LossCase{"NewFolderSyncedWithinButNotInItsParent",
                 [](HostFs& fs, const Workspace& ws) {
                   ASSERT_EQ(fs.MakeFolder(ws.Path("c")), 0);
                   WriteFile(fs, ws.Path("c/x.txt"), "x", true);
                   // The entry of c itself lies in the root, which is not synced, so c goes
                   // together with its synced contents.
                   ASSERT_EQ(fs.SyncFolder(ws.Path("c")), 0);
                 },
                 kAsBefore},
        LossCase{"NewFolderRenamedAndSyncedThroughout",
                 [](HostFs& fs, const Workspace& ws) {
                   ASSERT_EQ(fs.MakeFolder(ws.Path(".c.tmp")), 0);
                   WriteFile(fs, ws.Path(".c.tmp/x.txt"), "x", true);
                   // Done under the temporary name, this still holds after the rename: x.txt is
                   // expected under c with its bytes.
                   ASSERT_EQ(fs.SyncFolder(ws.Path(".c.tmp")), 0);
                   ASSERT_EQ(fs.Rename(ws.Path(".c.tmp"), ws.Path("c")), 0);
                   // The root holds both .c.tmp and c, so this one sync settles the creation and
                   // the rename.
                   ASSERT_EQ(fs.SyncFolder(ws.Root()), 0);
                 },
                 {{"a/", ""}, {"a/old.txt", "old"}, {"b/", ""}, {"c/", ""}, {"c/x.txt", "x"}}},
        LossCase{"HardLinkSyncedRemovedUnsynced",
                 [](HostFs& fs, const Workspace& ws) {
                   ASSERT_EQ(fs.Link(ws.Path("a/old.txt"), ws.Path("b/old.txt")), 0);
                   ASSERT_EQ(fs.SyncFolder(ws.Path("b")), 0);
                   // Comes after the sync of b, so only the removal is lost and the link is back
                   // with its bytes.
                   ASSERT_EQ(fs.Remove(ws.Path("b/old.txt")), 0);
                 },
                 {{"a/", ""}, {"a/old.txt", "old"}, {"b/", ""}, {"b/old.txt", "old"}}},
        LossCase{"WholeFileSystemSynced",
                 [](HostFs& fs, const Workspace& ws) {
                   WriteFile(fs, ws.Path("a/old.txt"), "rewritten", false);
                   ASSERT_EQ(fs.MakeFolder(ws.Path("c")), 0);
                   WriteFile(fs, ws.Path("c/x.txt"), "x", false);
                   ASSERT_EQ(fs.RemoveFolder(ws.Path("b")), 0);
                   // The path only picks the file system: the changes in the root and in c become
                   // durable too, with the bytes of both files.
                   ASSERT_EQ(fs.SyncFileSystem(ws.Path("a")), 0);
                 },
                 {{"a/", ""}, {"a/old.txt", "rewritten"}, {"c/", ""}, {"c/x.txt", "x"}}}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

TEST(PowerLossFsTest, ACutFailsThatChangeAndEveryLaterCall) {
  Workspace ws;
  ws.Put("a/old.txt", "old");
  PowerLossFs fs(ws.Root());
  // Changes count from 1, and the one with this number already fails.
  fs.CutAt(2);
  const int fd = fs.Open(ws.Path("a/new.txt"), O_WRONLY | O_CREAT, 0644);  // change 1
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(fs.Cut());
  EXPECT_EQ(fs.Write(fd, "x", 1), -EIO);  // change 2: the power goes
  EXPECT_TRUE(fs.Cut());
  EXPECT_EQ(fs.Sync(fd), -EIO);
  EXPECT_EQ(fs.Close(fd), -EIO);
  // Calls that only read fail as well, though they change nothing.
  EXPECT_EQ(fs.Open(ws.Path("a/old.txt"), O_RDONLY, 0), -EIO);
  HostStat st;
  EXPECT_EQ(fs.Stat(ws.Path("a/old.txt"), false, st), -EIO);
  // The failed write is counted, the calls after the cut are not.
  EXPECT_EQ(fs.Changes(), 2u);
  // Undoes what was not synced and ends the cut. The entry new.txt was never synced in a, so it
  // goes.
  fs.LoseUnsynced();
  EXPECT_FALSE(fs.Cut());
  EXPECT_EQ(ws.Snapshot(""), (Tree{{"a/", ""}, {"a/old.txt", "old"}}));
  // The power is back, and what is there now counts as durable.
  WriteFile(fs, ws.Path("a/old.txt"), "again", true);
  // The second loss must go back to the state after the synced rewrite, not to the "old" of the
  // start.
  fs.LoseUnsynced();
  EXPECT_EQ(ws.Get("a/old.txt"), "again");
}

}  // namespace
}  // namespace ver4
