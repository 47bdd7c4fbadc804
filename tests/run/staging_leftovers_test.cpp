// What a run finds at the names of its staging folder, in a project folder
// that two members of a team can write: a leftover of this program's earlier
// run is completed or removed; anything else (planted by the other member, a
// link, a folder of the user's own, a journal edited or of another
// destination) is never applied and never deleted. A run that finds something
// claiming to be an earlier run's that does not prove it is refused, naming
// it; a name held by something else is passed over, and the run says so.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/cp932.h"
#include "platform/texts.h"
#include "run/run_fixture.h"
#include "run/run_observer.h"
#include "run/staged_destination.h"
#include "support/as_user.h"
#include "support/scripted_fault_fs.h"
#include "support/todays_seal.h"

namespace ver4 {
namespace {

using testing::MemberA;
using testing::MemberB;
using testing::RunFixture;
using testing::TeamMember;
using testing::Tree;
namespace fs = std::filesystem;

std::string U(std::u8string_view text) {
  return std::string(text.begin(), text.end());
}

class WarningsHeard : public RunObserver {
 public:
  void Warning(const std::string& text) override { warnings.push_back(text); }
  std::vector<std::string> warnings;
};

// What a run as a member told: its outcome, its message boxes and warnings
// (UTF-8, one a line).
struct Told {
  int outcome = -1;
  std::string boxes;
  std::string warnings;
};

// Runs fn as member in a child process; fn fills the texts of told.
Told AsMember(const TeamMember& member, const std::function<int(Told&)>& fn) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  Told told;
  told.outcome = testing::RunAs(member, [&] {
    ::close(pipe_fds[0]);
    Told inner;
    const int outcome = fn(inner);
    const std::string out = inner.boxes + '\x01' + inner.warnings;
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(pipe_fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return outcome;
  });
  ::close(pipe_fds[1]);
  std::string in;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) in.append(buffer, n);
  ::close(pipe_fds[0]);
  const std::size_t split = in.find('\x01');
  told.boxes = in.substr(0, split);
  if (split != std::string::npos) told.warnings = in.substr(split + 1);
  return told;
}

// One conversion as member, through fs when given.
Told ConvertAs(const TeamMember& member, RunFixture& f, const std::string& source,
               const std::string& destination, HostFs* fs = nullptr) {
  return AsMember(member, [&](Told& told) {
    if (fs != nullptr) f.ctx.Process.Files.Fs = fs;
    f.ui.SetTexts(source, destination);
    f.ui.AnswerWith(Answer::kYes);
    WarningsHeard heard;
    const RunOutcome outcome = RunConversion(f.ctx.Process, f.ctx.Run, f.ui, &heard);
    for (const auto& box : f.ui.Boxes()) told.boxes += Cp932ToUtf8Lossy(box.text) + "\n";
    for (const auto& warning : heard.warnings) told.warnings += Cp932ToUtf8Lossy(warning) + "\n";
    return static_cast<int>(outcome);
  });
}

void Own(const std::string& path, uid_t uid, gid_t gid) {
  ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
}

// Gives rel and everything below it to member.
void OwnAll(const RunFixture& f, std::string_view rel, const TeamMember& member) {
  const std::string top = f.ws.Path(rel);
  Own(top, member.uid, member.gid);
  if (!fs::is_directory(fs::symlink_status(top))) return;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    Own(entry.path().string(), member.uid, member.gid);
  }
}

constexpr std::string_view kV1 = "ver4conv-journal 1\n";

std::string Entries(std::initializer_list<std::string_view> entries) {
  std::string out;
  for (std::string_view entry : entries) out.append(entry).push_back('\0');
  return out;
}

// The shared project folder C:\ (the workspace's c/, group-writable by the
// team, setgid) holds the destination C:\NEW, the source C:\OLD\B-1 and the
// pattern-data folders, all member A's, who runs the conversions; member B
// plants things. Outside the drive: A's home with files the plants aim at, and
// B's folder.
class SharedFolder {
 public:
  SharedFolder() {
    f.ws.Put("c/OLD/B-1/X1.txt", "");  // so that the run changes nothing of the source
    f.ws.Put("home/precious.txt", "the user's own");
    f.ws.Put("home/.bashrc", "the user's shell");
    f.ws.Put("other/file.txt", "the other member's");
    fs::permissions(f.ws.Root(), fs::perms(0755));
    for (const char* rel : {"c/OLD", "c/NEW", "c/PAT", "sys", "home"}) OwnAll(f, rel, MemberA());
    OwnAll(f, "other", MemberB());
    Own(f.ws.Path("c"), 0, testing::kTeamGroup);
    ::chmod(f.ws.Path("c").c_str(), 02775);
  }

  // The workspace but for the destination (rel) and the pattern-data folder.
  Tree Outside(std::string_view destination = "c/NEW") const {
    Tree tree = testing::TreeBelow(f.ws.Root());
    const std::string dest = std::string(destination) + "/";
    for (auto it = tree.begin(); it != tree.end();) {
      const bool skip = it->first.starts_with(dest) || it->first.starts_with("c/PAT/");
      it = skip ? tree.erase(it) : std::next(it);
    }
    return tree;
  }

  // A leftover of A's own run into C:\NEW whose move-in failed after its
  // journal was committed: the staging folder, its journal and mark stay.
  void CommittedLeftover() {
    testing::ScriptedFaultFs faulty;
    faulty.FailRenamesOnto("/NEW/X1.txt");
    const Told told = ConvertAs(MemberA(), f, "C:\\OLD\\B-1", "C:\\NEW", &faulty);
    ASSERT_EQ(told.outcome, static_cast<int>(RunOutcome::kFailed)) << told.boxes;
    ASSERT_TRUE(f.ws.Exists("c/.NEW.ver4conv-staging/.ver4conv-journal"));
    ASSERT_TRUE(f.ws.Exists("c/.NEW.ver4conv-staging.mark"));
  }

  RunFixture f{false};
};

struct HostileCase {
  HostileCase(const char* case_name, std::function<void(SharedFolder&)> plant_it,
              RunOutcome expected, std::vector<std::string> told_parts,
              std::string source_folder = "C:\\OLD\\B-1",
              std::string destination_folder = "C:\\NEW", std::string destination_host = "c/NEW",
              std::vector<std::string> kept = {})
      : name(case_name),
        plant(std::move(plant_it)),
        outcome(expected),
        told(std::move(told_parts)),
        source(std::move(source_folder)),
        destination(std::move(destination_folder)),
        destination_rel(std::move(destination_host)),
        inside_kept(std::move(kept)) {}

  const char* name;
  std::function<void(SharedFolder&)> plant;
  RunOutcome outcome;
  std::vector<std::string> told;  // each in the boxes (refused) or warnings (completed)
  std::string source;
  std::string destination;
  std::string destination_rel;           // the destination in the workspace
  std::vector<std::string> inside_kept;  // entries inside the destination kept as planted
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileLeftoverTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileLeftoverTest, NothingOutsideTheDestinationChangesAndTheRunSaysWhatItFound) {
  if (!testing::CanActAsOtherUsers()) {
    GTEST_SKIP() << "two members of a team need the tests to run as the super-user";
  }
  const HostileCase& c = GetParam();
  SharedFolder shared;
  c.plant(shared);
  const Tree outside = shared.Outside(c.destination_rel);
  const Tree destination = shared.f.ws.Snapshot(c.destination_rel);
  const Tree kept_trees = [&] {
    Tree all;
    for (const std::string& rel : c.inside_kept) {
      for (const auto& [name, bytes] : testing::TreeBelow(shared.f.ws.Path(rel))) {
        all[rel + "/" + name] = bytes;
      }
    }
    return all;
  }();

  std::set<std::string> planted;  // the staging names that something holds
  for (int k = 1; k <= kStagingNames; ++k) {
    const std::string beside =
        "c/" + BesideStagingName(fs::path(c.destination_rel).filename().string(), k);
    if (shared.f.ws.Exists(beside)) planted.insert(beside);
  }

  const Told told = ConvertAs(MemberA(), shared.f, c.source, c.destination);

  EXPECT_EQ(told.outcome, static_cast<int>(c.outcome)) << told.boxes;
  EXPECT_EQ(shared.Outside(c.destination_rel), outside);
  const std::string& said = c.outcome == RunOutcome::kCompleted ? told.warnings : told.boxes;
  for (const std::string& part : c.told) {
    EXPECT_NE(said.find(part), std::string::npos) << part << " in " << said;
  }
  for (const std::string& rel : c.inside_kept) {
    EXPECT_TRUE(shared.f.ws.Exists(rel)) << rel;
  }
  Tree kept_after;
  for (const std::string& rel : c.inside_kept) {
    for (const auto& [name, bytes] : testing::TreeBelow(shared.f.ws.Path(rel))) {
      kept_after[rel + "/" + name] = bytes;
    }
  }
  EXPECT_EQ(kept_after, kept_trees);
  if (c.outcome == RunOutcome::kCompleted) {
    EXPECT_NE(shared.f.ws.Get(c.destination_rel + "/X1.txt"), "");
    // Nothing of its own staging is left under any name.
    for (int k = 1; k <= kStagingNames; ++k) {
      const std::string beside =
          "c/" + BesideStagingName(fs::path(c.destination_rel).filename().string(), k);
      if (!planted.contains(beside)) {
        EXPECT_FALSE(shared.f.ws.Exists(beside)) << beside;
      }
      EXPECT_FALSE(shared.f.ws.Exists(beside + ".mark")) << beside;
    }
  } else {
    EXPECT_EQ(shared.f.ws.Snapshot(c.destination_rel), destination);
    EXPECT_EQ(told.boxes.find(U(texts::kCompleted)), std::string::npos);
  }
}

const std::string kStaging = "c/.NEW.ver4conv-staging";
const std::string kJournal = kStaging + "/.ver4conv-journal";

INSTANTIATE_TEST_SUITE_P(
    SharedProjectFolder, HostileLeftoverTest,
    ::testing::Values(
        HostileCase{
            "JournalPlantedByAnotherMember",
            [](SharedFolder& s) {
              s.f.ws.Put(kJournal, std::string(kV1) + Entries({"R../../home/precious.txt"}));
              OwnAll(s.f, kStaging, MemberB());
            },
            RunOutcome::kRefused,
            {U(texts::kLeftoverNotOurs), ".ver4conv-journal", U(texts::kLeftoverOtherOwner)}},
        HostileCase{"JournalOfAnotherMemberInTheUsersStagingFolder",
                    [](SharedFolder& s) {
                      s.f.ws.Put(kJournal,
                                 std::string(kV1) + Entries({"R../../home/precious.txt"}));
                      OwnAll(s.f, kStaging, MemberA());
                      ::chmod(s.f.ws.Path(kStaging).c_str(), 02775);
                      Own(s.f.ws.Path(kJournal), MemberB().uid, MemberB().gid);
                    },
                    RunOutcome::kRefused,
                    {".ver4conv-journal", U(texts::kLeftoverOtherOwner)}},
        HostileCase{"OwnJournalWithAnEntryOutsideTheDestination",
                    [](SharedFolder& s) {
                      s.f.ws.Put(kJournal, std::string(kV1) +
                                               Entries({"Rkeep.txt", "R../../home/precious.txt"}));
                      OwnAll(s.f, kStaging, MemberA());
                    },
                    RunOutcome::kRefused,
                    {".ver4conv-journal", U(texts::kLeftoverBadEntry), "R../../home/precious.txt"}},
        HostileCase{"MovedFileThatIsALink",
                    [](SharedFolder& s) {
                      s.f.ws.Put(kJournal, std::string(kV1) + Entries({"MX1.txt", "M.bashrc"}));
                      fs::create_symlink("../../other/file.txt", s.f.ws.Path(kStaging + "/X1.txt"));
                      s.f.ws.Put(kStaging + "/.bashrc", "planted");
                      OwnAll(s.f, kStaging, MemberA());
                      Own(s.f.ws.Path(kStaging + "/X1.txt"), MemberB().uid, MemberB().gid);
                    },
                    RunOutcome::kRefused,
                    {U(texts::kLeftoverBadEntry), "MX1.txt"}},
        HostileCase{"StagingFolderThatIsALink",
                    [](SharedFolder& s) {
                      s.f.ws.Put("other/.ver4conv-journal",
                                 std::string(kV1) + Entries({"R../home/precious.txt"}));
                      fs::create_symlink("../other", s.f.ws.Path(kStaging));
                      OwnAll(s.f, "other", MemberB());
                      Own(s.f.ws.Path(kStaging), MemberB().uid, MemberB().gid);
                    },
                    RunOutcome::kCompleted,
                    {U(texts::kStagingNameTaken) + "C:\\.NEW.ver4conv-staging" +
                     U(texts::kStagingNameUsed) + "C:\\.NEW.ver4conv-staging-2"}},
        HostileCase{"ChecksumThatDoesNotMatch",
                    [](SharedFolder& s) {
                      s.CommittedLeftover();
                      std::string journal = s.f.ws.Get(kJournal);
                      const std::size_t at = journal.find("MX1.txt");
                      ASSERT_NE(at, std::string::npos);
                      journal[at + 1] = 'Y';  // MY1.txt
                      s.f.ws.Put(kJournal, journal);
                    },
                    RunOutcome::kRefused,
                    {".ver4conv-journal", U(texts::kLeftoverDamaged)}},
        HostileCase{"JournalOfAnotherDestination",
                    [](SharedFolder& s) {
                      s.CommittedLeftover();
                      s.f.ws.Put("c/NEW2/own.txt", "NEW2's own");
                      OwnAll(s.f, "c/NEW2", MemberA());
                      s.f.ws.Rename(kStaging, "c/.NEW2.ver4conv-staging");
                      s.f.ws.Rename(kStaging + ".mark", "c/.NEW2.ver4conv-staging.mark");
                    },
                    RunOutcome::kRefused,
                    {".NEW2.ver4conv-staging.mark", U(texts::kLeftoverOtherDestination)},
                    "C:\\OLD\\B-1",
                    "C:\\NEW2",
                    "c/NEW2"},
        HostileCase{"FolderOfAnotherMemberAtTheName",
                    [](SharedFolder& s) {
                      s.f.ws.Put(kStaging + "/X1.txt", "the other member's work");
                      OwnAll(s.f, kStaging, MemberB());
                    },
                    RunOutcome::kCompleted,
                    {U(texts::kStagingNameTaken) + "C:\\.NEW.ver4conv-staging" +
                     U(texts::kStagingNameUsed) + "C:\\.NEW.ver4conv-staging-2"}},
        HostileCase{
            "SourceFolderAtTheName",
            [](SharedFolder& s) {
              fs::copy(s.f.ws.Path("c/OLD/B-1"), s.f.ws.Path(kStaging),
                       fs::copy_options::recursive);
              OwnAll(s.f, kStaging, MemberA());
            },
            RunOutcome::kRefused,
            {U(texts::kFoldersOverlap), U(texts::kStagingRole) + " C:\\.NEW.ver4conv-staging"},
            "C:\\.NEW.ver4conv-staging"},
        HostileCase{
            "PatternFolderAtTheName",
            [](SharedFolder& s) {
              fs::copy(s.f.ws.Path("c/PAT/NEW"), s.f.ws.Path(kStaging),
                       fs::copy_options::recursive);
              OwnAll(s.f, kStaging, MemberA());
              s.f.ctx.Process.Patterns.PatternFolder = "C:\\.NEW.ver4conv-staging\\";
            },
            RunOutcome::kRefused,
            {U(texts::kFoldersOverlap), U(texts::kPatternFolderRole), U(texts::kStagingRole)}},
        HostileCase{
            "SystemDirectoryAtANumberedName",
            [](SharedFolder& s) {
              fs::copy(s.f.ws.Path("sys"), s.f.ws.Path(kStaging + "-3"),
                       fs::copy_options::recursive);
              OwnAll(s.f, kStaging + "-3", MemberA());
              s.f.ctx.Process.Files.SystemDir = s.f.ws.Path(kStaging + "-3");
            },
            RunOutcome::kRefused,
            {U(texts::kFoldersOverlap), U(texts::kSystemDirRole), "C:\\.NEW.ver4conv-staging-3"}},
        HostileCase{"EarlierConversionBesideTheDestination",
                    [](SharedFolder& s) {
                      const Told first =
                          ConvertAs(MemberA(), s.f, "C:\\OLD\\B-1", "C:\\.NEW.ver4conv-staging");
                      ASSERT_EQ(first.outcome, static_cast<int>(RunOutcome::kCompleted))
                          << first.boxes;
                      ASSERT_NE(s.f.ws.Get(kStaging + "/X1.txt"), "");
                    },
                    RunOutcome::kCompleted,
                    {U(texts::kStagingNameTaken) + "C:\\.NEW.ver4conv-staging"}},
        HostileCase{"UsersOwnFolderInsideTheDestination",
                    [](SharedFolder& s) {
                      s.f.ws.Put("c/NEW/.ver4conv-staging/notes.txt", "the user's notes");
                      OwnAll(s.f, "c/NEW", MemberA());
                    },
                    RunOutcome::kCompleted,
                    {},
                    "C:\\OLD\\B-1",
                    "C:\\NEW",
                    "c/NEW",
                    {"c/NEW/.ver4conv-staging"}},
        HostileCase{"UsersOwnFolderInsideADestinationStagedInside",
                    [](SharedFolder& s) {
                      s.f.ws.Put("c/NEW/.ver4conv-staging/notes.txt", "the user's notes");
                      OwnAll(s.f, "c/NEW", MemberA());
                      // Nothing beside the destination can be made.
                      Own(s.f.ws.Path("c"), 0, 0);
                      ::chmod(s.f.ws.Path("c").c_str(), 0755);
                    },
                    RunOutcome::kCompleted,
                    {U(texts::kStagingNameTaken) + "C:\\NEW\\.ver4conv-staging" +
                     U(texts::kStagingNameUsed) + "C:\\NEW\\.ver4conv-staging-2"},
                    "C:\\OLD\\B-1",
                    "C:\\NEW",
                    "c/NEW",
                    {"c/NEW/.ver4conv-staging"}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// The kill tests complete every interrupted run of this program; this one
// keeps a journal of the previous version (no mark, no destination named)
// recoverable when its folder and entries pass.
TEST(StagingLeftover, JournalOfThePreviousVersionIsCompleted) {
  if (!testing::CanActAsOtherUsers()) {
    GTEST_SKIP() << "two members of a team need the tests to run as the super-user";
  }
  SharedFolder shared;
  RunFixture& f = shared.f;
  f.ws.Put(kStaging + "/X1.txt", "staged by the previous version");
  f.ws.Put(kStaging + "/keep.txt", "the destination's own");  // a seed
  f.ws.Put(kJournal, std::string(kV1) + Entries({"MX1.txt", "RMEMO.DOC"}));
  OwnAll(f, kStaging, MemberA());
  const Tree outside = shared.Outside();

  const Told told = AsMember(MemberA(), [&](Told& told) {
    StagedDestination next;
    const Status begun = next.Begin(f.ctx.Process.Files, "C:\\NEW\\");
    told.boxes = Cp932ToUtf8Lossy(begun.text);
    next.Discard(f.ctx.Process.Files);
    return begun.ok ? 0 : 1;
  });
  EXPECT_EQ(told.outcome, 0) << told.boxes;
  EXPECT_EQ(f.ws.Get("c/NEW/X1.txt"), "staged by the previous version");
  EXPECT_FALSE(f.ws.Exists("c/NEW/MEMO.DOC"));
  EXPECT_EQ(f.ws.Get("c/NEW/keep.txt"), "the destination's own");
  EXPECT_FALSE(f.ws.Exists(kStaging));
  Tree expected = outside;
  for (auto it = expected.begin(); it != expected.end();) {
    it = it->first.starts_with(kStaging) ? expected.erase(it) : std::next(it);
  }
  EXPECT_EQ(shared.Outside(), expected);
}

// A leftover of this program's own run into the shared folder, its journal
// committed: the next run completes it, then converts.
TEST(StagingLeftover, CommittedJournalOfTheUsersOwnRunIsCompleted) {
  if (!testing::CanActAsOtherUsers()) {
    GTEST_SKIP() << "two members of a team need the tests to run as the super-user";
  }
  SharedFolder shared;
  shared.CommittedLeftover();
  const Told told = ConvertAs(MemberA(), shared.f, "C:\\OLD\\B-1", "C:\\NEW");
  EXPECT_EQ(told.outcome, static_cast<int>(RunOutcome::kCompleted)) << told.boxes;
  EXPECT_EQ(told.warnings, "");
  EXPECT_NE(shared.f.ws.Get("c/NEW/X1.txt"), "");
  EXPECT_FALSE(shared.f.ws.Exists(kStaging));
  EXPECT_FALSE(shared.f.ws.Exists(kStaging + ".mark"));
}

// A committed leftover whose journal and mark are in the form this version and
// the one before it write (written again here from that form, not by the
// program): the program wrote that form to the byte, and the next run
// completes what it left.
TEST(StagingLeftover, AJournalAndMarkOfTheCurrentFormAreCompleted) {
  if (!testing::CanActAsOtherUsers()) {
    GTEST_SKIP() << "two members of a team need the tests to run as the super-user";
  }
  SharedFolder shared;
  shared.CommittedLeftover();
  const struct {
    std::string rel, heading;
    std::size_t fields;  // at least, with the seal
  } files[] = {{kJournal, "ver4conv-journal 2\n", 4},
               {kStaging + ".mark", "ver4conv-staging 1\n", 6}};
  for (const auto& file : files) {
    const std::string written = shared.f.ws.Get(file.rel);
    std::vector<std::string> fields = testing::TodaysFields(written, file.heading);
    ASSERT_GE(fields.size(), file.fields) << file.rel;
    fields.pop_back();  // the seal, made again below
    const std::string todays = testing::TodaysSealedFile(file.heading, fields, "S");
    EXPECT_EQ(written, todays) << file.rel;
    shared.f.ws.Put(file.rel, todays);
    OwnAll(shared.f, file.rel, MemberA());
  }
  const Told told = ConvertAs(MemberA(), shared.f, "C:\\OLD\\B-1", "C:\\NEW");
  EXPECT_EQ(told.outcome, static_cast<int>(RunOutcome::kCompleted)) << told.boxes;
  EXPECT_EQ(told.warnings, "");
  EXPECT_NE(shared.f.ws.Get("c/NEW/X1.txt"), "");
  EXPECT_FALSE(shared.f.ws.Exists(kStaging));
  EXPECT_FALSE(shared.f.ws.Exists(kStaging + ".mark"));
}

// A run that staged under a numbered name, since another member's folder held
// the first, and whose move-in failed after its journal was committed: the
// next run finds its leftover there, completes and removes it, and leaves the
// other member's folder as it is.
TEST(StagingLeftover, LeftoverUnderANumberedNameIsCompleted) {
  if (!testing::CanActAsOtherUsers()) {
    GTEST_SKIP() << "two members of a team need the tests to run as the super-user";
  }
  SharedFolder shared;
  RunFixture& f = shared.f;
  f.ws.Put(kStaging + "/X1.txt", "the other member's work");
  OwnAll(f, kStaging, MemberB());
  testing::ScriptedFaultFs faulty;
  faulty.FailRenamesOnto("/NEW/X1.txt");
  ASSERT_EQ(ConvertAs(MemberA(), f, "C:\\OLD\\B-1", "C:\\NEW", &faulty).outcome,
            static_cast<int>(RunOutcome::kFailed));
  ASSERT_TRUE(f.ws.Exists(kStaging + "-2/.ver4conv-journal"));
  ASSERT_TRUE(f.ws.Exists(kStaging + "-2.mark"));
  const std::string staged = f.ws.Get(kStaging + "-2/X1.txt");
  ASSERT_NE(staged, "");

  const Told told = AsMember(MemberA(), [&](Told& told) {
    StagedDestination next;
    const Status begun = next.Begin(f.ctx.Process.Files, "C:\\NEW\\");
    told.boxes = Cp932ToUtf8Lossy(begun.text);
    next.Discard(f.ctx.Process.Files);
    return begun.ok ? 0 : 1;
  });
  EXPECT_EQ(told.outcome, 0) << told.boxes;
  EXPECT_EQ(f.ws.Get("c/NEW/X1.txt"), staged);
  EXPECT_FALSE(f.ws.Exists(kStaging + "-2"));
  EXPECT_FALSE(f.ws.Exists(kStaging + "-2.mark"));
  EXPECT_EQ(f.ws.Snapshot(kStaging), (Tree{{"X1.txt", "the other member's work"}}));
}

// Another member's file in an existing destination, where hard links to other
// users' files are refused (fs.protected_hardlinks): the staging copies it,
// and the file stays the other member's, untouched.
TEST(StagingSeeds, AnotherMembersFileWhereLinksAreProtected) {
  if (!testing::CanActAsOtherUsers()) {
    GTEST_SKIP() << "two members of a team need the tests to run as the super-user";
  }
  const char* kSetting = "/proc/sys/fs/protected_hardlinks";
  std::string was;
  {
    std::ifstream in(kSetting);
    std::getline(in, was);
  }
  if (was != "1") {
    std::ofstream out(kSetting);
    out << "1\n";
  }
  struct Restore {
    const char* setting;
    std::string value;
    ~Restore() {
      if (value != "1") std::ofstream(setting) << value << "\n";
    }
  } restore{kSetting, was};
  {
    std::ifstream in(kSetting);
    std::string now;
    std::getline(in, now);
    if (now != "1") GTEST_SKIP() << "fs.protected_hardlinks cannot be set here";
  }

  SharedFolder shared;
  RunFixture& f = shared.f;
  ::chmod(f.ws.Path("c/NEW").c_str(), 02775);
  Own(f.ws.Path("c/NEW"), MemberA().uid, testing::kTeamGroup);
  f.ws.Put("c/NEW/theirs.txt", "the other member's table");
  Own(f.ws.Path("c/NEW/theirs.txt"), MemberB().uid, MemberB().gid);
  ::chmod(f.ws.Path("c/NEW/theirs.txt").c_str(), 0644);
  struct stat before;
  ASSERT_EQ(::stat(f.ws.Path("c/NEW/theirs.txt").c_str(), &before), 0);
  // The system refuses the link, as the staging will find.
  const int linked =
      AsMember(MemberA(), [&](Told&) {
        return ::link(f.ws.Path("c/NEW/theirs.txt").c_str(), f.ws.Path("c/probe").c_str()) == 0
                   ? 0
                   : errno;
      }).outcome;
  ASSERT_EQ(linked, EPERM);

  const Told told = ConvertAs(MemberA(), f, "C:\\OLD\\B-1", "C:\\NEW");
  EXPECT_EQ(told.outcome, static_cast<int>(RunOutcome::kCompleted)) << told.boxes;
  EXPECT_NE(f.ws.Get("c/NEW/X1.txt"), "");
  struct stat after;
  ASSERT_EQ(::stat(f.ws.Path("c/NEW/theirs.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, MemberB().uid);
  EXPECT_EQ(f.ws.Get("c/NEW/theirs.txt"), "the other member's table");
  EXPECT_FALSE(f.ws.Exists(kStaging));
}

// A symbolic link that another member planted in a shared destination under
// the name of an old data file is never read through: it is not seeded, so no
// converter turns what it points at into a new file of the destination; it
// stays as it was.
TEST(StagingSeeds, ALinkInTheDestinationIsNotReadThrough) {
  RunFixture f;
  f.ws.Put("elsewhere/secret.txt", "1,  1.15,50,1,50,0,0,0,0,0\r\n");
  std::filesystem::create_symlink(f.ws.Path("elsewhere/secret.txt"), f.ws.Path("c/NEW/N5.TXT"));
  const Tree outside = f.ws.Snapshot("elsewhere");

  f.ui.SetTexts("C:\\OLD\\B-1", "C:\\NEW");
  f.ui.AnswerWith(Answer::kYes);
  EXPECT_EQ(RunConversion(f.ctx.Process, f.ctx.Run, f.ui), RunOutcome::kCompleted);
  EXPECT_NE(f.ws.Get("c/NEW/X1.txt"), "");
  EXPECT_FALSE(f.ws.Exists("c/NEW/X5.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(f.ws.Path("c/NEW/N5.TXT")));
  EXPECT_EQ(f.ws.Snapshot("elsewhere"), outside);
  EXPECT_FALSE(f.ws.Exists(kStaging));
}

// A setgid destination whose group is not that of the folder beside it: the
// files moved in have the destination's group, beside it (a member of the
// group) or, for a user who cannot give that group, staged inside it.
TEST(StagingSeeds, FilesMovedIntoASetgidDestinationHaveItsGroup) {
  if (!testing::CanActAsOtherUsers()) {
    GTEST_SKIP() << "two members of a team need the tests to run as the super-user";
  }
  for (const TeamMember& member : {MemberA(), testing::Outsider()}) {
    RunFixture f{false};
    f.ws.Put("c/OLD/B-1/X1.txt", "");
    fs::permissions(f.ws.Root(), fs::perms(0755));
    for (const char* rel : {"c", "sys"}) OwnAll(f, rel, member);
    Own(f.ws.Path("c/NEW"), member.uid, testing::kTeamGroup);
    ::chmod(f.ws.Path("c/NEW").c_str(), 02777);
    SCOPED_TRACE(member.uid);

    const Told told = ConvertAs(member, f, "C:\\OLD\\B-1", "C:\\NEW");
    EXPECT_EQ(told.outcome, static_cast<int>(RunOutcome::kCompleted)) << told.boxes;
    for (const char* name : {"X1.txt", "K100.TXT", "MEMO.DOC"}) {
      struct stat st;
      ASSERT_EQ(::stat(f.ws.Path(std::string("c/NEW/") + name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_gid, testing::kTeamGroup) << name;
    }
    EXPECT_FALSE(f.ws.Exists(kStaging));
    EXPECT_FALSE(f.ws.Exists("c/NEW/.ver4conv-staging"));
  }
}

// A destination name too long for the staging folder's name beside it (the
// host allows 255 bytes a name): the staging folder takes a shorter name.
TEST(StagingNames, DestinationNameTooLongForTheNameBesideIt) {
  RunFixture f(false);
  const std::string name(240, 'L');
  fs::rename(f.ws.Path("c/NEW"), f.ws.Path("c/" + name));
  EXPECT_EQ(f.Run("C:\\OLD\\B-1", "C:\\" + name), RunOutcome::kCompleted)
      << (f.ui.Boxes().empty() ? "" : Cp932ToUtf8Lossy(f.ui.Boxes()[0].text));
  EXPECT_NE(f.ws.Get("c/" + name + "/X1.txt"), "");
  EXPECT_EQ(f.ws.Get("c/" + name + "/keep.txt"), "the destination's own");
  const std::string beside = BesideStagingName(name, 1);
  EXPECT_LE(beside.size() + kMarkSuffix.size() + 2, 255u);
  EXPECT_EQ(beside.find(name), std::string::npos);
  // Only the destination and the source's drive folders are left.
  std::vector<std::string> names = f.ws.Names("c");
  EXPECT_EQ(names, (std::vector<std::string>{name, "OLD", "PAT"}));
}

}  // namespace
}  // namespace ver4
