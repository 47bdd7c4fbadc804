// The whole reads and writes of host files: a read bounded where asked, a link
// refused where asked, a write that the disk takes only in part or a sync
// that fails reported, and a sync made only where asked.
#include "platform/host_io.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/faulty_host_fs.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsOp;
using testing::Workspace;

TEST(HostIoTest, ReadsWholeOrUpToTheLimit) {
  Workspace ws;
  const std::string bytes(70000, 'x');  // more than one read takes
  ws.Put("f", bytes + "end");
  HostFs& fs = RealHostFs();
  std::string out = "left over";
  ASSERT_EQ(ReadHostFile(fs, ws.Path("f"), out), 0);
  EXPECT_EQ(out, bytes + "end");

  const struct {
    std::size_t limit;
    std::size_t read;
  } cases[] = {{0, 0}, {5, 5}, {70001, 70001}, {70003, 70003}, {1 << 20, 70003}};
  for (const auto& c : cases) {
    const int fd = fs.Open(ws.Path("f"), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadAtMost(fs, fd, c.limit, out), 0) << c.limit;
    EXPECT_EQ(out, (bytes + "end").substr(0, c.read)) << c.limit;
    (void)fs.Close(fd);
  }

  EXPECT_EQ(ReadHostFile(fs, ws.Path("none"), out), -ENOENT);
  EXPECT_TRUE(out.empty());
  std::filesystem::create_symlink("f", ws.Path("link"));
  EXPECT_EQ(ReadHostFile(fs, ws.Path("link"), out, O_NOFOLLOW), -ELOOP);
  ASSERT_EQ(ReadHostFile(fs, ws.Path("link"), out), 0);
  EXPECT_EQ(out.size(), bytes.size() + 3);
}

TEST(HostIoTest, WritesReplacingAndReportsWhatTheDiskRefuses) {
  Workspace ws;
  ws.Put("f", "a much longer old file that must not leave a tail");
  FaultyHostFs fs;
  ASSERT_EQ(WriteHostFile(fs, ws.Path("f"), "new", O_TRUNC, /*sync=*/true), 0);
  EXPECT_EQ(ws.Get("f"), "new");
  EXPECT_EQ(fs.Count(FsOp::kSync), 1u);
  ASSERT_EQ(WriteHostFile(fs, ws.Path("f"), "newer", O_TRUNC, /*sync=*/false), 0);
  EXPECT_EQ(fs.Count(FsOp::kSync), 1u);
  EXPECT_EQ(WriteHostFile(fs, ws.Path("f"), "x", O_EXCL, false), -EEXIST);
  EXPECT_EQ(ws.Get("f"), "newer");

  fs.DiskFullAfter(2);  // a short write, then no room
  EXPECT_EQ(WriteHostFile(fs, ws.Path("g"), "12345", O_TRUNC, false), -ENOSPC);
  fs.Reset();
  fs.FailNth(FsOp::kSync, 1, -EIO);
  EXPECT_EQ(WriteHostFile(fs, ws.Path("h"), "12345", O_TRUNC, true), -EIO);
}

}  // namespace
}  // namespace ver4
