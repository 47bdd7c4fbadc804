#include "records/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context.h"
#include "platform/host_fs.h"
#include "support/faulty_host_fs.h"
#include "support/test_text.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ws_.MapDrive(ctx_.Process.Files.Drives, 'C'); }
  void TearDown() override { CloseRecordFile(ctx_.Run.Records); }

  void Write(const std::string& name, const std::string& bytes) { ws_.Put(name, bytes); }
  bool Exists(const std::string& name) { return ws_.Exists(name); }
  // Opens C:\name, which must be there.
  void Open(const std::string& name, const std::string& bytes) {
    Write(name, bytes);
    ASSERT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\" + name), 0);
  }
  int32_t Read(int fields, int slot = 0) {
    ReadRecord(ctx_.Run.Records, fields, slot);
    return ctx_.Run.Records.RecordPositions[slot];
  }
  const std::string& Field(int i) { return ctx_.Run.Records.FieldBuffer[i]; }

  testing::Workspace ws_;
  Context ctx_;
};

TEST_F(RecordFileTest, EmptyFileIsDeletedAndMissing) {
  Write("N1A.TXT", "");
  EXPECT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 1);
  EXPECT_FALSE(Exists("N1A.TXT"));
  EXPECT_EQ(Read(8), kEndMark);
}

TEST_F(RecordFileTest, MissingFileLeavesNoTrace) {
  EXPECT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 1);
  EXPECT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\NOFOLDER\\N1A.TXT"), 1);
  EXPECT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "Q:\\N1A.TXT"), 1);
  EXPECT_TRUE(ws_.Names().empty());
}

TEST_F(RecordFileTest, FolderOfThatNameIsMissingAndStays) {
  ws_.MakeFolder("N1A.TXT");
  EXPECT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 1);
  EXPECT_TRUE(ws_.IsFolder("N1A.TXT"));
}

TEST_F(RecordFileTest, PathThroughAPlainFileIsMissing) {
  Write("N1A.TXT", "1,2\r\n");
  EXPECT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT\\X.TXT"), 1);
  EXPECT_TRUE(Exists("N1A.TXT"));
}

TEST_F(RecordFileTest, OneByteFileHoldsNoRecord) {
  Open("N1A.TXT", "7");
  ctx_.Run.Records.FieldBuffer[1] = "before";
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
    CloseRecordFile(ctx_.Run.Records);
  }
}

TEST_F(RecordFileTest, QuotedBlankAndEmptyFields) {
  Open("N11.TXT", "\"a,b\", c ,,\"x\" y\r\n");
  ctx_.Run.Records.FieldBuffer[3] = "old";
  ctx_.Run.Records.FieldBuffer[5] = "untouched";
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
  ctx_.Run.Records.RecordPositions[4] = 123;
  EXPECT_EQ(Read(2, 3), kEndMark);  // nothing open
  Open("N6.TXT", "1,2\r\n");
  EXPECT_EQ(Read(2, 20), 1);
  EXPECT_EQ(ctx_.Run.Records.RecordPositions[4], 123);
  CloseRecordFile(ctx_.Run.Records);
  EXPECT_EQ(Read(2, 20), kEndMark);
  EXPECT_TRUE(Exists("N6.TXT"));
}

TEST_F(RecordFileTest, FieldCountIsLimitedToTheBuffer) {
  Open("N7.TXT", "1,2,3\r\n");
  ReadRecord(ctx_.Run.Records, 500, 0);
  EXPECT_EQ(ctx_.Run.Records.RecordPositions[0], 1);
  EXPECT_EQ(Field(3), "3");
  ReadRecord(ctx_.Run.Records, 2, 21);  // no such slot: nothing happens
  ReadRecord(ctx_.Run.Records, 2, -1);
  EXPECT_EQ(Read(0), kEndMark);  // a count that reads nothing reads no record
}

TEST_F(RecordFileTest, OpeningAgainStartsTheNewFile) {
  Write("B.TXT", "b1\r\n");
  Open("A.TXT", "a1\r\na2\r\n");
  EXPECT_EQ(Read(1), 1);
  EXPECT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\B.TXT"), 0);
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

// Reading in windows of a few bytes: every field that a window boundary cuts,
// every CR LF it splits and every quote it opens must come out as when the
// file is read whole.
struct WindowCase {
  const char* name;
  std::string bytes;
  int fields;
  // Each record: its position, then its fields (the buffer starts as "old").
  std::vector<std::vector<std::string>> records;
};

class RecordFileWindows : public RecordFileTest,
                          public ::testing::WithParamInterface<WindowCase> {};

TEST_P(RecordFileWindows, ReadsAsWhole) {
  const WindowCase& c = GetParam();
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                            std::size_t{64}, RecordFileState::kDefaultChunk}) {
    SCOPED_TRACE("window of " + std::to_string(chunk) + " bytes");
    for (std::string& field : ctx_.Run.Records.FieldBuffer) field = "old";
    ctx_.Run.Records.RecordFile.chunk = chunk;
    Open("N1A.TXT", c.bytes);
    for (const std::vector<std::string>& record : c.records) {
      ASSERT_EQ(Read(c.fields), std::stoi(record[0]));
      for (int i = 1; i <= c.fields; ++i) EXPECT_EQ(Field(i), record[i]) << "field " << i;
    }
    EXPECT_EQ(Read(c.fields), kEndMark);
    EXPECT_EQ(Read(c.fields), kEndMark);
    CloseRecordFile(ctx_.Run.Records);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordFileWindows,
    ::testing::Values(
        WindowCase{"QuotedBlankAndEmpty",
                   "\"a,b\", c ,,\"x\" y\r\n\"long, quoted\"  ,  z  \r\n",
                   4,
                   {{"1", "a,b", "c", "", "x"}, {"19", "long, quoted", "z", "", "x"}}},
        WindowCase{"LineEndsOfEveryKind",
                   "1,2\r\n3,4\r5,6\n7,8\r\n",
                   2,
                   {{"1", "1", "2"}, {"6", "3", "4"}, {"10", "5", "6"}, {"14", "7", "8"}}},
        WindowCase{"FieldsLentAcrossLines",
                   "1,2,3\r\n4\r\n5,6\r\n",
                   4,
                   {{"1", "1", "2", "3", "4"}, {"11", "5", "6", "3", "4"}}},
        WindowCase{"QuoteAcrossLineEnds", "\"a\r\nb\",c\r\n", 2, {{"1", "a\r\nb", "c"}}},
        WindowCase{"UnclosedQuoteRunsToTheEnd",
                   "1,\"ab,c\r\nd\r\n\r\n",
                   3,
                   {{"1", "1", "ab,c\r\nd", "old"}}},
        WindowCase{"CommaAtTheEndGivesAnEmptyField", "1,2,\r\n\x1A", 3, {{"1", "1", "2", ""}}},
        WindowCase{"LastByteIsNoRecord", "1,2\r\n3", 2, {{"1", "1", "2"}}},
        WindowCase{"LastTwoBytesAreARecord", "1,2\r\n34", 2, {{"1", "1", "2"}, {"6", "34", "2"}}},
        WindowCase{"LongValueGrowsTheWindow",
                   std::string(300, 'v') + "," + std::string(70, ' ') + "w\r\n",
                   2,
                   {{"1", std::string(300, 'v'), "w"}}},
        WindowCase{"LongTailOfEmptyLinesIsNoRecord",
                   "a,b\r\nc,d" + std::string(6000, '\n') + " \r\n\x1A",
                   2,
                   {{"1", "a", "b"}, {"6", "c", "d"}}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

class RecordFileFaultTest : public RecordFileTest {
 protected:
  void SetUp() override {
    RecordFileTest::SetUp();
    target_ = ws_.Path("N1A.TXT");
    ctx_.Process.Files.Fs = &faulty_;
    Write("N1A.TXT", "1,2\r\n");
  }
  // Fails each open of the record file's host path with err, after `before`.
  void FailOpen(int err, std::function<void()> before = {}) {
    faulty_.SetHook([this, err, before](const testing::FsCall& call) {
      if (call.op != testing::FsOp::kOpen || call.path != target_) return 0;
      if (before) before();
      return err;
    });
  }
  std::string target_;
  testing::FaultyHostFs faulty_;
};

// A file that is there but cannot be examined, opened or read is no missing
// file: the open fails naming it with the system's reason, no record file is
// open, and the file stays.
struct UnreadableCase {
  const char* name;
  testing::FsOp op;  // the call that fails, the first of its kind
  int err;
  std::u8string_view reason;         // the system's reason in the failure text
  const char* path = "C:\\N1A.TXT";  // as the converter spells it
};

class RecordFileUnreadableTest : public RecordFileFaultTest,
                                 public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(RecordFileUnreadableTest, IsAFailureAndTheFileStays) {
  const UnreadableCase& c = GetParam();
  faulty_.FailNth(c.op, 1, c.err);
  bool open = true;
  const Status opened = OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, c.path, open);
  ASSERT_FALSE(opened);
  EXPECT_FALSE(open);
  EXPECT_NE(opened.text.find(c.path), std::string::npos) << opened.text;
  EXPECT_NE(opened.text.find(testing::Sj(c.reason)), std::string::npos) << opened.text;
  EXPECT_EQ(faulty_.Count(testing::FsOp::kRemove), 0u);
  EXPECT_EQ(ws_.Get("N1A.TXT"), "1,2\r\n");
  EXPECT_FALSE(ctx_.Run.Records.RecordFile.open);
  EXPECT_EQ(Read(2), kEndMark);
  // The form that tells only whether a file is open says "not open", and
  // deletes nothing either.
  faulty_.Reset();
  faulty_.FailNth(c.op, 1, c.err);
  EXPECT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, c.path), 1);
  EXPECT_EQ(ws_.Get("N1A.TXT"), "1,2\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RecordFileUnreadableTest,
    ::testing::Values(
        UnreadableCase{"OpenDenied", testing::FsOp::kOpen, -EACCES, u8"アクセスが拒否されました"},
        UnreadableCase{"OpenIoError", testing::FsOp::kOpen, -EIO,
                       u8"読み書きの際にエラーが発生しました"},
        UnreadableCase{"OutOfDescriptors", testing::FsOp::kOpen, -EMFILE, u8"エラー番号 24"},
        UnreadableCase{"FirstReadFails", testing::FsOp::kRead, -EIO,
                       u8"読み書きの際にエラーが発生しました"},
        UnreadableCase{"LengthOfTheOpenFile", testing::FsOp::kFileSize, -EIO,
                       u8"読み書きの際にエラーが発生しました"},
        UnreadableCase{"LengthOfThePath", testing::FsOp::kSize, -EIO,
                       u8"読み書きの際にエラーが発生しました"},
        // Spelled in other letter case, the name is looked for in the listing.
        UnreadableCase{"FolderCannotBeListed", testing::FsOp::kList, -EIO,
                       u8"読み書きの際にエラーが発生しました", "C:\\n1a.txt"},
        UnreadableCase{"EntryCannotBeExamined", testing::FsOp::kStat, -EIO,
                       u8"読み書きの際にエラーが発生しました"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(RecordFileFaultTest, FileVanishingAfterItsLengthIsMissing) {
  FailOpen(-ENOENT, [this] { ::unlink(target_.c_str()); });
  EXPECT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 1);
  EXPECT_FALSE(Exists("N1A.TXT"));
  EXPECT_EQ(Read(2), kEndMark);
}

TEST_F(RecordFileFaultTest, ReadErrorInTheMiddleEndsTheFile) {
  // The first window holds "1,2\r"; the read that would bring the LF after
  // it, and the second record, fails: the first record ends with its first
  // field, and the file ends there.
  Write("N1A.TXT", "1,2\r\n3,4\r\n");
  ctx_.Run.Records.RecordFile.chunk = 4;
  ctx_.Run.Records.FieldBuffer[2] = "before";
  faulty_.FailNth(testing::FsOp::kRead, 2, -EIO, true);
  ASSERT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 0);
  EXPECT_TRUE(RecordFileFailure(ctx_.Run.Records));
  EXPECT_EQ(Read(2), 1);
  EXPECT_EQ(Field(1), "1");
  EXPECT_EQ(Field(2), "before");
  EXPECT_EQ(Read(2), kEndMark);
  EXPECT_TRUE(Exists("N1A.TXT"));
  // The early end is told, naming the file: what was read is not all of it.
  const Status read = RecordFileFailure(ctx_.Run.Records);
  ASSERT_FALSE(read);
  EXPECT_NE(read.text.find("C:\\N1A.TXT"), std::string::npos);
  // A file opened afresh starts without it.
  faulty_.Reset();
  ASSERT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 0);
  EXPECT_TRUE(RecordFileFailure(ctx_.Run.Records));
}

TEST_F(RecordFileFaultTest, FileShrunkWhileReadEndsWhereItEnds) {
  Write("N1A.TXT", "1,2\r\n3,4\r\n5,6\r\n");
  ctx_.Run.Records.RecordFile.chunk = 6;
  ASSERT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 0);
  ASSERT_EQ(::truncate(target_.c_str(), 7), 0);
  EXPECT_EQ(Read(2), 1);
  // "3," is read; the rest of what was there is gone.
  EXPECT_EQ(Read(2), 6);
  EXPECT_EQ(Field(1), "3");
  EXPECT_EQ(Field(2), "2");
  EXPECT_EQ(Read(2), kEndMark);
}

TEST_F(RecordFileFaultTest, FileCutBeforeItsTailIsReadEndsWhereItNowEnds) {
  // Another program cuts the file between its length and the reading of its
  // tail: it is read as far as it now goes, and neither reported missing nor
  // deleted.
  Write("N1A.TXT", "1,2\r\n3,4\r\n5,6\r\n7,8\r\n");
  ctx_.Run.Records.RecordFile.chunk = 6;
  faulty_.SetHook([this](const testing::FsCall& call) {
    if (call.op == testing::FsOp::kPRead && call.index == 1) {
      EXPECT_EQ(::truncate(target_.c_str(), 8), 0);
    }
    return 0;
  });
  ASSERT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 0);
  EXPECT_EQ(Read(2), 1);
  EXPECT_EQ(Read(2), 6);
  EXPECT_EQ(Field(1), "3");
  EXPECT_EQ(Field(2), "4");
  EXPECT_EQ(Read(2), kEndMark);
  EXPECT_TRUE(Exists("N1A.TXT"));
}

TEST_F(RecordFileFaultTest, DescriptorIsHeldOnlyWhileTheFileIsOpen) {
  const auto opens = [this] { return faulty_.Count(testing::FsOp::kOpen); };
  const auto closes = [this] { return faulty_.Count(testing::FsOp::kClose); };
  ASSERT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 0);
  EXPECT_EQ(opens(), closes() + 1);
  // Opening again closes the file first; closing twice closes once.
  ASSERT_EQ(OpenRecordFile(ctx_.Process.Files, ctx_.Run.Records, "C:\\N1A.TXT"), 0);
  EXPECT_EQ(opens(), closes() + 1);
  CloseRecordFile(ctx_.Run.Records);
  CloseRecordFile(ctx_.Run.Records);
  EXPECT_EQ(opens(), closes());
  // A context that ends with its record file open closes it.
  {
    Context ctx;
    ws_.MapDrive(ctx.Process.Files.Drives, 'C');
    ctx.Process.Files.Fs = &faulty_;
    ASSERT_EQ(OpenRecordFile(ctx.Process.Files, ctx.Run.Records, "C:\\N1A.TXT"), 0);
    EXPECT_EQ(opens(), closes() + 1);
  }
  EXPECT_EQ(opens(), closes());
}

// Bytes held in memory read as the file of those bytes reads: the same
// fields at the same positions, the same end.
TEST_F(RecordFileTest, BytesInMemoryReadAsTheirFile) {
  const std::string cases[] = {
      "1,A\r\n2,B\r\n",
      "1,A\r\n2,B",
      "1,A\r\n2,B\r\n  \r\n\x1A",
      "1,A\r\nX",
      "\"1\",\" a,b \"\r\n,,\r\n",
      "3,\x95\\,\r\n4,\x83\\\x83\\\r\n\r\n",
      "5",
  };
  for (const std::string& bytes : cases) {
    std::vector<std::string> from_file, from_bytes;
    for (bool in_memory : {false, true}) {
      std::vector<std::string>& got = in_memory ? from_bytes : from_file;
      if (in_memory) {
        ASSERT_EQ(OpenRecordBytes(ctx_.Process.Files, ctx_.Run.Records, "C:\\T.TXT", bytes), 0);
      } else {
        Open("T.TXT", bytes);
      }
      for (int i = 0; i < 6; ++i) {
        const int32_t at = Read(2);
        got.push_back(std::to_string(at) + "|" + Field(1) + "|" + Field(2));
        if (at == kEndMark) break;
      }
      CloseRecordFile(ctx_.Run.Records);
    }
    EXPECT_EQ(from_bytes, from_file) << bytes;
  }
  EXPECT_EQ(OpenRecordBytes(ctx_.Process.Files, ctx_.Run.Records, "C:\\T.TXT", ""), 1);
}

}  // namespace
}  // namespace ver4
