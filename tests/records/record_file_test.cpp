#include "records/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context.h"
#include "platform/host_fs.h"
#include "records/temp_dir.h"

namespace ver4 {
namespace {

namespace fs = std::filesystem;

// A host file system that passes every call to the real one, except that opening
// the file named `target` can fail or find the file gone.
class FaultFs final : public HostFs {
 public:
  enum class Fault { kNone, kOpenDenied, kVanishOnOpen, kReadFails };

  std::string target;
  Fault fault = Fault::kNone;
  int removes = 0;

  EntryKind Kind(const std::string& p) override { return real_.Kind(p); }
  int64_t Size(const std::string& p) override { return real_.Size(p); }
  int Identity(const std::string& p, uint64_t& d, uint64_t& i) override {
    return real_.Identity(p, d, i);
  }
  int List(const std::string& f, std::vector<HostEntry>& out) override {
    return real_.List(f, out);
  }
  int Open(const std::string& p, int flags, int mode) override {
    if (p == target) {
      if (fault == Fault::kOpenDenied) return -EACCES;
      if (fault == Fault::kVanishOnOpen) {
        ::unlink(p.c_str());
        return -ENOENT;
      }
    }
    const int fd = real_.Open(p, flags, mode);
    if (p == target && fault == Fault::kReadFails) failing_fd_ = fd;
    return fd;
  }
  int64_t Read(int fd, void* b, std::size_t n) override {
    if (fd == failing_fd_) return -EIO;
    return real_.Read(fd, b, n);
  }
  int64_t PRead(int fd, void* b, std::size_t n, int64_t o) override {
    return real_.PRead(fd, b, n, o);
  }
  int64_t Write(int fd, const void* b, std::size_t n) override { return real_.Write(fd, b, n); }
  int64_t PWrite(int fd, const void* b, std::size_t n, int64_t o) override {
    return real_.PWrite(fd, b, n, o);
  }
  int Sync(int fd) override { return real_.Sync(fd); }
  int Close(int fd) override {
    if (fd == failing_fd_) failing_fd_ = -1;
    return real_.Close(fd);
  }
  int64_t FileSize(int fd) override { return real_.FileSize(fd); }
  int Rename(const std::string& a, const std::string& b) override { return real_.Rename(a, b); }
  int Remove(const std::string& p) override {
    if (p == target) ++removes;
    return real_.Remove(p);
  }
  int MakeFolder(const std::string& p) override { return real_.MakeFolder(p); }
  int SyncFolder(const std::string& f) override { return real_.SyncFolder(f); }
  int Lock(int fd) override { return real_.Lock(fd); }

 private:
  HostFs& real_ = RealHostFs();
  int failing_fd_ = -1;
};

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ctx_.Drives.Set('C', dir_.string()); }
  void TearDown() override { CloseRecordFile(ctx_); }

  void Write(const std::string& name, const std::string& bytes) { temp_.Write(name, bytes); }
  bool Exists(const std::string& name) { return temp_.Exists(name); }
  // Opens C:\name, which must be there.
  void Open(const std::string& name, const std::string& bytes) {
    Write(name, bytes);
    ASSERT_EQ(OpenRecordFile(ctx_, "C:\\" + name), 0);
  }
  int32_t Read(int fields, int slot = 0) {
    ReadRecord(ctx_, fields, slot);
    return ctx_.RecordPositions[slot];
  }
  const std::string& Field(int i) { return ctx_.FieldBuffer[i]; }

  TempDir temp_;
  const fs::path& dir_ = temp_.path();
  Context ctx_;
};

TEST_F(RecordFileTest, EmptyFileIsDeletedAndMissing) {
  Write("N1A.TXT", "");
  EXPECT_EQ(OpenRecordFile(ctx_, "C:\\N1A.TXT"), 1);
  EXPECT_FALSE(Exists("N1A.TXT"));
  EXPECT_EQ(Read(8), kEndMark);
}

TEST_F(RecordFileTest, MissingFileLeavesNoTrace) {
  EXPECT_EQ(OpenRecordFile(ctx_, "C:\\N1A.TXT"), 1);
  EXPECT_EQ(OpenRecordFile(ctx_, "C:\\NOFOLDER\\N1A.TXT"), 1);
  EXPECT_EQ(OpenRecordFile(ctx_, "Q:\\N1A.TXT"), 1);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(RecordFileTest, FolderOfThatNameIsMissingAndStays) {
  fs::create_directory(dir_ / "N1A.TXT");
  EXPECT_EQ(OpenRecordFile(ctx_, "C:\\N1A.TXT"), 1);
  EXPECT_TRUE(fs::is_directory(dir_ / "N1A.TXT"));
}

TEST_F(RecordFileTest, PathThroughAPlainFileIsMissing) {
  Write("N1A.TXT", "1,2\r\n");
  EXPECT_EQ(OpenRecordFile(ctx_, "C:\\N1A.TXT\\X.TXT"), 1);
  EXPECT_TRUE(Exists("N1A.TXT"));
}

TEST_F(RecordFileTest, OneByteFileHoldsNoRecord) {
  Open("N1A.TXT", "7");
  ctx_.FieldBuffer[1] = "before";
  EXPECT_EQ(Read(2), kEndMark);
  EXPECT_EQ(Field(1), "before");
  EXPECT_TRUE(Exists("N1A.TXT"));
}

TEST_F(RecordFileTest, LastUnreadByteIsNoRecord) {
  Open("N4.TXT", "1,2\r\n3");  // 6 bytes
  EXPECT_EQ(Read(2), 1);
  EXPECT_EQ(Field(1), "1");
  EXPECT_EQ(Field(2), "2");
  EXPECT_EQ(Read(2), kEndMark);
  EXPECT_EQ(Field(1), "1");
}

TEST_F(RecordFileTest, FieldsPastTheEndKeepTheirContent) {
  Open("N4.TXT", "1,2\r\n34");  // 7 bytes
  EXPECT_EQ(Read(2), 1);
  EXPECT_EQ(Read(2), 6);
  EXPECT_EQ(Field(1), "34");
  EXPECT_EQ(Field(2), "2");
  EXPECT_EQ(Read(2), kEndMark);
}

TEST_F(RecordFileTest, NoPhantomRecordAtTheEnd) {
  // Each tail after the last record: an end-of-file byte, an editor's empty
  // line, blank lines, a mix.
  const std::vector<std::string> tails = {"\x1A",        "\r\n",     "\r\n\r\n",
                                          "  \r\n \n\r", "\r\n\x1A", "\n\n\n\x1A"};
  for (const std::string& tail : tails) {
    Open("N1A.TXT", "a,b\r\nc,d\r\n" + tail);
    EXPECT_EQ(Read(2, 5), 1);
    EXPECT_EQ(Read(2, 5), 6);
    EXPECT_EQ(Field(1), "c");
    EXPECT_EQ(Field(2), "d");
    EXPECT_EQ(Read(2, 5), kEndMark) << "tail of " << tail.size() << " bytes";
    CloseRecordFile(ctx_);
  }
}

TEST_F(RecordFileTest, QuotedBlankAndEmptyFields) {
  Open("N11.TXT", "\"a,b\", c ,,\"x\" y\r\n");
  ctx_.FieldBuffer[3] = "old";
  ctx_.FieldBuffer[5] = "untouched";
  EXPECT_EQ(Read(4), 1);
  EXPECT_EQ(Field(1), "a,b");
  EXPECT_EQ(Field(2), "c");
  EXPECT_EQ(Field(3), "");
  EXPECT_EQ(Field(4), "x");
  EXPECT_EQ(Field(5), "untouched");
  EXPECT_EQ(Read(4), kEndMark);
}

TEST_F(RecordFileTest, SurplusFieldLendsToNextRecord) {
  Open("N3.TXT", "1,2,3,4,5\r\n6,7,8\r\n");
  EXPECT_EQ(Read(4), 1);
  EXPECT_EQ(Field(4), "4");
  EXPECT_EQ(Read(4), 9);  // the record begins at the fifth field
  EXPECT_EQ(Field(1), "5");
  EXPECT_EQ(Field(2), "6");
  EXPECT_EQ(Field(4), "8");
  EXPECT_EQ(Read(4), kEndMark);
}

TEST_F(RecordFileTest, EmptyLastFieldOfEachRecordIsEmpty) {
  // A comma before the line end gives an empty field, also on the last line:
  // the previous record's value must not show through.
  Open("N5.TXT", "1,2,x\r\n3,4,\r\n");
  EXPECT_EQ(Read(3), 1);
  EXPECT_EQ(Field(3), "x");
  EXPECT_EQ(Read(3), 8);
  EXPECT_EQ(Field(3), "");
  EXPECT_EQ(Read(3), kEndMark);
}

TEST_F(RecordFileTest, SlotsAreIndependentAndClosedFileEnds) {
  ctx_.RecordPositions[4] = 123;
  EXPECT_EQ(Read(2, 3), kEndMark);  // nothing open
  Open("N6.TXT", "1,2\r\n");
  EXPECT_EQ(Read(2, 20), 1);
  EXPECT_EQ(ctx_.RecordPositions[4], 123);
  CloseRecordFile(ctx_);
  EXPECT_EQ(Read(2, 20), kEndMark);
  EXPECT_TRUE(Exists("N6.TXT"));
}

TEST_F(RecordFileTest, FieldCountIsLimitedToTheBuffer) {
  Open("N7.TXT", "1,2,3\r\n");
  ReadRecord(ctx_, 500, 0);
  EXPECT_EQ(ctx_.RecordPositions[0], 1);
  EXPECT_EQ(Field(3), "3");
  ReadRecord(ctx_, 2, 21);  // no such slot: nothing happens
  ReadRecord(ctx_, 2, -1);
}

TEST_F(RecordFileTest, OpeningAgainStartsTheNewFile) {
  Write("B.TXT", "b1\r\n");
  Open("A.TXT", "a1\r\na2\r\n");
  EXPECT_EQ(Read(1), 1);
  EXPECT_EQ(OpenRecordFile(ctx_, "C:\\B.TXT"), 0);
  EXPECT_EQ(Read(1), 1);
  EXPECT_EQ(Field(1), "b1");
  EXPECT_EQ(Read(1), kEndMark);
}

TEST_F(RecordFileTest, BadBytesAndLongLines) {
  std::string bytes = std::string("\x81\0\xFF,\"open", 9) + std::string(1 << 20, 'z') + "\r\n";
  Open("N12.TXT", bytes);
  EXPECT_EQ(Read(3), 1);
  EXPECT_EQ(Field(1), std::string("\x81\0\xFF", 3));
  // The unclosed quote runs to the end of the data.
  EXPECT_TRUE(Field(2) == "open" + std::string(1 << 20, 'z')) << Field(2).size();
  EXPECT_EQ(Read(3), kEndMark);
}

TEST_F(RecordFileTest, RecordFileStaysAsReadWhileTheFileChanges) {
  Open("N1A.TXT", "1\r\n2\r\n");
  EXPECT_EQ(Read(1), 1);
  Write("N1A.TXT", "changed\r\n");
  EXPECT_EQ(Read(1), 4);
  EXPECT_EQ(Field(1), "2");
}

class RecordFileFaultTest : public RecordFileTest {
 protected:
  void SetUp() override {
    RecordFileTest::SetUp();
    fault_.target = (dir_ / "N1A.TXT").string();
    ctx_.Fs = &fault_;
  }
  FaultFs fault_;
};

TEST_F(RecordFileFaultTest, UnreadableFileIsMissingAndItsDeletionTried) {
  Write("N1A.TXT", "1,2\r\n");
  fault_.fault = FaultFs::Fault::kOpenDenied;
  EXPECT_EQ(OpenRecordFile(ctx_, "C:\\N1A.TXT"), 1);
  EXPECT_EQ(fault_.removes, 1);
  EXPECT_EQ(Read(2), kEndMark);
}

TEST_F(RecordFileFaultTest, ReadErrorIsMissing) {
  Write("N1A.TXT", "1,2\r\n");
  fault_.fault = FaultFs::Fault::kReadFails;
  EXPECT_EQ(OpenRecordFile(ctx_, "C:\\N1A.TXT"), 1);
  EXPECT_FALSE(ctx_.RecordFile.open);
  EXPECT_EQ(Read(2), kEndMark);
}

TEST_F(RecordFileFaultTest, FileVanishingAfterItsLengthIsMissing) {
  Write("N1A.TXT", "1,2\r\n");
  fault_.fault = FaultFs::Fault::kVanishOnOpen;
  EXPECT_EQ(OpenRecordFile(ctx_, "C:\\N1A.TXT"), 1);
  EXPECT_FALSE(Exists("N1A.TXT"));
  EXPECT_EQ(Read(2), kEndMark);
}

}  // namespace
}  // namespace ver4
