// The copy-on-write view of a dry run: whatever is done through it, the view
// answers as the disk would after it, and the disk itself never changes; the
// temporary folder is gone when the view is.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/overlay_host_fs.h"
#include "support/faulty_host_fs.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsOp;
using testing::Workspace;

// Every byte of a file as the view shows it; nullopt when it cannot be opened.
std::optional<std::string> ReadOf(HostFs& fs, const std::string& path) {
  const int fd = fs.Open(path, O_RDONLY, 0);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buffer[256];
  for (int64_t n; (n = fs.Read(fd, buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  if (fs.Close(fd) != 0) return std::nullopt;
  return out;
}

// Opens path with flags and writes bytes: 0 or -errno.
int WriteTo(HostFs& fs, const std::string& path, const std::string& bytes, int flags) {
  const int fd = fs.Open(path, flags, 0644);
  if (fd < 0) return fd;
  const int64_t n = fs.Write(fd, bytes.data(), bytes.size());
  const int closed = fs.Close(fd);
  if (n < 0) return static_cast<int>(n);
  return closed;
}

constexpr int kReplace = O_WRONLY | O_CREAT | O_TRUNC;

// The names of a folder as the view lists them, sorted, a "/" after folders.
std::vector<std::string> NamesIn(HostFs& fs, const std::string& folder) {
  std::vector<HostEntry> entries;
  EXPECT_EQ(fs.List(folder, entries), 0) << folder;
  std::vector<std::string> names;
  for (const HostEntry& e : entries)
    names.push_back(e.name + (e.kind == EntryKind::kFolder ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

// The disk: d/a/x.txt ("old"), d/a/sub/z.txt ("deep"), d/b/ (empty).
struct Disk {
  Workspace ws;
  Disk() {
    ws.Put("d/a/x.txt", "old");
    ws.Put("d/a/sub/z.txt", "deep");
    ws.MakeFolder("d/b");
  }
  std::string P(const std::string& rel) const { return ws.Path("d/" + rel); }
};

struct Case {
  const char* name;
  // Works through the view and looks at what it shows.
  std::function<void(OverlayHostFs& fs, const Disk& disk)> run;
};

const Case kCases[] = {
    {"WriteThenRead",
     [](OverlayHostFs& fs, const Disk& d) {
       ASSERT_EQ(WriteTo(fs, d.P("a/x.txt"), "new!", kReplace), 0);
       EXPECT_EQ(ReadOf(fs, d.P("a/x.txt")), "new!");
       EXPECT_EQ(fs.Size(d.P("a/x.txt")), 4);
       EXPECT_EQ(fs.Kind(d.P("a/x.txt")), EntryKind::kFile);
     }},
    {"AppendKeepsTheBytesOfTheDisk",
     [](OverlayHostFs& fs, const Disk& d) {
       ASSERT_EQ(WriteTo(fs, d.P("a/x.txt"), "+1", O_WRONLY | O_APPEND), 0);
       ASSERT_EQ(WriteTo(fs, d.P("a/x.txt"), "+2", O_WRONLY | O_APPEND), 0);
       EXPECT_EQ(ReadOf(fs, d.P("a/x.txt")), "old+1+2");
     }},
    {"CreatedFileIsListedBesideTheDisksFiles",
     [](OverlayHostFs& fs, const Disk& d) {
       ASSERT_EQ(WriteTo(fs, d.P("a/n.txt"), "made", O_WRONLY | O_CREAT | O_EXCL), 0);
       EXPECT_EQ(WriteTo(fs, d.P("a/n.txt"), "again", O_WRONLY | O_CREAT | O_EXCL), -EEXIST);
       EXPECT_EQ(NamesIn(fs, d.P("a")), (std::vector<std::string>{"n.txt", "sub/", "x.txt"}));
       EXPECT_EQ(ReadOf(fs, d.P("a/n.txt")), "made");
       EXPECT_EQ(WriteTo(fs, d.P("none/n.txt"), "x", kReplace), -ENOENT);
     }},
    {"RenameOfAFile",
     [](OverlayHostFs& fs, const Disk& d) {
       ASSERT_EQ(fs.Rename(d.P("a/x.txt"), d.P("b/y.txt")), 0);
       EXPECT_EQ(fs.Kind(d.P("a/x.txt")), EntryKind::kMissing);
       EXPECT_EQ(ReadOf(fs, d.P("b/y.txt")), "old");
       EXPECT_EQ(NamesIn(fs, d.P("a")), (std::vector<std::string>{"sub/"}));
       EXPECT_EQ(NamesIn(fs, d.P("b")), (std::vector<std::string>{"y.txt"}));
       EXPECT_EQ(fs.Rename(d.P("a/x.txt"), d.P("b/w.txt")), -ENOENT);
       EXPECT_EQ(fs.Rename(d.P("b/y.txt"), d.P("a/sub")), -EISDIR);
     }},
    {"RemoveThenList",
     [](OverlayHostFs& fs, const Disk& d) {
       ASSERT_EQ(fs.Remove(d.P("a/x.txt")), 0);
       EXPECT_EQ(NamesIn(fs, d.P("a")), (std::vector<std::string>{"sub/"}));
       EXPECT_EQ(fs.Kind(d.P("a/x.txt")), EntryKind::kMissing);
       EXPECT_EQ(fs.Size(d.P("a/x.txt")), -ENOENT);
       EXPECT_EQ(ReadOf(fs, d.P("a/x.txt")), std::nullopt);
       EXPECT_EQ(fs.Remove(d.P("a/x.txt")), -ENOENT);
       EXPECT_EQ(fs.Remove(d.P("a/sub")), -EISDIR);
       // Made again, it holds only its new bytes.
       ASSERT_EQ(WriteTo(fs, d.P("a/x.txt"), "n", O_WRONLY | O_CREAT), 0);
       EXPECT_EQ(ReadOf(fs, d.P("a/x.txt")), "n");
     }},
    {"RenameOfAFolderOfTheDisk",
     [](OverlayHostFs& fs, const Disk& d) {
       ASSERT_EQ(WriteTo(fs, d.P("a/sub/z.txt"), "changed", kReplace), 0);
       ASSERT_EQ(fs.Rename(d.P("a"), d.P("c")), 0);
       EXPECT_EQ(fs.Kind(d.P("a")), EntryKind::kMissing);
       EXPECT_EQ(fs.Kind(d.P("a/x.txt")), EntryKind::kMissing);
       EXPECT_EQ(NamesIn(fs, d.P("")), (std::vector<std::string>{"b/", "c/"}));
       EXPECT_EQ(NamesIn(fs, d.P("c")), (std::vector<std::string>{"sub/", "x.txt"}));
       EXPECT_EQ(ReadOf(fs, d.P("c/x.txt")), "old");
       EXPECT_EQ(ReadOf(fs, d.P("c/sub/z.txt")), "changed");
       EXPECT_EQ(fs.Rename(d.P("c"), d.P("c/sub/in")), -EINVAL);
     }},
    {"FolderMadeInTheViewMovesWithItsFiles",
     [](OverlayHostFs& fs, const Disk& d) {
       ASSERT_EQ(fs.MakeFolder(d.P("m")), 0);
       EXPECT_EQ(fs.MakeFolder(d.P("m")), -EEXIST);
       ASSERT_EQ(WriteTo(fs, d.P("m/f.txt"), "in m", kReplace), 0);
       uint64_t dev = 0, ino = 0, dev2 = 0, ino2 = 0;
       ASSERT_EQ(fs.Identity(d.P("m"), dev, ino), 0);
       ASSERT_EQ(fs.Rename(d.P("m"), d.P("b/n")), 0);
       EXPECT_EQ(ReadOf(fs, d.P("b/n/f.txt")), "in m");
       EXPECT_EQ(fs.Kind(d.P("m")), EntryKind::kMissing);
       // A renamed folder keeps its identity; it lies on the file system of
       // the folder around it.
       ASSERT_EQ(fs.Identity(d.P("b/n"), dev2, ino2), 0);
       EXPECT_EQ(std::pair(dev, ino), std::pair(dev2, ino2));
       uint64_t disk_dev = 0;
       ASSERT_EQ(RealHostFs().Identity(d.P("b"), disk_dev, ino), 0);
       EXPECT_EQ(dev2, disk_dev);
     }},
    {"RemoveFolder",
     [](OverlayHostFs& fs, const Disk& d) {
       EXPECT_EQ(fs.RemoveFolder(d.P("a")), -ENOTEMPTY);
       ASSERT_EQ(fs.Remove(d.P("a/sub/z.txt")), 0);
       ASSERT_EQ(fs.RemoveFolder(d.P("a/sub")), 0);
       EXPECT_EQ(fs.Kind(d.P("a/sub")), EntryKind::kMissing);
       std::vector<HostEntry> entries;
       EXPECT_EQ(fs.List(d.P("a/sub"), entries), -ENOENT);
       // Made again, the folder is empty.
       ASSERT_EQ(fs.MakeFolder(d.P("a/sub")), 0);
       EXPECT_TRUE(NamesIn(fs, d.P("a/sub")).empty());
     }},
    {"SecondNameOfAFile",
     [](OverlayHostFs& fs, const Disk& d) {
       EXPECT_FALSE(fs.IsLinked(d.P("a/x.txt")));
       ASSERT_EQ(fs.Link(d.P("a/x.txt"), d.P("b/x.txt")), 0);
       uint64_t dev1 = 0, ino1 = 0, dev2 = 0, ino2 = 0;
       ASSERT_EQ(fs.Identity(d.P("a/x.txt"), dev1, ino1), 0);
       ASSERT_EQ(fs.Identity(d.P("b/x.txt"), dev2, ino2), 0);
       EXPECT_EQ(std::pair(dev1, ino1), std::pair(dev2, ino2));
       EXPECT_TRUE(fs.IsLinked(d.P("b/x.txt")));
       ASSERT_EQ(WriteTo(fs, d.P("b/x.txt"), "+", O_WRONLY | O_APPEND), 0);
       EXPECT_EQ(ReadOf(fs, d.P("a/x.txt")), "old+");
       // One name removed, the other keeps the file.
       ASSERT_EQ(fs.Remove(d.P("a/x.txt")), 0);
       EXPECT_FALSE(fs.IsLinked(d.P("b/x.txt")));
       EXPECT_EQ(ReadOf(fs, d.P("b/x.txt")), "old+");
       EXPECT_EQ(fs.Link(d.P("b/x.txt"), d.P("a/sub/z.txt")), -EEXIST);
     }},
    {"LocksAreTakenOnlyInTheView",
     [](OverlayHostFs& fs, const Disk& d) {
       // A folder of the disk locked twice from one process never waits.
       const int f1 = fs.Open(d.P("a"), O_RDONLY | O_DIRECTORY, 0);
       const int f2 = fs.Open(d.P("a"), O_RDONLY | O_DIRECTORY, 0);
       ASSERT_GE(f1, 0);
       ASSERT_GE(f2, 0);
       EXPECT_EQ(fs.Lock(f1), 0);
       EXPECT_EQ(fs.TryLock(f2), 0);
       // A lock file: its private copy is locked, so the disk's lock stays free.
       const int lock = fs.Open(d.P("a/x.txt"), O_RDWR | O_CREAT, 0666);
       ASSERT_GE(lock, 0);
       EXPECT_EQ(fs.Lock(lock), 0);
       const int disk = ::open(d.P("a/x.txt").c_str(), O_RDONLY);
       EXPECT_EQ(RealHostFs().TryLock(disk), 0);
       ::close(disk);
       for (int fd : {f1, f2, lock}) EXPECT_EQ(fs.Close(fd), 0);
     }},
    {"SyncsAndTheCanonicalPath",
     [](OverlayHostFs& fs, const Disk& d) {
       ASSERT_EQ(fs.MakeFolder(d.P("m")), 0);
       ASSERT_EQ(WriteTo(fs, d.P("m/f.txt"), "f", kReplace), 0);
       EXPECT_EQ(fs.SyncFolder(d.P("m")), 0);
       EXPECT_EQ(fs.SyncFileSystem(d.P("m/f.txt")), 0);
       EXPECT_EQ(fs.SyncFolder(d.P("gone")), -ENOENT);
       std::string canonical;
       ASSERT_EQ(fs.CanonicalPath(d.P("m/../m/f.txt"), canonical), 0);
       EXPECT_EQ(canonical, d.P("m/f.txt"));
       EXPECT_EQ(fs.CanonicalPath(d.P("m/none"), canonical), -ENOENT);
     }},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class OverlayCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(OverlayCaseTest, TheViewChangesTheDiskNever) {
  Disk disk;
  Workspace temp;
  FaultyHostFs lower;
  const testing::Tree before = disk.ws.Snapshot("");
  std::string temp_folder;
  {
    OverlayHostFs fs(lower);
    ASSERT_EQ(fs.Start(temp.Root()), 0);
    temp_folder = fs.TempFolder();
    ASSERT_TRUE(temp_folder.starts_with(temp.Root() + "/"));
    GetParam().run(fs, disk);
  }
  EXPECT_EQ(disk.ws.Snapshot(""), before);
  // No call that changes a file reached the disk. (A copy takes the
  // permissions of its original through the disk's CopyMode, on the copy's
  // own descriptor, so that call does not count.)
  EXPECT_EQ(lower.MutatingCalls() - lower.Count(FsOp::kCopyMode), 0u);
  EXPECT_EQ(lower.Count(FsOp::kLock), 0u);
  EXPECT_FALSE(std::filesystem::exists(temp_folder));
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// A folder of the disk that may not be written refuses what the disk would
// refuse, and a frozen file (every write permission cleared) stays frozen in
// the view, under its second name too.
TEST(OverlayHostFsTest, ReadOnlyPlacesOfTheDiskRefuseChanges) {
  Disk disk;
  Workspace temp;
  disk.ws.Put("d/a/frozen.txt", "frozen");
  std::filesystem::permissions(disk.P("a/frozen.txt"), std::filesystem::perms::owner_read);
  OverlayHostFs fs;
  ASSERT_EQ(fs.Start(temp.Root()), 0);
  EXPECT_FALSE(fs.IsWritable(disk.P("a/frozen.txt")));
  EXPECT_EQ(WriteTo(fs, disk.P("a/frozen.txt"), "x", O_WRONLY | O_TRUNC), -EACCES);
  ASSERT_EQ(fs.Link(disk.P("a/frozen.txt"), disk.P("b/frozen.txt")), 0);
  EXPECT_FALSE(fs.IsWritable(disk.P("b/frozen.txt")));
  EXPECT_EQ(ReadOf(fs, disk.P("b/frozen.txt")), "frozen");
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the super-user";
  disk.ws.Put("d/ro/r.txt", "r");
  std::filesystem::permissions(
      disk.P("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(WriteTo(fs, disk.P("ro/new.txt"), "x", kReplace), -EACCES);
  EXPECT_EQ(fs.Remove(disk.P("ro/r.txt")), -EACCES);
  EXPECT_EQ(fs.MakeFolder(disk.P("ro/sub")), -EACCES);
  EXPECT_EQ(fs.Rename(disk.P("ro/r.txt"), disk.P("b/r.txt")), -EACCES);
  EXPECT_FALSE(fs.IsWritable(disk.P("ro")));
}

// The free space is that of the disk where the path would be: the nearest
// folder of the disk above it, however deep the view has made folders.
TEST(OverlayHostFsTest, FreeSpaceIsTheDisks) {
  Disk disk;
  Workspace temp;
  FaultyHostFs lower;
  std::vector<std::string> asked;
  lower.SetHook([&](const testing::FsCall& call) {
    if (call.op == FsOp::kFreeSpace) asked.push_back(call.path);
    return 0;
  });
  OverlayHostFs fs(lower);
  ASSERT_EQ(fs.Start(temp.Root()), 0);
  ASSERT_EQ(fs.MakeFolder(disk.P("b/new")), 0);
  ASSERT_EQ(fs.MakeFolder(disk.P("b/new/deeper")), 0);
  uint64_t bytes = 0;
  ASSERT_EQ(fs.FreeSpace(disk.P("b/new/deeper"), bytes), 0);
  ASSERT_EQ(fs.FreeSpace(disk.P("a/x.txt"), bytes), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{disk.P("b"), disk.P("a/x.txt")}));
}

// The temporary folder itself failing: it cannot be made, or its disk takes
// no more bytes. The view then refuses the change and shows what it showed.
TEST(OverlayHostFsTest, FailuresOfTheTemporaryFolder) {
  Disk disk;
  Workspace temp;
  {
    OverlayHostFs fs;
    EXPECT_EQ(fs.Start(temp.Path("missing/deeper")), -ENOENT);
    EXPECT_TRUE(fs.TempFolder().empty());
    EXPECT_EQ(WriteTo(fs, disk.P("a/x.txt"), "new", kReplace), -ENOENT);
    EXPECT_EQ(ReadOf(fs, disk.P("a/x.txt")), "old");  // reads still see the disk
  }
  FaultyHostFs upper;
  upper.DiskFullAfter(2);
  OverlayHostFs fs(RealHostFs(), upper);
  ASSERT_EQ(fs.Start(temp.Root()), 0);
  // The copy made for an append cannot take the file's bytes: no copy, the
  // disk's file shows.
  EXPECT_EQ(WriteTo(fs, disk.P("a/x.txt"), "+", O_WRONLY | O_APPEND), -ENOSPC);
  EXPECT_EQ(ReadOf(fs, disk.P("a/x.txt")), "old");
  EXPECT_EQ(fs.Rename(disk.P("a/x.txt"), disk.P("b/x.txt")), -ENOSPC);
  EXPECT_EQ(fs.Kind(disk.P("b/x.txt")), EntryKind::kMissing);
  EXPECT_EQ(ReadOf(fs, disk.P("a/x.txt")), "old");
  EXPECT_EQ(disk.ws.Get("d/a/x.txt"), "old");
}

// A temporary folder inside a folder of the view (TMPDIR below an archive
// that a batch walks) is no part of the view.
TEST(OverlayHostFsTest, TheTemporaryFolderIsNotSeen) {
  Disk disk;
  OverlayHostFs fs;
  ASSERT_EQ(fs.Start(disk.P("b")), 0);
  ASSERT_EQ(WriteTo(fs, disk.P("a/x.txt"), "copied up", kReplace), 0);
  ASSERT_EQ(disk.ws.Names("d/b").size(), 1u);  // the temporary folder, on the disk
  EXPECT_TRUE(NamesIn(fs, disk.P("b")).empty());
  EXPECT_EQ(fs.Kind(fs.TempFolder()), EntryKind::kMissing);
  EXPECT_EQ(fs.Kind(fs.TempFolder() + "/1"), EntryKind::kMissing);
  EXPECT_EQ(ReadOf(fs, disk.P("a/x.txt")), "copied up");
}

// A view that was only read holds no changes; the first change, of a file of
// the disk or a removal, is one.
TEST(OverlayHostFsTest, HoldsChangesOnlyOnceSomethingChanged) {
  Disk disk;
  for (const bool remove : {false, true}) {
    OverlayHostFs fs;
    ASSERT_EQ(fs.Start(), 0);
    EXPECT_EQ(ReadOf(fs, disk.P("a/x.txt")), "old");
    EXPECT_EQ(NamesIn(fs, disk.P("a")).size(), 2u);
    EXPECT_FALSE(fs.HoldsChanges());
    if (remove) {
      ASSERT_EQ(fs.Remove(disk.P("a/x.txt")), 0);
    } else {
      ASSERT_EQ(WriteTo(fs, disk.P("a/x.txt"), "new", kReplace), 0);
    }
    EXPECT_TRUE(fs.HoldsChanges()) << remove;
  }
}

// Several threads changing the view at once (a batch on --jobs threads): every
// file each wrote reads back whole.
TEST(OverlayHostFsTest, ThreadsAtOnce) {
  Disk disk;
  Workspace temp;
  OverlayHostFs fs;
  ASSERT_EQ(fs.Start(temp.Root()), 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const std::string folder = disk.P("b/t" + std::to_string(t));
      EXPECT_EQ(fs.MakeFolder(folder), 0);
      for (int i = 0; i < 50; ++i) {
        const std::string name = folder + "/" + std::to_string(i);
        EXPECT_EQ(WriteTo(fs, name, "bytes of " + name, kReplace), 0);
        if (i % 2 == 1) {
          EXPECT_EQ(fs.Rename(name, name + ".odd"), 0);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) {
    const std::string folder = disk.P("b/t" + std::to_string(t));
    EXPECT_EQ(NamesIn(fs, folder).size(), 50u);
    EXPECT_EQ(ReadOf(fs, folder + "/7.odd"), "bytes of " + folder + "/7");
    EXPECT_EQ(ReadOf(fs, folder + "/8"), "bytes of " + folder + "/8");
  }
  EXPECT_TRUE(disk.ws.Names("d/b").empty());
}

// What an entry is, asked with and without following a link: the disk's own
// entries as the system says, those of the view as its copies stand; a link of
// the disk refuses an open that must not follow it.
TEST(OverlayHostFsTest, StatAndLinksNotFollowed) {
  Disk disk;
  std::filesystem::create_symlink(disk.P("a/x.txt"), disk.P("a/link"));
  OverlayHostFs view;
  ASSERT_EQ(view.Start(), 0);
  for (HostFs* fs : {&RealHostFs(), static_cast<HostFs*>(&view)}) {
    HostStat st;
    ASSERT_EQ(fs->Stat(disk.P("a/link"), false, st), 0);
    EXPECT_TRUE(st.link);
    EXPECT_EQ(st.kind, EntryKind::kOther);
    ASSERT_EQ(fs->Stat(disk.P("a/link"), true, st), 0);
    EXPECT_FALSE(st.link);
    EXPECT_EQ(st.kind, EntryKind::kFile);
    EXPECT_EQ(st.size, 3);
    EXPECT_EQ(st.uid, ::geteuid());
    EXPECT_EQ(fs->Stat(disk.P("a/none"), false, st), -ENOENT);
    EXPECT_EQ(fs->Open(disk.P("a/link"), O_RDONLY | O_NOFOLLOW, 0), -ELOOP);
    const int fd = fs->Open(disk.P("a/x.txt"), O_RDONLY | O_NOFOLLOW, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fs->StatOpen(fd, st), 0);
    EXPECT_EQ(st.kind, EntryKind::kFile);
    EXPECT_EQ(fs->Close(fd), 0);
  }
  // A file the view made is described by its private copy.
  ASSERT_EQ(WriteTo(view, disk.P("b/new.txt"), "12345", kReplace), 0);
  HostStat st;
  ASSERT_EQ(view.Stat(disk.P("b/new.txt"), false, st), 0);
  EXPECT_EQ(st.kind, EntryKind::kFile);
  EXPECT_EQ(st.size, 5);
  uint64_t dev = 0, ino = 0;
  ASSERT_EQ(view.Identity(disk.P("b/new.txt"), dev, ino), 0);
  EXPECT_EQ(st.ino, ino);
  EXPECT_EQ(disk.ws.Names("d/b").size(), 0u);
}

}  // namespace
}  // namespace ver4
