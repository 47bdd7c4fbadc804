// convert --dry-run and batch --dry-run of the ver4conv binary: a dry run
// leaves every file of the workspace (source, destination, pattern-data
// folder, settings) byte for byte as it was, says so on standard output, and
// exits and reports as the real run that follows it: the same folders, files,
// registrations and names added, with only the start time and the dry-run mark
// of the header apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/fixture_tree.h"
#include "platform/texts.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::CliResult;
using testing::RunCli;
using testing::Tree;
using testing::Workspace;

const testing::FixtureFolder kEveryFamily("every_family");
const testing::FixtureFolder kTitleSheets("title_sheets");

const std::string& DryRunLine() {
  static const std::string line = Utf8Of(texts::kDryRunDone) + "\n";
  return line;
}

// The demo: system/ (D: is the whole workspace), pattern/, oldpattern/ and
// the borehole folder data/B-1.
void LayOutDemo(const Workspace& ws) {
  std::filesystem::copy(std::string(VER4_SOURCE_DIR) + "/demo", ws.Root(),
                        std::filesystem::copy_options::recursive);
}

// The folder of every family with the seven old title files, and layers whose
// descriptions the pattern-data folder lacks: a run registers new soil
// descriptions and adds names to L1.txt to L3.txt.
void LayOutGenerated(const Workspace& ws, const std::string& folder = "old/B-1",
                     const std::string& layers =
                         "1,1.00,1,2,2,0,0,0\r\n2,2.00,1,1,3,0,0,0\r\n"
                         "3,3.00,0,2,1,1,1,2\r\n") {
  if (!ws.Exists("sys")) {
    for (const char* dir : {"sys", "pat", "oldpat"}) {
      std::filesystem::copy(std::string(VER4_SOURCE_DIR) + "/tests/e2e/every_family/input/" + dir,
                            ws.Path(dir), std::filesystem::copy_options::recursive);
    }
    for (const auto& [name, bytes] : kTitleSheets.Files("input/pat")) ws.Put("pat/" + name, bytes);
  }
  for (const auto& [name, bytes] : kEveryFamily.Files("input/old/B-1")) {
    ws.Put(folder + "/" + name, bytes);
  }
  for (const auto& [name, bytes] : kTitleSheets.Files("input/old/B-1")) {
    if (name != "N1A.TXT") ws.Put(folder + "/" + name, bytes);
  }
  ws.Put(folder + "/N1A.TXT", layers);
}

// A run report read back, without what a dry run and the real run may not
// share: the start time and the dry-run mark.
nlohmann::json ReportOf(const std::string& path, bool dry_run) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  nlohmann::json report = nlohmann::json::parse(text);
  EXPECT_EQ(report.contains("dry_run"), dry_run);
  if (dry_run) {
    EXPECT_EQ(report["dry_run"], true);
  }
  report.erase("started");
  report.erase("dry_run");
  return report;
}

struct ConvertCase {
  const char* name;
  std::function<void(const Workspace&)> lay_out;
  std::string system;       // the system directory, below the workspace
  std::string source;       // drive-letter form
  std::string destination;  // drive-letter form
  int exit_status;
};

const ConvertCase kConvertCases[] = {
    {"Demo", LayOutDemo, "system", "D:\\data\\B-1", "D:\\converted\\B-1", 0},
    // Start-up would write the missing Dozozi.ini, the run leave an X1.txt in
    // the source; the destination is two levels that do not exist yet. The
    // layers name soils that no old soil-name table can: the run is refused.
    {"DemoWithoutOldPatternSetting",
     [](const Workspace& ws) {
       LayOutDemo(ws);
       ws.Remove("system/Dozozi.ini");
     },
     "system", "D:\\data\\B-1", "D:\\converted\\deeper\\B-1", 1},
    // Step 4 deletes an empty N1A.TXT from the source and refuses the run.
    {"EmptyLayersAreRefused",
     [](const Workspace& ws) {
       LayOutDemo(ws);
       ws.Put("data/B-1/N1A.TXT", "");
     },
     "system", "D:\\data\\B-1", "D:\\converted\\B-1", 1},
    // An existing destination: its own files are seeded into the staging
    // folder as second names, and the result is moved in under a journal.
    {"DemoIntoAnExistingDestination",
     [](const Workspace& ws) {
       LayOutDemo(ws);
       ws.Put("converted/B-1/notes.txt", "kept\r\n");
       ws.Put("converted/B-1/X3.txt", "replaced\r\n");
     },
     "system", "D:\\data\\B-1", "D:\\converted\\B-1", 0},
    {"GeneratedWithRegistrationsAndTitles", [](const Workspace& ws) { LayOutGenerated(ws); }, "sys",
     "D:\\old\\B-1", "D:\\new\\B-1", 0},
};

void PrintTo(const ConvertCase& c, std::ostream* os) {
  *os << c.name;
}

class DryRunConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(DryRunConvertTest, ChangesNothingAndReportsWhatTheRealRunDoes) {
  const ConvertCase& c = GetParam();
  Workspace ws;
  Workspace outside;  // the home of the program and the reports
  outside.MakeFolder("home");
  c.lay_out(ws);
  auto convert = [&](bool dry_run, const std::string& report) {
    std::vector<std::string> args = {"--system-dir", ws.Path(c.system), "convert",
                                     "--yes",        "--report",        report};
    if (dry_run) args.push_back("--dry-run");
    args.insert(args.end(), {c.source, c.destination});
    return RunCli(args, outside.Path("home"));
  };
  const Tree before = ws.Snapshot("");
  const CliResult dry = convert(true, outside.Path("dry.json"));
  EXPECT_EQ(dry.status, c.exit_status) << dry.err;
  EXPECT_TRUE(dry.out.ends_with(DryRunLine())) << dry.out;
  EXPECT_EQ(testing::Differences(ws.Snapshot(""), before), "");

  const CliResult real = convert(false, outside.Path("real.json"));
  EXPECT_EQ(real.status, c.exit_status) << real.err;
  EXPECT_EQ(dry.out, real.out + DryRunLine());
  EXPECT_EQ(dry.err, real.err);
  // The real run did change the workspace: the dry run had something to leave out.
  EXPECT_NE(ws.Snapshot(""), before);
  const nlohmann::json dry_report = ReportOf(outside.Path("dry.json"), true);
  const nlohmann::json real_report = ReportOf(outside.Path("real.json"), false);
  EXPECT_EQ(dry_report, real_report) << dry_report.dump(1) << "\n" << real_report.dump(1);
  if (std::string(c.name) == "GeneratedWithRegistrationsAndTitles") {
    EXPECT_GT(real_report["totals"]["soils_registered"], 0);
    EXPECT_GT(real_report["totals"]["names_added"], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DryRunConvertTest, ::testing::ValuesIn(kConvertCases),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) {
                           return std::string(info.param.name);
                         });

// A batch over a small nested tree: folders that register descriptions one
// after the other (so that the codes depend on the order), one already
// converted (refused), one whose destination holds a frozen file that the run
// would replace (failed after converting, its registrations rolled back).
TEST(DryRunBatchTest, ChangesNothingAndReportsWhatTheRealBatchDoes) {
  Workspace ws;
  Workspace outside;
  outside.MakeFolder("home");
  LayOutGenerated(ws, "old/G1/B-1");
  LayOutGenerated(ws, "old/G1/B-2", "1,1.00,1,2,3,0,0,0\r\n2,2.00,0,1,2,1,2,1\r\n");
  LayOutGenerated(ws, "old/G2/B-3");
  ws.Put("old/G2/B-3/X1.txt", "1,1.00,0001,x\r\n");
  LayOutGenerated(ws, "old/G2/deeper/B-4", "1,1.00,1,1,3,0,0,0\r\n2,2.00,1,2,2,0,0,0\r\n");
  ws.Put("new/G2/deeper/B-4/X1.txt", "frozen\r\n");
  std::filesystem::permissions(ws.Path("new/G2/deeper/B-4/X1.txt"),
                               std::filesystem::perms::owner_read);
  auto batch = [&](bool dry_run, const std::string& report) {
    std::vector<std::string> args = {"--system-dir",     ws.Path("sys"), "batch", "--yes",
                                     "--only-boreholes", "--report",     report};
    if (dry_run) args.push_back("--dry-run");
    args.insert(args.end(), {"D:\\old", "D:\\new"});
    return RunCli(args, outside.Path("home"));
  };
  const Tree before = ws.Snapshot("");
  const CliResult dry = batch(true, outside.Path("dry.json"));
  EXPECT_EQ(dry.status, 3) << dry.err;  // one folder failed
  EXPECT_TRUE(dry.out.ends_with(DryRunLine())) << dry.out;
  EXPECT_EQ(testing::Differences(ws.Snapshot(""), before), "");

  const CliResult real = batch(false, outside.Path("real.json"));
  EXPECT_EQ(real.status, 3) << real.err;
  EXPECT_EQ(dry.out, real.out + DryRunLine());
  EXPECT_EQ(dry.err, real.err);
  EXPECT_NE(ws.Snapshot(""), before);
  const nlohmann::json dry_report = ReportOf(outside.Path("dry.json"), true);
  const nlohmann::json real_report = ReportOf(outside.Path("real.json"), false);
  EXPECT_EQ(dry_report, real_report) << dry_report.dump(1) << "\n" << real_report.dump(1);
  EXPECT_EQ(real_report["totals"]["converted"], 2);
  EXPECT_EQ(real_report["totals"]["refused"], 1);
  EXPECT_EQ(real_report["totals"]["failed"], 1);
  EXPECT_GT(real_report["totals"]["soils_registered"], 0);
}

// A dry run without --yes or --no and without a terminal tries the answer
// Yes, as --yes would, and says so once, naming the destination: it exits and
// prints as the dry run with --yes, and creates nothing.
TEST(DryRunBatchTest, WithoutAnAnswerTriesYesAndSaysSoOnce) {
  Workspace ws;
  Workspace outside;
  outside.MakeFolder("home");
  for (const char* folder : {"old/B-1", "old/B-2", "old/G/B-3"}) LayOutGenerated(ws, folder);
  const std::string question = Utf8Of(texts::kCreateFolder) + " ";
  struct Case {
    std::vector<std::string> args;  // the command and its folders
    std::string destination;        // as the note names it
  };
  const Case cases[] = {
      {{"batch", "D:\\old", "D:\\new"}, "D:\\new"},
      {{"convert", "D:\\old\\B-1", "D:\\new\\B-1"}, "D:\\new\\B-1"},
  };
  const Tree before = ws.Snapshot("");
  for (const Case& c : cases) {
    auto run = [&](std::vector<std::string> flags) {
      std::vector<std::string> args = {"--system-dir", ws.Path("sys"), c.args[0], "--dry-run"};
      args.insert(args.end(), flags.begin(), flags.end());
      args.insert(args.end(), c.args.begin() + 1, c.args.end());
      return RunCli(args, outside.Path("home"));
    };
    const CliResult yes = run({"--yes"});
    for (const std::vector<std::string>& flags :
         {std::vector<std::string>{}, std::vector<std::string>{"-q"}}) {
      const CliResult unanswered = run(flags);
      const std::string said = question + Utf8Of(texts::kDryRunYes) + c.destination +
                               Utf8Of(texts::kDryRunYesEnd) + "\n";
      EXPECT_EQ(unanswered.status, yes.status) << c.args[0] << unanswered.err;
      EXPECT_EQ(yes.status, 0) << yes.err;
      if (flags.empty()) {
        std::string expected = yes.err;
        const std::string answered = question + Utf8Of(texts::kYes) + "\n";
        ASSERT_EQ(expected.find(answered), 0u) << yes.err;
        expected.replace(0, answered.size(), said);
        EXPECT_EQ(unanswered.err, expected) << c.args[0];
        EXPECT_EQ(unanswered.out, yes.out) << c.args[0];
      } else {
        // Said whatever -q says, and so are the values altered that follow it.
        const std::string answered = question + Utf8Of(texts::kYes) + "\n";
        ASSERT_EQ(yes.err.find(answered), 0u) << yes.err;
        EXPECT_EQ(unanswered.err, said + yes.err.substr(answered.size())) << c.args[0];
      }
    }
  }
  EXPECT_EQ(testing::Differences(ws.Snapshot(""), before), "");
}

// A dry run whose temporary folder cannot be made is a failure that says why,
// before anything else happens.
TEST(DryRunBatchTest, NoTemporaryFolderIsAFailure) {
  Workspace ws;
  Workspace outside;
  outside.MakeFolder("home");
  LayOutDemo(ws);
  const Tree before = ws.Snapshot("");
  const CliResult r = RunCli({"--system-dir", ws.Path("system"), "convert", "--yes", "--dry-run",
                              "D:\\data\\B-1", "D:\\converted\\B-1"},
                             outside.Path("home"), {{"TMPDIR", outside.Path("missing")}});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find(Utf8Of(texts::kDryRunNoTempFolder)), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ws.Snapshot(""), before);
}

}  // namespace
}  // namespace ver4
