// ver4conv verify on converted folders: folders just converted compare equal
// (their alterations listed apart), each kind of damage done to a converted
// folder afterwards is found and named, and the check changes nothing on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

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

class VerifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kEveryFamily.LayOut(ws);
    ws.MakeFolder("tmp");
    ASSERT_EQ(kEveryFamily.Convert(ws, "B-1").status, 0);
  }

  CliResult Verify(const std::vector<std::string>& extra = {},
                   const std::string& destination = "D:\\new\\B-1") {
    std::vector<std::string> args = {"--system-dir", ws.Path("sys"), "verify"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("D:\\old\\B-1");
    args.push_back(destination);
    return RunCli(args, ws.Path("home"), {{"TMPDIR", ws.Path("tmp")}});
  }

  // Everything of the workspace that a check could change.
  Tree Everything() {
    Tree tree;
    for (const char* top : {"old", "new", "pat", "oldpat", "sys", "tmp"}) {
      for (auto& [name, bytes] : ws.Snapshot(top)) tree[std::string(top) + "/" + name] = bytes;
    }
    return tree;
  }

  Workspace ws;
};

TEST_F(VerifyTest, AFolderJustConvertedIsTheSameAndNothingChanges) {
  const Tree before = Everything();
  const CliResult r = Verify({"--report", ws.Path("home/report.json")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(U(texts::kVerifySame) + "D:\\new\\B-1"), std::string::npos) << r.out;
  // The fixture's values that do not fit their columns are altered by the
  // conversion and said so, without counting as differences.
  EXPECT_NE(r.out.find("R41.txt"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(U(texts::kVerifyExpected)), std::string::npos) << r.out;
  EXPECT_EQ(Differences(Everything(), before), "");

  std::ifstream in(ws.Path("home/report.json"));
  const nlohmann::json report = nlohmann::json::parse(in);
  ASSERT_EQ(report["folders"].size(), 1u);
  const nlohmann::json& folder = report["folders"][0];
  EXPECT_EQ(folder["status"], "same");
  EXPECT_GT(folder["files_compared"].get<int>(), 20);
  for (const nlohmann::json& d : folder["differences"]) {
    EXPECT_TRUE(d["kind"] == "altered" || d["kind"] == "other") << d.dump();
  }
  EXPECT_EQ(report["totals"]["differences"], 0);
  EXPECT_EQ(report["totals"]["alterations"], folder["alterations"]);
  EXPECT_GT(report["totals"]["alterations"].get<int>(), 0);
  EXPECT_EQ(report["exit_status"], 0);
}

// Other converted fixtures: the title sheets with the names their codes
// gained in L1.txt to L3.txt, and a folder converted without the old
// pattern-data folder (old files left unconverted, layers without soil names).
struct Converted {
  const char* name;
  const char* fixture;
  const char* removed;  // a file of the input taken away before the conversion
  const char* flag;     // a flag of the conversion, or empty
};

void PrintTo(const Converted& converted, std::ostream* os) {
  *os << converted.name;
}

class VerifyConvertedTest : public ::testing::TestWithParam<Converted> {};

TEST_P(VerifyConvertedTest, IsTheConversionOfItsSource) {
  Workspace ws;
  const testing::FixtureFolder fixture(GetParam().fixture);
  fixture.LayOut(ws);
  if (*GetParam().removed != '\0') ws.Remove(GetParam().removed);
  std::vector<std::string> flags;
  if (*GetParam().flag != '\0') flags.push_back(GetParam().flag);
  ASSERT_EQ(fixture.Convert(ws, "B-1", flags).status, 0);
  const CliResult r = RunCli(
      {"--system-dir", ws.Path("sys"), "verify", "D:\\old\\B-1", "D:\\new\\B-1"}, ws.Path("home"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find(U(texts::kVerifyExpected)), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VerifyConvertedTest,
                         ::testing::Values(Converted{"TitleSheets", "title_sheets", "", ""},
                                           Converted{"WithoutOldPatternFolder", "every_family",
                                                     "sys/Dozozi.ini", "--without-old-tables"},
                                           Converted{"TitleSheetsWithoutL2", "title_sheets",
                                                     "pat/L2.txt", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Damage {
  const char* name;
  std::function<void(Workspace&)> damage;
  int status;
  std::string named;  // a line of the list
};

void PrintTo(const Damage& damage, std::ostream* os) {
  *os << damage.name;
}

class VerifyDamageTest : public VerifyTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(VerifyDamageTest, IsFoundAndNamed) {
  GetParam().damage(ws);
  const Tree before = Everything();
  const CliResult r = Verify();
  EXPECT_EQ(r.status, GetParam().status) << r.out << r.err;
  EXPECT_NE(r.out.find(GetParam().named), std::string::npos) << r.out;
  EXPECT_EQ(Differences(Everything(), before), "");
}

// The text of file with its first occurrence of from replaced by to.
void Edit(Workspace& ws, const std::string& file, const std::string& from, const std::string& to) {
  std::string bytes = ws.Get(file);
  const std::size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, from.size(), to);
  ws.Put(file, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VerifyDamageTest,
    ::testing::Values(
        Damage{"OneDigitOfX5",
               [](Workspace& ws) { Edit(ws, "new/B-1/X5.txt", " 29, 11,", " 29, 12,"); }, 1,
               "X5.txt 2" + U(texts::kVerifyLine) + " 5" + U(texts::kVerifyColumn) +
                   "（interval）: " + U(texts::kVerifyExpected) + "\" 11\"" +
                   U(texts::kVerifyFound) + "\" 12\""},
        Damage{"FileCutShort",
               [](Workspace& ws) {
                 const std::string bytes = ws.Get("new/B-1/X6.txt");
                 ws.Put("new/B-1/X6.txt", bytes.substr(0, bytes.size() / 2));
               },
               1, "X6.txt "},
        // A file copied whole with a line end added at its end: the bytes
        // differ where no line does.
        Damage{
            "CopyGainedALineEnd",
            [](Workspace& ws) { ws.Put("new/B-1/k100.txt", ws.Get("new/B-1/k100.txt") + "\r\n"); },
            1, "k100.txt: " + U(texts::kVerifyBytes)},
        Damage{"FileMissing", [](Workspace& ws) { ws.Remove("new/B-1/X3.txt"); }, 1,
               "X3.txt: " + U(texts::kVerifyMissing)},
        Damage{"ExtraFile", [](Workspace& ws) { ws.Put("new/B-1/N6.txt", "1,2\r\n"); }, 1,
               "N6.txt: " + U(texts::kVerifyExtra)},
        Damage{"OldFileChangedSince",
               [](Workspace& ws) { Edit(ws, "old/B-1/N5.TXT", "2,2.00,11,11,", "2,2.00,12,11,"); },
               1,
               "X5.txt 2" + U(texts::kVerifyLine) + " 3" + U(texts::kVerifyColumn) + "（count）: " +
                   U(texts::kVerifyExpected) + "\" 12\"" + U(texts::kVerifyFound) + "\" 11\""},
        // A layer's pattern code that names another description in KISHITU.TXT.
        Damage{"LayerCodeOfAnotherDescription",
               [](Workspace& ws) { Edit(ws, "new/B-1/X1.txt", ",1000,", ",0001,"); }, 1,
               "X1.txt 2" + U(texts::kVerifyLine) + " 3" + U(texts::kVerifyColumn) +
                   "（pattern code）: " + U(texts::kVerifyExpected) + "\"1000\"" +
                   U(texts::kVerifyFound) + "\"0001\""},
        Damage{"CodeTableUnreadable", [](Workspace& ws) { ws.Remove("pat/L13.txt"); }, 3,
               U(texts::kVerifyUnreadable) + "D:\\new\\B-1: "}),
    [](const auto& info) { return std::string(info.param.name); });

// A layer's code that KISHITU.TXT also gives its description (a second row of
// the same description, added since) is right: the tables are what the codes
// refer to.
TEST_F(VerifyTest, LayerCodeThatTheTablesGiveItsDescriptionIsRight) {
  const std::string kishitu = ws.Get("pat/KISHITU.TXT");
  const std::string row = kishitu.substr(kishitu.find("1000,"));
  ws.Put("pat/KISHITU.TXT", kishitu + "1002" + row.substr(4, row.find("\r\n") + 2 - 4));
  Edit(ws, "new/B-1/X1.txt", ",1000,", ",1002,");
  const CliResult r = Verify();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST_F(VerifyTest, TreeChecksEveryFolderABatchPairsAndWritesTheIndex) {
  // C-1 was already in the new layout (a non-empty N1A.TXT and X1.txt): a
  // batch copies it as it is, and its copy is compared file by file.
  for (const auto& [name, bytes] : ws.Snapshot("new/B-1")) {
    ws.Put("old/C-1/" + name, bytes);
    ws.Put("new/C-1/" + name, bytes);
  }
  ws.Put("old/C-1/N1A.TXT", ws.Get("old/B-1/N1A.TXT"));
  ws.Put("new/C-1/N1A.TXT", ws.Get("old/B-1/N1A.TXT"));
  Edit(ws, "new/C-1/X5.txt", " 29, 11,", " 29, 12,");
  const Tree before = Everything();
  const CliResult r = RunCli(
      {"--system-dir", ws.Path("sys"), "verify", "--tree", "--index", ws.Path("home/index.csv"),
       "--report", ws.Path("home/tree.json"), "D:\\old", "D:\\new"},
      ws.Path("home"), {{"TMPDIR", ws.Path("tmp")}});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(Differences(Everything(), before), "");
  EXPECT_NE(r.out.find(U(texts::kVerifySame) + "B-1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("X5.txt 2" + U(texts::kVerifyLine) + " 5" + U(texts::kVerifyColumn)),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(U(texts::kVerifyDiffers) + "C-1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(U(texts::kVerifyTreeSummary) + "2" + U(texts::kVerifyTreeSame) + "1" +
                       U(texts::kVerifyTreeDiffers) + "1"),
            std::string::npos)
      << r.out;
  std::ifstream in(ws.Path("home/tree.json"));
  const nlohmann::json report = nlohmann::json::parse(in);
  ASSERT_EQ(report["folders"].size(), 2u);
  EXPECT_EQ(report["folders"][0]["relative"], "B-1");
  EXPECT_EQ(report["folders"][0]["copy"], false);
  EXPECT_EQ(report["folders"][1]["relative"], "C-1");
  EXPECT_EQ(report["folders"][1]["copy"], true);
  EXPECT_EQ(report["folders"][1]["alterations"], 0);
  const std::string index = ws.Get("home/index.csv");
  ASSERT_TRUE(index.starts_with("\xef\xbb\xbfpath,")) << index;
  EXPECT_NE(index.find(",status,alterations\r\n"), std::string::npos) << index;
  const std::string alterations = std::to_string(report["folders"][0]["alterations"].get<int>());
  EXPECT_NE(index.find(",same," + alterations + "\r\n"), std::string::npos) << index;
  EXPECT_NE(index.find(",differs,0\r\n"), std::string::npos) << index;
}

TEST(VerifyArgsTest, IndexWithoutTreeIsAUsageError) {
  Workspace ws;
  ws.MakeFolder("home");
  const CliResult r = RunCli({"verify", "--index", "a.csv", "C:\\a", "C:\\b"}, ws.Path("home"));
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find(U(texts::kVerifyIndexNeedsTree)), std::string::npos) << r.err;
}

}  // namespace
}  // namespace ver4
