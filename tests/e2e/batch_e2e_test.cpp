// ver4conv batch on a small archive of nested groups, against the same folders
// converted one by one by separate convert processes in the batch's order:
// the same destination trees, the same source folders, the same pattern-data
// folder, whatever each folder comes to (converted, refused by its check or
// by the pre-flight, failed half way); and the exit status of each outcome.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/fixture_tree.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "support/as_user.h"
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
  // The borehole folders alone, as each separate convert leaves them (the
  // whole copy of the archive is the archive tests' own).
  std::vector<std::string> args = {"--system-dir", ws.Path("sys"), "batch", "--yes",
                                   "--only-boreholes"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(DrivePath(source));
  args.push_back(DrivePath(destination));
  return RunCli(args, ws.Path("home"));
}

CliResult Convert(const Workspace& ws, const std::string& folder, const std::string& report = "") {
  std::vector<std::string> args = {"--system-dir", ws.Path("sys"), "convert", "--yes"};
  if (!report.empty()) args.insert(args.end(), {"--report", report});
  args.push_back(DrivePath("old/" + folder));
  args.push_back(DrivePath("new/" + folder));
  return RunCli(args, ws.Path("home"));
}

// A report read back, with the workspace's own folder written as "WS" so that
// reports of two workspaces can be compared.
nlohmann::json ReadReport(const Workspace& ws, const std::string& path) {
  std::string text = ws.Get(path);
  for (std::size_t at = text.find(ws.Root()); at != std::string::npos;
       at = text.find(ws.Root(), at)) {
    text.replace(at, ws.Root().size(), "WS");
  }
  return nlohmann::json::parse(text);
}

// The lines of a file that hold a record: not blank, not the end-of-file byte.
int64_t RecordLines(const std::string& bytes) {
  int64_t n = 0;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(from, end - from);
    if (line.find_first_not_of(" \r\x1a") != std::string::npos) ++n;
    from = end + 1;
  }
  return n;
}

int64_t LineEnds(const std::string& bytes) {
  return std::count(bytes.begin(), bytes.end(), '\n');
}

// The lines of a table file, without their line ends.
std::vector<std::string> TableLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t end = bytes.find("\r\n", from);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

// The lines that after holds beyond those of before, in order.
std::vector<std::string> AddedLines(const std::string& before, const std::string& after) {
  const std::vector<std::string> old_lines = TableLines(before);
  std::vector<std::string> added;
  for (const std::string& line : TableLines(after)) {
    if (std::find(old_lines.begin(), old_lines.end(), line) == old_lines.end()) {
      added.push_back(line);
    }
  }
  return added;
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

  const CliResult batch = Batch(batch_ws, {"--report", batch_ws.Path("report.json")});
  EXPECT_EQ(batch.status, 3) << batch.err;
  std::map<std::string, int> statuses;
  for (std::size_t i = 0; i < kArchive.size(); ++i) {
    const std::string report = serial_ws.Path("report-" + std::to_string(i) + ".json");
    statuses[kArchive[i].folder] = Convert(serial_ws, kArchive[i].folder, report).status;
  }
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

  // The report: each folder's record is what convert reports of it.
  const nlohmann::json report = ReadReport(batch_ws, "report.json");
  ASSERT_EQ(report["folders"].size(), kArchive.size());
  for (std::size_t i = 0; i < kArchive.size(); ++i) {
    const nlohmann::json own =
        ReadReport(serial_ws, "report-" + std::to_string(i) + ".json")["folders"][0];
    nlohmann::json batch_folder = report["folders"][i];
    EXPECT_EQ(batch_folder, own) << kArchive[i].folder;
  }
  EXPECT_EQ(report["exit_status"], 3);
  EXPECT_EQ(report["command"], "batch");
  EXPECT_EQ(report["source"]["path"], "D:\\old");
  EXPECT_EQ(report["source"]["host"], "WS/old");
}

// The counts of the report are those of the files on disk, its registrations
// those that the tables gained, and a second batch over the same archive
// reports the same, but for its start time.
TEST(BatchTest, ReportAgreesWithTheFilesOnDisk) {
  Workspace ws, again;
  LayOutArchive(ws, kArchive);
  LayOutArchive(again, kArchive);
  const Tree source_before = ws.Snapshot("old");
  const Tree pattern_before = PatternFolder(ws);
  ASSERT_EQ(Batch(ws, {"--report", ws.Path("report.json")}).status, 3);
  ASSERT_EQ(Batch(again, {"--report=" + again.Path("report.json")}).status, 3);
  const nlohmann::json report = ReadReport(ws, "report.json");

  int64_t records_in = 0, lines_out = 0, soils = 0, names = 0;
  std::vector<std::string> codes_registered, names_added;
  for (std::size_t i = 0; i < kArchive.size(); ++i) {
    const nlohmann::json& folder = report["folders"][i];
    const std::string below = kArchive[i].folder;
    EXPECT_EQ(folder["source"]["host"], "WS/old/" + below);
    EXPECT_EQ(folder["destination"]["host"], "WS/new/" + below);
    const std::string status = folder["status"];
    EXPECT_EQ(status, i == 2 || i == 3 ? "refused" : i == 4 ? "failed" : "converted") << below;
    if (status != "converted") {
      EXPECT_FALSE(folder["messages"].empty()) << below;
      EXPECT_TRUE(folder["files"].empty()) << below;
      continue;
    }
    const Tree destination = ws.Snapshot("new/" + below);
    for (const nlohmann::json& step : folder["files"]) {
      for (const nlohmann::json& old_file : step["old"]) {
        const std::string name = old_file["name"];
        const std::string bytes = source_before.at(below + "/" + name);
        EXPECT_FALSE(destination.contains(name)) << below << " " << name;
        if (old_file["records"].is_null()) continue;  // carried over byte for byte
        // A title file gives its first record only.
        const int64_t expected =
            name.starts_with("titl") || name == "g102.txt" ? 1 : RecordLines(bytes);
        EXPECT_EQ(old_file["records"], expected) << below << " " << name;
        records_in += old_file["records"].get<int64_t>();
      }
      for (const nlohmann::json& new_file : step["new"]) {
        const std::string name = new_file["name"];
        ASSERT_TRUE(destination.contains(name)) << below << " " << name;
        if (new_file["lines"].is_null()) continue;
        EXPECT_EQ(new_file["lines"], LineEnds(destination.at(name))) << below << " " << name;
        lines_out += new_file["lines"].get<int64_t>();
      }
    }
    for (const nlohmann::json& soil : folder["soils_registered"]) {
      codes_registered.push_back(soil["code"].get<std::string>() + "," +
                                 soil["description"].get<std::string>());
      EXPECT_FALSE(soil["parts"].empty());
      ++soils;
    }
    for (const nlohmann::json& name : folder["names_added"]) {
      names_added.push_back(name["table"].get<std::string>() + ":" +
                            name["code"].get<std::string>() + "," +
                            name["name"].get<std::string>());
      ++names;
    }
  }
  EXPECT_EQ(report["totals"]["records_in"], records_in);
  EXPECT_EQ(report["totals"]["lines_out"], lines_out);
  EXPECT_EQ(report["totals"]["soils_registered"], soils);
  EXPECT_EQ(report["totals"]["names_added"], names);
  EXPECT_EQ(report["totals"]["converted"], 4);
  EXPECT_EQ(report["totals"]["refused"], 2);
  EXPECT_EQ(report["totals"]["failed"], 1);

  // Every line that KISHITU.TXT gained is a registration of the report, in order.
  const Tree pattern_after = PatternFolder(ws);
  std::vector<std::string> kishitu_gained;
  for (const std::string& line :
       AddedLines(pattern_before.at("KISHITU.TXT"), pattern_after.at("KISHITU.TXT"))) {
    const std::size_t second = line.find(',', line.find(',') + 1);
    kishitu_gained.push_back(Cp932ToUtf8Lossy(line.substr(0, second)));
  }
  EXPECT_EQ(kishitu_gained, codes_registered);
  std::vector<std::string> tables_gained;
  for (const char* table : {"L1.txt", "L2.txt", "L3.txt"}) {
    for (const std::string& line : AddedLines(pattern_before.at(table), pattern_after.at(table))) {
      tables_gained.push_back(std::string(table) + ":" + Cp932ToUtf8Lossy(line));
    }
  }
  std::sort(names_added.begin(), names_added.end());
  std::sort(tables_gained.begin(), tables_gained.end());
  EXPECT_EQ(tables_gained, names_added);
  EXPECT_GT(soils, 0);
  EXPECT_GT(names, 0);

  nlohmann::json second = ReadReport(again, "report.json");
  nlohmann::json first = report;
  first.erase("started");
  second.erase("started");
  EXPECT_EQ(first, second);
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
    Workspace ws, quiet_ws;
    LayOutArchive(ws, c.archive);
    LayOutArchive(quiet_ws, c.archive);
    const CliResult r = Batch(ws);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    if (c.archive.empty()) {
      EXPECT_EQ(r.err, U(texts::kBatchNoFolders) + "D:\\old\n");
      EXPECT_EQ(r.out, "");
    }
    // Quiet: the same status, no counts, no echo of the question; what went
    // wrong is still said.
    const CliResult quiet = Batch(quiet_ws, {"-q"});
    EXPECT_EQ(quiet.status, c.status) << c.what;
    EXPECT_EQ(quiet.out, "") << c.what;
    const std::string echo = U(texts::kCreateFolder) + " " + U(texts::kYes) + "\n";
    std::string err_without_echo = r.err;
    if (err_without_echo.starts_with(echo)) err_without_echo.erase(0, echo.size());
    EXPECT_EQ(quiet.err, err_without_echo) << c.what;
  }
}

// Four threads give what one gives: the same trees, pattern-data folder,
// summary and report (but for its start time).
TEST(BatchTest, ThreadsGiveWhatOneThreadGives) {
  Workspace one_ws, four_ws;
  LayOutArchive(one_ws, kArchive);
  LayOutArchive(four_ws, kArchive);
  const CliResult one = Batch(one_ws, {"--jobs", "1", "--report", one_ws.Path("report.json")});
  const CliResult four = Batch(four_ws, {"--jobs=4", "--report", four_ws.Path("report.json")});
  EXPECT_EQ(one.status, 3);
  EXPECT_EQ(four.status, one.status);
  EXPECT_EQ(four.out, one.out);
  EXPECT_EQ(four.err, one.err);
  for (const char* dir : {"new", "old"}) {
    EXPECT_EQ(Differences(four_ws.Snapshot(dir), one_ws.Snapshot(dir)), "") << dir;
  }
  EXPECT_EQ(Differences(PatternFolder(four_ws), PatternFolder(one_ws)), "");
  nlohmann::json one_report = ReadReport(one_ws, "report.json");
  nlohmann::json four_report = ReadReport(four_ws, "report.json");
  one_report.erase("started");
  four_report.erase("started");
  EXPECT_EQ(four_report, one_report);
}

TEST(BatchTest, JobsMustBeANumberOfThreads) {
  Workspace ws;
  LayOutArchive(ws, {{"B-1", Kind::kPlain}});
  for (const char* jobs : {"0", "-1", "two", "4x", "", "100000"}) {
    const CliResult r = Batch(ws, {"--jobs", jobs});
    EXPECT_EQ(r.status, 64) << jobs;
    EXPECT_NE(r.err.find(U(texts::kBadJobs)), std::string::npos) << jobs << ": " << r.err;
  }
  EXPECT_FALSE(ws.Exists("new"));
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

// The walk keeps to its roots: a folder link is never followed, wherever it
// points; each is listed as not converted with its reason, in the summary and
// the report, and nothing outside the roots changes. The folder a link inside
// the root points at is converted once, under its own name.
TEST(BatchTest, LinksToFoldersAreListedAndNeverFollowed) {
  struct Case {
    const char* what;
    std::string link;    // below old/
    std::string target;  // "WS/..." below the workspace, else as written
    std::u8string_view reason;
  };
  const Case cases[] = {
      {"a link to a sibling archive", "A/archive2", "WS/archive2", texts::kBatchLinkOutside},
      {"a link into the destination root", "A/converted", "WS/new/Z",
       texts::kBatchLinkIntoDestination},
      {"a loop", "A/B-1/up", "..", texts::kBatchLinkInside},
      {"a link to /", "A/machine", "/", texts::kBatchLinkOutside},
      {"a link to a sibling inside the root, named before it", "0-first", "B",
       texts::kBatchLinkInside},
  };
  for (const Case& c : cases) {
    Workspace ws;
    LayOutArchive(ws, {{"A/B-1", Kind::kPlain}, {"B/B-2", Kind::kPlain}});
    // A folder of data outside the source root, and one inside the
    // destination root: neither is the archive's.
    for (const auto& [name, bytes] : kEveryFamily.Files("input/old/B-1")) {
      ws.Put("archive2/X-1/" + name, bytes);
      ws.Put("new/Z/" + name, bytes);
    }
    const std::string target = c.target.starts_with("WS/") ? ws.Path(c.target.substr(3)) : c.target;
    std::filesystem::create_directory_symlink(target, ws.Path("old/" + c.link));
    const Tree archive2_before = ws.Snapshot("archive2");
    const Tree z_before = ws.Snapshot("new/Z");

    const CliResult r = Batch(ws, {"--report", ws.Path("report.json")});
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    const std::string shown = DrivePath("old/" + c.link);
    EXPECT_NE(r.err.find(U(texts::kBatchRefusedFolder) + shown + ": " + U(c.reason) + shown),
              std::string::npos)
        << c.what << "\n"
        << r.err;
    EXPECT_EQ(r.out, U(texts::kBatchConverted) + "2" + U(texts::kBatchRefused) + "1" +
                         U(texts::kBatchFailed) + "0\n")
        << c.what;
    EXPECT_TRUE(ws.Exists("new/A/B-1/X1.txt")) << c.what;
    EXPECT_TRUE(ws.Exists("new/B/B-2/X1.txt")) << c.what;
    EXPECT_FALSE(ws.Exists("new/" + c.link)) << c.what;
    EXPECT_FALSE(ws.Exists("new/0-first")) << c.what;
    EXPECT_EQ(Differences(ws.Snapshot("archive2"), archive2_before), "") << c.what;
    EXPECT_EQ(Differences(ws.Snapshot("new/Z"), z_before), "") << c.what;

    const nlohmann::json report = ReadReport(ws, "report.json");
    ASSERT_EQ(report["folders"].size(), 3u) << c.what;
    const nlohmann::json& skipped = report["folders"][2];
    EXPECT_EQ(skipped["source"]["path"], Cp932ToUtf8Lossy(shown)) << c.what;
    EXPECT_EQ(skipped["status"], "refused") << c.what;
    EXPECT_EQ(skipped["messages"], nlohmann::json::array({U(c.reason) + shown})) << c.what;
    EXPECT_EQ(report["exit_status"], 1) << c.what;
  }
}

// A folder whose name holds an escape sequence and a line feed: standard
// error shows them as text (\x1b, \n), so the name can neither colour the
// terminal nor forge a line of its own, in the batch's summary and in the
// message box of a single convert; the report keeps the name's bytes.
TEST(BatchTest, NamesWithControlCharactersAreShownEscaped) {
  const std::string name = "B\x1b[2J\n" + U(texts::kBatchConverted) + "9\x7f";
  const std::string shown = "B\\x1b[2J\\n" + U(texts::kBatchConverted) + "9\\x7f";
  Workspace ws;
  LayOutArchive(ws, {{"A/" + name, Kind::kConverted}});

  const CliResult batch = Batch(ws, {"--report", ws.Path("batch.json")});
  EXPECT_EQ(batch.status, 1) << batch.err;
  EXPECT_NE(batch.err.find(U(texts::kBatchRefusedFolder) + "D:\\old\\A\\" + shown + ": " +
                           U(texts::kAlreadyConverted) + "\n"),
            std::string::npos)
      << batch.err;
  const CliResult single = Convert(ws, "A/" + name, ws.Path("convert.json"));
  EXPECT_EQ(single.status, 1) << single.err;
  EXPECT_NE(single.err.find("D:\\old\\A\\" + shown + "\\: " + U(texts::kAlreadyConverted) + "\n"),
            std::string::npos)
      << single.err;
  for (const CliResult* r : {&batch, &single}) {
    EXPECT_EQ(r->err.find('\x1b'), std::string::npos) << r->err;
    EXPECT_EQ(r->err.find('\x7f'), std::string::npos) << r->err;
    // Every line of standard error is one of the program's: none begins with
    // the text the name carries after its line feed.
    EXPECT_EQ(r->err.find("\n" + U(texts::kBatchConverted) + "9"), std::string::npos) << r->err;
  }
  for (const char* report : {"batch.json", "convert.json"}) {
    EXPECT_EQ(ReadReport(ws, report)["folders"][0]["source"]["path"], "D:\\old\\A\\" + name)
        << report;
  }
}

// ---- The whole copy of an archive.

// An archive with every kind of entry: borehole folders (one already in the
// new layout), files and folders at each level, inside the borehole folders'
// sub-folders too, an empty folder, a hidden file, links to a file and to a
// folder, and (when the test can act as another user) a file its user cannot read.
struct WholeArchive {
  // What each entry below old/ should come to ("converted", "copied", ...).
  std::map<std::string, std::string> fates;
  bool unreadable = false;
};

WholeArchive LayOutWholeArchive(const Workspace& ws, bool unreadable) {
  LayOutArchive(
      ws,
      {{"A/B-1", Kind::kPlain}, {"A/B-2", Kind::kConverted}, {"B/deeper/B-3", Kind::kOtherSoils}});
  ws.Put("old/readme.txt", "root file\r\n");
  ws.Put("old/A/report.txt", "site report\r\n");
  std::filesystem::permissions(ws.Path("old/A/report.txt"), std::filesystem::perms(0640));
  ws.Put("old/A/B-1/photos/p1.jpg", std::string("\xff\xd8\xff\x00photo", 9));
  ws.Put("old/A/B-1/photos/deep/p2.jpg", "second photo");
  ws.Put("old/A/B-2/notes/n.txt", "notes of a converted folder");
  ws.MakeFolder("old/A/empty");
  std::filesystem::permissions(ws.Path("old/A/empty"), std::filesystem::perms(0750));
  ws.Put("old/B/memo.txt", "memo");
  ws.Put("old/B/.hidden", "hidden");
  std::filesystem::create_symlink("memo.txt", ws.Path("old/B/link.txt"));
  std::filesystem::create_directory_symlink("A", ws.Path("old/C"));
  WholeArchive archive;
  archive.fates = {
      {"readme.txt", "copied"},
      {"A", "copied"},
      {"A/report.txt", "copied"},
      {"A/B-1", "converted"},
      {"A/B-1/photos", "copied"},
      {"A/B-1/photos/p1.jpg", "copied"},
      {"A/B-1/photos/deep", "copied"},
      {"A/B-1/photos/deep/p2.jpg", "copied"},
      {"A/B-2", "already_new"},
      {"A/B-2/notes", "copied"},
      {"A/B-2/notes/n.txt", "copied"},
      {"A/empty", "copied"},
      {"B", "copied"},
      {"B/.hidden", "skipped"},
      {"B/link.txt", "skipped"},
      {"B/memo.txt", "copied"},
      {"B/deeper", "copied"},
      {"B/deeper/B-3", "converted"},
      {"C", "skipped"},
  };
  // The files of an already converted folder are copied as its own entries.
  for (const auto& [name, bytes] : ws.Snapshot("old/A/B-2")) {
    if (name.find('/') == std::string::npos) archive.fates["A/B-2/" + name] = "copied";
  }
  if (unreadable) {
    ws.Put("old/B/secret.txt", "nobody reads this");
    std::filesystem::permissions(ws.Path("old/B/secret.txt"), std::filesystem::perms::none);
    archive.fates["B/secret.txt"] = "failed";
    archive.unreadable = true;
  }
  return archive;
}

// Every entry below old/, not following links, but the files of the folders
// converted (their conversion's): what the batch's counts must add up to.
std::size_t EntriesBelow(const Workspace& ws, const std::vector<std::string>& converted) {
  std::size_t n = 0;
  for (const auto& [name, bytes] : ws.Snapshot("old")) {
    const std::string path =
        name.ends_with('/') || name.ends_with('@') ? name.substr(0, name.size() - 1) : name;
    const std::size_t cut = path.rfind('/');
    const std::string holder = cut == std::string::npos ? "" : path.substr(0, cut);
    const bool file = !name.ends_with('/') && !name.ends_with('@');
    if (file && std::find(converted.begin(), converted.end(), holder) != converted.end()) continue;
    ++n;
  }
  return n;
}

std::string ShownPath(const std::string& relative) {
  std::string out;
  for (char c : relative) out += c == '\\' ? '/' : c;
  return out;
}

TEST(WholeArchiveTest, EveryEntryComesOverAndIsAccountedFor) {
  const bool as_member = testing::CanActAsOtherUsers();
  Workspace ws, only;
  const WholeArchive archive = LayOutWholeArchive(ws, as_member);
  LayOutWholeArchive(only, false);
  const std::size_t total = EntriesBelow(ws, {"A/B-1", "B/deeper/B-3"});
  const Tree old_tree = ws.Snapshot("old");

  const std::vector<std::string> args = {"--system-dir", ws.Path("sys"), "batch",
                                         "--yes",        "--report",     ws.Path("report.json"),
                                         "D:\\old",      "D:\\new"};
  CliResult r;
  if (as_member) {
    // The file of mode 000 is unreadable to its owner only when the owner is
    // not the super-user.
    for (const auto& e : std::filesystem::recursive_directory_iterator(ws.Root())) {
      ::lchown(e.path().c_str(), testing::MemberA().uid, testing::MemberA().gid);
    }
    ::lchown(ws.Root().c_str(), testing::MemberA().uid, testing::MemberA().gid);
    r.status = testing::RunAs(testing::MemberA(), [&] {
      const CliResult member = RunCli(args, ws.Path("home"));
      ws.Put("home/out.txt", member.out);
      ws.Put("home/err.txt", member.err);
      return member.status;
    });
    r.out = ws.Get("home/out.txt");
    r.err = ws.Get("home/err.txt");
  } else {
    r = RunCli(args, ws.Path("home"));
  }
  // A copy failed (the unreadable file) or, as root, entries were skipped by rule.
  EXPECT_EQ(r.status, archive.unreadable ? 3 : 1) << r.err;

  // The tree: the borehole folders as the batch of them alone converts them,
  // every other entry as it was; nothing of what was skipped or failed.
  const CliResult borehole_only = RunCli({"--system-dir", only.Path("sys"), "batch", "--yes",
                                          "--only-boreholes", "D:\\old", "D:\\new"},
                                         only.Path("home"));
  EXPECT_EQ(borehole_only.status, 1) << borehole_only.err;  // A/B-2 refused
  Tree expected = only.Snapshot("new");
  for (const auto& [path, fate] : archive.fates) {
    if (fate != "copied" && fate != "already_new") continue;
    if (old_tree.contains(path + "/")) {
      expected[path + "/"] = "";
      if (fate == "already_new") {
        for (const auto& [name, bytes] : old_tree) {
          if (name.starts_with(path + "/") && name.find('/', path.size() + 1) == std::string::npos)
            expected[name] = bytes;
        }
      }
    } else {
      expected[path] = old_tree.at(path);
    }
  }
  EXPECT_EQ(Differences(expected, ws.Snapshot("new")), "");
  // Modes kept: of a file, and of a folder.
  EXPECT_EQ(std::filesystem::status(ws.Path("new/A/report.txt")).permissions(),
            std::filesystem::perms(0640));
  EXPECT_EQ(std::filesystem::status(ws.Path("new/A/empty")).permissions(),
            std::filesystem::perms(0750));

  // The report: every entry, once, with what became of it; counts adding up.
  const nlohmann::json report = nlohmann::json::parse(ws.Get("report.json"));
  std::map<std::string, std::string> told;
  for (const auto& folder : report["folders"]) {
    const std::string source = folder["source"]["path"];
    told[ShownPath(source.substr(std::string("D:\\old\\").size()))] = folder["status"];
  }
  for (const auto& entry : report["entries"]) {
    const std::string path = ShownPath(entry["path"]);
    EXPECT_FALSE(told.contains(path)) << path << " told twice";
    told[path] = entry["status"];
    if (entry["status"] == "skipped" || entry["status"] == "failed") {
      EXPECT_FALSE(entry["messages"].empty()) << path << ": no reason";
    }
  }
  EXPECT_EQ(told, archive.fates);
  const nlohmann::json& counts = report["counts"];
  EXPECT_EQ(counts["entries"], total);
  std::size_t sum = 0;
  for (const char* name : {"converted", "refused", "failed", "left", "copied", "already_new",
                           "copy_failed", "skipped", "entries_left"}) {
    sum += counts[name].get<std::size_t>();
  }
  EXPECT_EQ(sum, total);
  // The summary line gives the same counts.
  const auto count = [&](const char* fate) {
    return std::to_string(std::count_if(archive.fates.begin(), archive.fates.end(),
                                        [&](const auto& e) { return e.second == fate; }));
  };
  EXPECT_EQ(r.out, U(texts::kBatchConverted) + count("converted") + U(texts::kBatchRefused) + "0" +
                       U(texts::kBatchFailed) + "0" + U(texts::kBatchKept) + "0" +
                       U(texts::kArchiveCopied) + count("copied") + U(texts::kArchiveAlreadyNew) +
                       count("already_new") + U(texts::kArchiveCopyFailed) + count("failed") +
                       U(texts::kArchiveSkipped) + count("skipped") + U(texts::kArchiveTotal) +
                       std::to_string(total) + U(texts::kArchiveTotalEnd) + "\n");
  // No staging folder is left anywhere.
  for (const auto& [name, bytes] : ws.Snapshot("new")) {
    EXPECT_EQ(name.find("ver4conv"), std::string::npos) << name;
  }
}

// ---- The index of an archive's boreholes.

// A CSV document's records (RFC 4180: quoted fields may hold commas, quotes
// doubled, CR LF between records).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
      any = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      any = false;
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  if (!field.empty() || any) rows.back().push_back(field);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// Line n (from 1) of a title sheet, trimmed, in UTF-8.
std::string SheetLine(const std::string& bytes, std::size_t n) {
  const std::vector<std::string> lines = TableLines(bytes);
  if (n > lines.size()) return "";
  std::string line = lines[n - 1];
  line.erase(0, line.find_first_not_of(' '));
  line.erase(line.find_last_not_of(' ') + 1);
  return Cp932ToUtf8Lossy(line);
}

TEST(ArchiveIndexTest, RowsAgreeWithTheTitleSheetsInCsvAndGeoJson) {
  Workspace ws;
  LayOutArchive(ws, {{"A/B-1", Kind::kWithTitles},
                     {"A/B-2", Kind::kPlain},
                     {"B/B-3", Kind::kConverted},
                     {"B/B-4", Kind::kRepeatedDepth}});
  // The same site, a comma in its survey name (quoted in the CSV).
  std::string titl1 = ws.Get("old/A/B-1/titl1.txt");
  ws.Put("old/A/B-1/titl1.txt", "\"X,Y\"" + titl1.substr(titl1.find(',')));
  const auto run = [&](const std::string& index) {
    return RunCli({"--system-dir", ws.Path("sys"), "batch", "--yes", "--index", ws.Path(index),
                   "D:\\old", "D:\\new"},
                  ws.Path("home"));
  };
  const CliResult csv_run = run("index.csv");
  EXPECT_EQ(csv_run.status, 1) << csv_run.err;  // B/B-4 refused by its pre-flight
  const std::string csv = ws.Get("index.csv");
  ASSERT_TRUE(csv.starts_with("\xef\xbb\xbf")) << csv;
  const auto rows = ParseCsv(csv.substr(3));
  ASSERT_EQ(rows.size(), 5u) << csv;
  const std::vector<std::string>& header = rows[0];
  for (const auto& row : rows) EXPECT_EQ(row.size(), header.size()) << csv;
  const auto column = [&](std::size_t r, const std::string& name) {
    const auto at = std::find(header.begin(), header.end(), name);
    EXPECT_NE(at, header.end()) << name;
    return at == header.end() ? std::string() : rows[r][at - header.begin()];
  };
  const std::vector<std::pair<std::string, std::string>> statuses = {{"A/B-1", "converted"},
                                                                     {"A/B-2", "converted"},
                                                                     {"B/B-3", "already_new"},
                                                                     {"B/B-4", "refused"}};
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(column(r, "path"), statuses[r - 1].first);
    EXPECT_EQ(column(r, "status"), statuses[r - 1].second);
  }
  // Against the title sheets and the data files of the new tree.
  const std::string t1 = ws.Get("new/A/B-1/titl01.txt");
  const std::string t2 = ws.Get("new/A/B-1/titl02.txt");
  const std::vector<std::pair<std::string, std::string>> from_sheets = {
      {"survey", SheetLine(t1, 1)},
      {"borehole", SheetLine(t1, 2)},
      {"location", SheetLine(t1, 10)},
      {"start_year", SheetLine(t1, 4)},
      {"start_month", SheetLine(t1, 5)},
      {"start_day", SheetLine(t1, 6)},
      {"end_year", SheetLine(t1, 7)},
      {"end_month", SheetLine(t1, 8)},
      {"end_day", SheetLine(t1, 9)},
      {"latitude_degrees", SheetLine(t1, 11)},
      {"latitude_minutes", SheetLine(t1, 12)},
      {"latitude_seconds", SheetLine(t1, 13)},
      {"longitude_degrees", SheetLine(t1, 14)},
      {"longitude_minutes", SheetLine(t1, 15)},
      {"longitude_seconds", SheetLine(t1, 16)},
      {"datum", SheetLine(t1, 17)},
      {"elevation", SheetLine(t2, 28)},
      {"mesh_code", SheetLine(t2, 40)},
  };
  for (const auto& [name, value] : from_sheets) EXPECT_EQ(column(1, name), value) << name;
  EXPECT_TRUE(column(1, "survey").starts_with("X,Y")) << column(1, "survey");
  EXPECT_EQ(column(1, "latitude_degrees"), "35");
  // The fields of the old title files that the columns name: the ground
  // elevation is field 24 of titl1.txt, the location its fields 6 and 7.
  EXPECT_EQ(column(1, "elevation"), "孔口標高 12.35m");
  EXPECT_EQ(column(1, "location"), "神奈川県横須賀市長井一丁目");
  EXPECT_EQ(column(1, "layers"), std::to_string(RecordLines(ws.Get("new/A/B-1/X1.txt"))));
  EXPECT_EQ(column(1, "n_values"), std::to_string(RecordLines(ws.Get("new/A/B-1/X5.txt"))));
  EXPECT_FALSE(column(1, "total_depth").empty());
  // The values each conversion altered (the every-family data alters some);
  // a folder copied as it is alters none; one refused has no count.
  EXPECT_GT(std::stoi(column(1, "alterations")), 0);
  EXPECT_EQ(column(3, "alterations"), "0");
  EXPECT_EQ(column(4, "alterations"), "");
  // A folder without title files has no coordinates; one refused, no sheets at all.
  EXPECT_EQ(column(2, "latitude_degrees"), "");
  EXPECT_EQ(column(4, "layers"), "");

  // GeoJSON: the same members, a point where there are coordinates.
  ws.Remove("new");
  const CliResult geo_run = run("index.geojson");
  EXPECT_EQ(geo_run.status, 1) << geo_run.err;
  const nlohmann::json geo = nlohmann::json::parse(ws.Get("index.geojson"));
  EXPECT_EQ(geo["type"], "FeatureCollection");
  ASSERT_EQ(geo["features"].size(), rows.size() - 1);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const nlohmann::json& feature = geo["features"][r - 1];
    EXPECT_EQ(feature["type"], "Feature");
    for (std::size_t c = 0; c < header.size(); ++c) {
      const nlohmann::json& member = feature["properties"][header[c]];
      EXPECT_EQ(member.is_null()     ? ""
                : member.is_string() ? member.get<std::string>()
                                     : member.dump(),
                rows[r][c])
          << header[c];
    }
  }
  const nlohmann::json& point = geo["features"][0]["geometry"];
  ASSERT_EQ(point["type"], "Point");
  EXPECT_NEAR(point["coordinates"][0].get<double>(), 139 + 42 / 60.0 + 30.2 / 3600, 1e-9);
  EXPECT_NEAR(point["coordinates"][1].get<double>(), 35 + 7 / 60.0 + 22.5 / 3600, 1e-9);
  for (std::size_t f = 1; f < geo["features"].size(); ++f) {
    EXPECT_TRUE(geo["features"][f]["geometry"].is_null()) << f;
  }

  // A name that is neither is refused before anything is looked at.
  const CliResult bad = run("index.txt");
  EXPECT_EQ(bad.status, 64) << bad.err;
  EXPECT_FALSE(ws.Exists("index.txt"));
}
}  // namespace
}  // namespace ver4
