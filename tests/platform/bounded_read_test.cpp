// Files read whole within bounds: a settings file, the drive map, a pattern
// file. What is no regular file is refused without waiting or reading for
// ever, a file longer than its bound and a sparse file without reading them.

#include "platform/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "context.h"
#include "platform/texts.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Workspace;

constexpr int64_t kMiB = 1024 * 1024;

// Makes the file at path length bytes long, its bytes after the first ones a
// hole (ftruncate: nothing is written).
void MakeSparse(const std::string& path, int64_t length) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, length), 0);
  ::close(fd);
}

// True when the file system of the workspace keeps holes (tmpfs and ext4 do).
bool KeepsHoles(const Workspace& ws) {
  MakeSparse(ws.Path("probe"), 64 * kMiB);
  HostStat st;
  const bool holes = RealHostFs().Stat(ws.Path("probe"), true, st) == 0 && LooksSparse(st);
  ws.Remove("probe");
  return holes;
}

TEST(BoundedReadTest, EachKindOfFileComesOutAsItShould) {
  Workspace ws;
  ws.Put("small", "[Dozozi32]\r\n\"D:\\PAT\\\"\r\n");
  ws.Put("at_bound", std::string(64, 'x'));
  ws.Put("over_bound", std::string(65, 'x'));
  ws.MakeFolder("folder");
  ASSERT_EQ(::mkfifo(ws.Path("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", ws.Path("zero"));
  std::filesystem::create_symlink(ws.Path("small"), ws.Path("link"));
  struct Case {
    std::string name;
    ReadBounds bounds;
    BoundedRead outcome;
    std::string bytes;
  };
  const ReadBounds small{64, false};
  const Case cases[] = {
      {"small", small, BoundedRead::kRead, ws.Get("small")},
      {"link", small, BoundedRead::kRead, ws.Get("small")},  // a link to a file is the file
      {"at_bound", small, BoundedRead::kRead, std::string(64, 'x')},
      {"over_bound", small, BoundedRead::kTooLarge, ""},
      {"missing", small, BoundedRead::kMissing, ""},
      {"folder", small, BoundedRead::kNotRegular, ""},
      {"fifo", small, BoundedRead::kNotRegular, ""},  // no writer: opening it does not wait
      {"zero", kSettingsFileBounds, BoundedRead::kNotRegular, ""},  // never ends: not read
  };
  for (const Case& c : cases) {
    std::string bytes = "left over";
    int err = 0;
    EXPECT_EQ(ReadHostFileWithin(RealHostFs(), ws.Path(c.name), c.bounds, bytes, err), c.outcome)
        << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
    EXPECT_EQ(err, 0) << c.name;
  }
}

TEST(BoundedReadTest, ASparseFileIsRefusedWhereAskedWithoutReadingIt) {
  Workspace ws;
  if (!KeepsHoles(ws)) GTEST_SKIP() << "the temporary folder's file system keeps no holes";
  // A pattern file of one record, then a hole of a gigabyte.
  ws.Put("KSPAT.DAT", std::string(10, '\1'));
  MakeSparse(ws.Path("KSPAT.DAT"), 1024 * kMiB);
  // A small hole is no sign of anything: it is read.
  ws.Put("short_hole", "x");
  MakeSparse(ws.Path("short_hole"), kMiB);
  struct Case {
    std::string name;
    ReadBounds bounds;
    BoundedRead outcome;
    std::size_t length;
  };
  const Case cases[] = {
      {"KSPAT.DAT", {int64_t{1} << 40, true}, BoundedRead::kSparse, 0},
      {"KSPAT.DAT", {kMiB, false}, BoundedRead::kTooLarge, 0},
      {"short_hole", {int64_t{1} << 40, true}, BoundedRead::kRead, kMiB},
  };
  for (const Case& c : cases) {
    std::string bytes;
    int err = 0;
    EXPECT_EQ(ReadHostFileWithin(RealHostFs(), ws.Path(c.name), c.bounds, bytes, err), c.outcome)
        << c.name;
    EXPECT_EQ(bytes.size(), c.length) << c.name;
  }
}

TEST(BoundedReadTest, SparseMeansFarMoreHoleThanData) {
  struct Case {
    int64_t size, allocated;
    bool sparse;
  };
  const Case cases[] = {
      {0, 0, false},
      {100, 4096, false},             // a small file takes a whole block
      {64 * kMiB, 64 * kMiB, false},  // all data
      {64 * kMiB, 16 * kMiB, false},  // a compressing file system holds a quarter
      {64 * kMiB, 4 * kMiB, true},
      {3 * 1024 * kMiB, 4096, true},
      {4 * kMiB, 0, false},  // a hole of up to 4 MiB is read as it is
      {4 * kMiB + 1, 0, true},
  };
  for (const Case& c : cases) {
    HostStat st;
    st.kind = EntryKind::kFile;
    st.size = c.size;
    st.allocated = c.allocated;
    EXPECT_EQ(LooksSparse(st), c.sparse) << c.size << " " << c.allocated;
  }
}

TEST(BoundedReadTest, RefusalsOfDriveLetterPathsNameTheFileAndTheBound) {
  Workspace ws;
  Context ctx;
  ws.MapDrive(ctx.Process.Files.Drives, 'C');
  ws.Put("big.ini", std::string(5 * kMiB, ' '));
  ASSERT_EQ(::mkfifo(ws.Path("fifo.ini").c_str(), 0644), 0);
  ws.MakeFolder("folder.ini");
  struct Case {
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {"C:\\big.ini", Cp932Text(texts::kFileTooLarge) + "4 MB" +
                          Cp932Text(texts::kFileTooLargeEnd) + "C:\\big.ini"},
      {"C:\\fifo.ini", Cp932Text(texts::kNotRegularFile) + "C:\\fifo.ini"},
      {"C:\\missing.ini", Cp932Text(texts::kFileMissing) + "C:\\missing.ini"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    const Status read = ReadWholeFileWithin(ctx.Process.Files, c.path, kSettingsFileBounds, bytes);
    EXPECT_FALSE(read) << c.path;
    EXPECT_EQ(read.text, c.text) << c.path;
    EXPECT_TRUE(bytes.empty()) << c.path;
  }
  std::string bytes;
  EXPECT_FALSE(
      ReadWholeFileWithin(ctx.Process.Files, "C:\\folder.ini", kSettingsFileBounds, bytes));
  ws.Put("good.ini", "ok");
  EXPECT_TRUE(ReadWholeFileWithin(ctx.Process.Files, "C:\\good.ini", kSettingsFileBounds, bytes));
  EXPECT_EQ(bytes, "ok");
}

}  // namespace
}  // namespace ver4
