// ver4conv batch on a small archive of nested groups, against the same folders
// converted one by one by separate convert processes in the batch's order:
// the same destination trees, the same source folders, the same pattern-data
// folder, whatever each folder comes to (converted, refused by its check or
// by the pre-flight, failed half way); and the exit status of each outcome.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/fixture_tree.h"
#include "platform/texts.h"
#include "support/test_text.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::CliResult;
using testing::Differences;
using testing::RunCli;
using testing::Tree;
using testing::U;
using testing::Workspace;

const testing::FixtureFolder kEveryFamily("every_family");
const testing::FixtureFolder kTitleSheets("title_sheets");

// What a borehole folder of the archive is made to be.
enum class Kind {
  kPlain,             // the folder of every family as it is
  kWithTitles,        // the same with the seven old title files
  kOtherSoils,        // other layers, so other descriptions to register
  kConverted,         // already holds a non-empty X1.txt: refused
  kRepeatedDepth,     // a depth twice in G9053.txt: refused by the pre-flight
  kReadOnlyInTarget,  // other layers, and its destination holds a read-only
                      // X1.txt that the run would replace: fails after converting
};

struct Borehole {
  std::string folder;  // below old/ (and new/), "/" between levels
  Kind kind;
};

// Layers whose descriptions the pattern-data folder lacks, one set per folder,
// so that the codes given depend on the order of the folders.
std::string OtherLayers(const std::string& folder) {
  if (folder.ends_with("B-5")) return "1,1.00,1,2,3,0,0,0\r\n2,2.00,0,1,2,1,2,1\r\n";
  if (folder.ends_with("B-6")) return "1,1.00,1,1,3,0,0,0\r\n2,2.00,1,2,2,0,0,0\r\n";
  return "1,1.00,1,2,2,0,0,0\r\n2,2.00,1,1,3,0,0,0\r\n3,3.00,0,2,1,1,1,2\r\n";
}

// Lays out sys/, pat/, oldpat/ of the every-family fixture (with the title
// code tables of the title-sheet fixture), home/, and each borehole below old/.
void LayOutArchive(const Workspace& ws, const std::vector<Borehole>& boreholes) {
  for (const char* dir : {"sys", "pat", "oldpat"}) {
    ws.MakeFolder(dir);
    std::filesystem::copy(std::string(VER4_SOURCE_DIR) + "/tests/e2e/every_family/input/" + dir,
                          ws.Path(dir), std::filesystem::copy_options::recursive);
  }
  // The title code tables that the title files' names are looked up in.
  for (const auto& [name, bytes] : kTitleSheets.Files("input/pat")) ws.Put("pat/" + name, bytes);
  ws.MakeFolder("home");
  ws.MakeFolder("old");
  const Tree plain = kEveryFamily.Files("input/old/B-1");
  const Tree titles = kTitleSheets.Files("input/old/B-1");
  for (const Borehole& b : boreholes) {
    const std::string dir = "old/" + b.folder;
    for (const auto& [name, bytes] : plain) ws.Put(dir + "/" + name, bytes);
    switch (b.kind) {
      case Kind::kPlain:
        break;
      case Kind::kWithTitles:
        for (const auto& [name, bytes] : titles) {
          if (name != "N1A.TXT") ws.Put(dir + "/" + name, bytes);
        }
        break;
      case Kind::kOtherSoils:
        ws.Put(dir + "/N1A.TXT", OtherLayers(b.folder));
        break;
      case Kind::kConverted:
        ws.Put(dir + "/X1.txt", "1,1.00,0001,x\r\n");
        break;
      case Kind::kRepeatedDepth:
        ws.Put(dir + "/G9053.txt", "1,0.5,1.00,29,100,1.5\r\n2,0.7,1.00,1,3,2\r\n");
        break;
      case Kind::kReadOnlyInTarget:
        ws.Put(dir + "/N1A.TXT", OtherLayers(b.folder));
        ws.Put("new/" + b.folder + "/X1.txt", "frozen\r\n");
        std::filesystem::permissions(ws.Path("new/" + b.folder + "/X1.txt"),
                                     std::filesystem::perms::owner_read);
        break;
    }
  }
}

std::string DrivePath(const std::string& below) {
  std::string out = "D:\\";
  for (char c : below) out += c == '/' ? '\\' : c;
  return out;
}

CliResult Batch(const Workspace& ws, std::vector<std::string> extra = {},
                const std::string& source = "old", const std::string& destination = "new") {
  std::vector<std::string> args = {"--system-dir", ws.Path("sys"), "batch", "--yes"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(DrivePath(source));
  args.push_back(DrivePath(destination));
  return RunCli(args, ws.Path("home"));
}

CliResult Convert(const Workspace& ws, const std::string& folder) {
  return RunCli({"--system-dir", ws.Path("sys"), "convert", "--yes", DrivePath("old/" + folder),
                 DrivePath("new/" + folder)},
                ws.Path("home"));
}

// The pattern-data folder without the lock file, which stays empty beside it.
Tree PatternFolder(const Workspace& ws) {
  Tree tree = ws.Snapshot("pat");
  tree.erase("PATTERN.LCK");
  return tree;
}

// Nested groups in the order the batch takes them (byte order, depth first).
const std::vector<Borehole> kArchive = {
    {"A/B-1", Kind::kWithTitles},       {"A/B-2", Kind::kOtherSoils},
    {"A/B-3", Kind::kConverted},        {"B/B-4", Kind::kRepeatedDepth},
    {"B/B-5", Kind::kReadOnlyInTarget}, {"C/deeper/B-6", Kind::kOtherSoils},
    {"C/deeper/B-7", Kind::kPlain},
};

TEST(BatchTest, GivesWhatSeparateConvertsInTheSameOrderGive) {
  Workspace batch_ws, serial_ws;
  LayOutArchive(batch_ws, kArchive);
  LayOutArchive(serial_ws, kArchive);
  const Tree pattern_before = PatternFolder(batch_ws);

  const CliResult batch = Batch(batch_ws);
  EXPECT_EQ(batch.status, 3) << batch.err;
  std::map<std::string, int> statuses;
  for (const Borehole& b : kArchive) statuses[b.folder] = Convert(serial_ws, b.folder).status;
  EXPECT_EQ(statuses, (std::map<std::string, int>{{"A/B-1", 0},
                                                  {"A/B-2", 0},
                                                  {"A/B-3", 1},
                                                  {"B/B-4", 1},
                                                  {"B/B-5", 3},
                                                  {"C/deeper/B-6", 0},
                                                  {"C/deeper/B-7", 0}}));

  for (const char* dir : {"new", "old", "oldpat", "sys"}) {
    EXPECT_EQ(Differences(batch_ws.Snapshot(dir), serial_ws.Snapshot(dir)), "") << dir;
  }
  EXPECT_EQ(Differences(PatternFolder(batch_ws), PatternFolder(serial_ws)), "");
  // The comparison has something to compare: descriptions and names were
  // registered, and the failed folder's destination is as it was.
  EXPECT_NE(PatternFolder(batch_ws).at("KISHITU.TXT"), pattern_before.at("KISHITU.TXT"));
  EXPECT_NE(PatternFolder(batch_ws).at("L1.txt"), pattern_before.at("L1.txt"));
  EXPECT_EQ(batch_ws.Names("new/B/B-5"), std::vector<std::string>{"X1.txt"});
  EXPECT_TRUE(batch_ws.Exists("new/C/deeper/B-7/X1.txt"));

  // The summary: each folder not converted with its message, then the counts.
  const std::string err = batch.err;
  EXPECT_NE(
      err.find(U(texts::kBatchRefusedFolder) + "D:\\old\\A\\B-3: " + U(texts::kAlreadyConverted)),
      std::string::npos)
      << err;
  EXPECT_NE(err.find(U(texts::kBatchRefusedFolder) + "D:\\old\\B\\B-4: "), std::string::npos);
  EXPECT_NE(err.find(U(texts::kBatchFailedFolder) + "D:\\old\\B\\B-5: "), std::string::npos);
  EXPECT_EQ(batch.out, U(texts::kBatchConverted) + "4" + U(texts::kBatchRefused) + "2" +
                           U(texts::kBatchFailed) + "1\n");
}

TEST(BatchTest, ExitStatusOfEachOutcome) {
  struct Case {
    const char* what;
    std::vector<Borehole> archive;
    int status;
  };
  const Case cases[] = {
      {"all converted", {{"G/B-1", Kind::kPlain}, {"G/B-2", Kind::kOtherSoils}}, 0},
      {"one refused", {{"G/B-1", Kind::kPlain}, {"G/B-2", Kind::kConverted}}, 1},
      {"one failed", {{"G/B-1", Kind::kReadOnlyInTarget}, {"G/B-2", Kind::kConverted}}, 3},
      {"no folder", {}, 1},
  };
  for (const Case& c : cases) {
    Workspace ws;
    LayOutArchive(ws, c.archive);
    const CliResult r = Batch(ws);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    if (c.archive.empty()) {
      EXPECT_EQ(r.err, U(texts::kBatchNoFolders) + "D:\\old\n");
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(BatchTest, RootsThatOverlapAreRefusedBeforeAnything) {
  Workspace ws;
  LayOutArchive(ws, {{"B-1", Kind::kPlain}});
  // Start-up makes the pattern files that the pattern-data folder lacks.
  ws.Put("pat/KOPAT.DAT", "");
  ws.Put("pat/KOPCNTL.DAT", "");
  const Tree before = ws.Snapshot("");
  for (auto [source, destination] :
       {std::pair{"old", "old/new"}, std::pair{"old/B-1", "old"}, std::pair{"old", "old"}}) {
    const CliResult r = Batch(ws, {}, source, destination);
    EXPECT_EQ(r.status, 1) << source << " " << destination;
    EXPECT_NE(r.err.find(U(texts::kBatchRootsOverlap)), std::string::npos) << r.err;
  }
  EXPECT_EQ(Differences(ws.Snapshot(""), before), "");
}

}  // namespace
}  // namespace ver4
