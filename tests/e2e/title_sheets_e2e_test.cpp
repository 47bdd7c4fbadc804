// One run of the ver4conv binary on a borehole folder that holds all seven old
// title files, each field with a value of its own: the destination must hold
// titl01.txt, titl02.txt and titl03.txt exactly to the byte and none of the
// old title files, and the code tables L1.txt, L2.txt and L3.txt of the
// pattern-data folder must have grown by exactly the names the title sheets
// lacked. A second run of the same folder finds those names and changes
// nothing more.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "e2e/cli_runner.h"
#include "e2e/fixture_tree.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "support/temp_workspace.h"

namespace ver4 {
namespace {

using testing::CliResult;
using testing::Differences;
using testing::RunCli;
using testing::TempWorkspace;
using testing::Tree;

const std::string kFixture = std::string(VER4_SOURCE_DIR) + "/tests/e2e/title_sheets";

std::string U(std::u8string_view text) {
  return Utf8Of(text);
}

// The files below dir of the fixture, as a snapshot.
Tree FixtureTree(const std::string& dir) {
  return testing::FilesBelow(kFixture + "/" + dir);
}

// Lays the input workspace out in ws: sys/, pat/, an empty oldpat/ and old/B-1.
void LayOut(const TempWorkspace& ws) {
  std::filesystem::copy(kFixture + "/input", ws.Root(), std::filesystem::copy_options::recursive);
  ws.MakeFolder("oldpat");
  ws.MakeFolder("home");
}

// Converts D:\old\B-1 into D:\new\<destination>, a folder not there yet.
CliResult Convert(const TempWorkspace& ws, const std::string& destination) {
  return RunCli({"--system-dir", ws.Path("sys"), "convert", "--yes", "D:\\old\\B-1",
                 "D:\\new\\" + destination},
                ws.Path("home"));
}

// The code tables L1.txt, L2.txt and L3.txt of the pattern-data folder that exist.
Tree CodeTables(const TempWorkspace& ws) {
  Tree tables;
  for (const char* name : {"L1.txt", "L2.txt", "L3.txt"}) {
    const std::string rel = std::string("pat/") + name;
    if (ws.Exists(rel)) tables[name] = ws.Read(rel);
  }
  return tables;
}

// expected/B-1 with the files of variant/B-1 in place of its own.
Tree ExpectedDestination(const std::string& variant) {
  Tree expected = FixtureTree("expected/B-1");
  for (const auto& [name, bytes] : FixtureTree(variant + "/B-1")) expected[name] = bytes;
  return expected;
}

class TitleSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override { LayOut(ws); }
  TempWorkspace ws;
};

TEST_F(TitleSheetsTest, OldTitleFilesBecomeTheThreeSheets) {
  const Tree source_before = ws.Snapshot("old/B-1");
  ASSERT_TRUE(source_before.contains("titl21.txt"));

  CliResult r = Convert(ws, "B-1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, U(texts::kCompleted) + "\n");

  // Only the converted files remain: the old title files are deleted from the
  // destination once read, and the source keeps every byte.
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), FixtureTree("expected/B-1")), "");
  Tree source_expected = source_before;
  source_expected["X1.txt"] = "";
  EXPECT_EQ(Differences(ws.Snapshot("old/B-1"), source_expected), "");
  EXPECT_EQ(Differences(CodeTables(ws), FixtureTree("expected/pat")), "");

  // The names added by the first run are found by the second: the same
  // sheets, and the code tables do not grow again.
  r = Convert(ws, "B-1-again");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1-again"), FixtureTree("expected/B-1")), "");
  EXPECT_EQ(Differences(CodeTables(ws), FixtureTree("expected/pat")), "");
}

// Other code tables: an L1.txt code not there (eight blanks, no code), an L2.txt
// code written 02 (found, and its code text kept as read), an L3.txt name cut
// to 4 bytes that the table lacks while its largest code is already 99 (the
// fallback, nothing added). No table changes.
TEST_F(TitleSheetsTest, OtherLookups) {
  for (const auto& [name, bytes] : FixtureTree("tables-other")) ws.Write("pat/" + name, bytes);
  CliResult r = Convert(ws, "B-1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), ExpectedDestination("expected-other-tables")), "");
  EXPECT_EQ(Differences(CodeTables(ws), FixtureTree("expected-other-tables/pat")), "");
}

// Old title files and code tables are found whatever the letter case of their
// names; a table that grows keeps its own name.
TEST_F(TitleSheetsTest, NamesInAnyLetterCase) {
  namespace fs = std::filesystem;
  fs::rename(ws.Path("old/B-1/titl2.txt"), ws.Path("old/B-1/TITL2.TXT"));
  fs::rename(ws.Path("old/B-1/g102.txt"), ws.Path("old/B-1/G102.TXT"));
  fs::rename(ws.Path("pat/L1.txt"), ws.Path("pat/l1.TXT"));
  CliResult r = Convert(ws, "B-1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), FixtureTree("expected/B-1")), "");
  EXPECT_FALSE(ws.Exists("pat/L1.txt"));
  EXPECT_EQ(ws.Read("pat/l1.TXT"), FixtureTree("expected/pat").at("L1.txt"));
}

// A code table missing or empty when the old titles are read: the lookups stop
// there, so the cells from that table on keep their codes; the empty table is
// deleted. The new sheet gets the fallback for the table that is gone, which is
// not created again, and the codes kept are the names looked up in the others.
TEST(TitleSheetsLookupStop, MissingOrEmptyTable) {
  struct Case {
    const char* table;
    bool empty;  // written empty, not removed
    const char* expected;
  };
  const Case cases[] = {
      {"pat/L1.txt", false, "expected-no-l1"},
      {"pat/L2.txt", true, "expected-empty-l2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TempWorkspace ws;
    LayOut(ws);
    if (c.empty) {
      ws.Write(c.table, "");
    } else {
      std::filesystem::remove(ws.Path(c.table));
    }
    CliResult r = Convert(ws, "B-1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, U(texts::kCompleted) + "\n");
    EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), ExpectedDestination(c.expected)), "");
    EXPECT_EQ(Differences(CodeTables(ws), FixtureTree(std::string(c.expected) + "/pat")), "");
  }
}

}  // namespace
}  // namespace ver4
