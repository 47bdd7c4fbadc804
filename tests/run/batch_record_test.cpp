// The record of a batch in its destination root: what it keeps after an
// interruption, and what it refuses to trust.

#include "run/batch_record.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/sha256.h"
#include "support/as_user.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

// The 56-byte input leaves no room in its 64-byte block for the padding and length, so a second
// block is needed; the million bytes fill 15625 blocks exactly, so the padding gets a block of its
// own.
TEST(Sha256Test, KnownDigests) {
  const struct {
    std::string in, digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    Sha256 h;
    h.Add(c.in);
    EXPECT_EQ(h.HexDigest(), c.digest) << c.in.size();
  }
}

// The members are public because the case table's lambdas reach them through a BatchRecordTest
// reference, which protected access would not allow from a test's derived class.
class BatchRecordTest : public ::testing::Test {
 public:
  // Also called again for each case of the table below, where it puts back the contents of both
  // files; files that a case added stay until removed by name.
  void SetUp() override {
    files_.Drives.Set('C', ws_.Root());
    ws_.Put("OLD/B-1/N1A.TXT", "1,1.00,,,,,,\r\n");
    ws_.Put("NEW/B-1/X1.txt", "1,1.00,0001,x\r\n");
  }
  BatchFolder Folder() const { return {"C:\\OLD\\B-1", "C:\\NEW\\B-1", "B-1"}; }
  // A batch that converted the folder and was stopped: its record stays.
  void Recorded() {
    // Remove is not called, so the record stays on disk as after an interruption.
    BatchRecord record;
    record.Load(files_, "C:\\OLD", "C:\\NEW");
    record.Add(files_, Folder());
    record.Sync(files_);
  }
  bool KeptByNextRun() {
    // A new BatchRecord knows only what Load reads, so the answer rests on the disk and not on
    // what Recorded held in memory.
    BatchRecord record;
    record.Load(files_, "C:\\OLD", "C:\\NEW");
    return record.Complete(files_, Folder());
  }
  std::string Record() const { return ws_.Get("NEW/.ver4conv-batch"); }
  testing::Workspace ws_;
  FileServices files_;
};

TEST_F(BatchRecordTest, KeepsAFolderOnlyWhileSourceDestinationAndRecordAreAsWritten) {
  const struct {
    const char* name;
    std::function<void(BatchRecordTest&)> meddle;
    bool kept;
  } cases[] = {
      {"as left", [](BatchRecordTest&) {}, true},
      {"a destination file edited",
       [](BatchRecordTest& t) { t.ws_.Put("NEW/B-1/X1.txt", "1,1.00,0001,y\r\n"); }, false},
      {"a destination file added", [](BatchRecordTest& t) { t.ws_.Put("NEW/B-1/N4.TXT", ""); },
       false},
      {"a destination file renamed",
       [](BatchRecordTest& t) { t.ws_.Rename("NEW/B-1/X1.txt", "NEW/B-1/X2.txt"); }, false},
      {"the source edited", [](BatchRecordTest& t) { t.ws_.Put("OLD/B-1/N1A.TXT", "2"); }, false},
      {"a checksum digit forged",
       [](BatchRecordTest& t) {
         std::string r = t.Record();
         // The character before the last space is changed to a different one whatever it was: 0
         // becomes 1, anything else becomes 0.
         const std::size_t at = r.rfind(' ') - 1;
         r[at] = r[at] == '0' ? '1' : '0';
         t.ws_.Put("NEW/.ver4conv-batch", r);
       },
       false},
      {"the header of another form",
       [](BatchRecordTest& t) {
         // The new header is 23 characters long, as is the part cut off, so everything after it
         // stays as written.
         t.ws_.Put("NEW/.ver4conv-batch", "ver4conv batch record 2" + t.Record().substr(23));
       },
       false},
      {"the record of another source root",
       [](BatchRecordTest& t) {
         std::string r = t.Record();
         // The 7 skips "source " itself, so the two extra characters open the recorded root and it
         // no longer matches C:\OLD.
         r.insert(r.find("source ") + 7, "2f");
         t.ws_.Put("NEW/.ver4conv-batch", r);
       },
       false},
      {"the record a link",
       [](BatchRecordTest& t) {
         // The same bytes are still reached through the link, so only its being a link can make
         // the record refused.
         t.ws_.Rename("NEW/.ver4conv-batch", "elsewhere");
         std::filesystem::create_symlink(t.ws_.Path("elsewhere"),
                                         t.ws_.Path("NEW/.ver4conv-batch"));
       },
       false},
      {"a line cut short after the folder's",
       [](BatchRecordTest& t) { t.ws_.Put("NEW/.ver4conv-batch", t.Record() + "folder 4232 0"); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // What an earlier case left must go before recording, or the new record would start from an
    // old one or take in a stray destination file.
    ws_.Remove("NEW/.ver4conv-batch");
    ws_.Remove("NEW/B-1/X2.txt");
    ws_.Remove("NEW/B-1/N4.TXT");
    Recorded();
    // Without a record on disk, each case that expects false would pass for the wrong reason.
    ASSERT_TRUE(ws_.Exists("NEW/.ver4conv-batch"));
    c.meddle(*this);
    EXPECT_EQ(KeptByNextRun(), c.kept);
    ws_.Remove("elsewhere");
  }
}

TEST_F(BatchRecordTest, ARecordOfAnotherUserIsNeitherTrustedNorReplacedNorRemoved) {
  if (!testing::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to own a file as another user";
  Recorded();
  const std::string theirs = Record();
  ASSERT_EQ(::chown(ws_.Path("NEW/.ver4conv-batch").c_str(), testing::MemberB().uid,
                    testing::MemberB().gid),
            0);
  BatchRecord record;
  record.Load(files_, "C:\\OLD", "C:\\NEW");
  // Source, destination and record bytes are unchanged, so the owner alone decides here.
  EXPECT_FALSE(record.Complete(files_, Folder()));
  record.Add(files_, Folder());
  record.Remove(files_);
  EXPECT_EQ(Record(), theirs);
}

TEST_F(BatchRecordTest, RemovedWhenTheBatchEnds) {
  Recorded();
  BatchRecord record;
  record.Load(files_, "C:\\OLD", "C:\\NEW");
  // Shows that the record was accepted on loading, so Remove is tried on one the batch may delete,
  // unlike in the test above.
  EXPECT_TRUE(record.Complete(files_, Folder()));
  record.Remove(files_);
  EXPECT_FALSE(ws_.Exists("NEW/.ver4conv-batch"));
}

}  // namespace
}  // namespace ver4
