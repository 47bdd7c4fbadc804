// One run of the ver4conv binary on a borehole folder that holds all seven old
// title files, each field with a value of its own: the destination must hold
// titl01.txt, titl02.txt and titl03.txt exactly to the byte and none of the
// old title files, and the code tables L1.txt, L2.txt and L3.txt of the
// pattern-data folder must have grown by exactly the names the title sheets
// lacked. A second run of the same folder finds those names and changes
// nothing more.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <map>
#include <string>

#include "e2e/fixture_tree.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "support/test_text.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::CliResult;
using testing::Differences;
using testing::Tree;
using testing::U;
using testing::Workspace;

const testing::FixtureFolder kFixture("title_sheets");

// Lays the input workspace out in ws: sys/, pat/, an empty oldpat/ and old/B-1.
void LayOut(const Workspace& ws) {
  kFixture.LayOut(ws);
  ws.MakeFolder("oldpat");
}

// The code tables L1.txt, L2.txt and L3.txt of the pattern-data folder that exist.
Tree CodeTables(const Workspace& ws) {
  Tree tables;
  for (const char* name : {"L1.txt", "L2.txt", "L3.txt"}) {
    const std::string rel = std::string("pat/") + name;
    if (ws.Exists(rel)) tables[name] = ws.Get(rel);
  }
  return tables;
}

// expected/B-1 with the files of variant/B-1 in place of its own.
Tree ExpectedDestination(const std::string& variant) {
  Tree expected = kFixture.Files("expected/B-1");
  for (const auto& [name, bytes] : kFixture.Files(variant + "/B-1")) expected[name] = bytes;
  return expected;
}

class TitleSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override { LayOut(ws); }
  Workspace ws;
};

TEST_F(TitleSheetsTest, OldTitleFilesBecomeTheThreeSheets) {
  const Tree source_before = ws.Snapshot("old/B-1");
  ASSERT_TRUE(source_before.contains("titl21.txt"));

  CliResult r = kFixture.Convert(ws, "B-1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, U(texts::kCompleted) + "\n");

  // Only the converted files remain: the old title files are deleted from the
  // destination once read, and the source keeps every byte.
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), kFixture.Files("expected/B-1")), "");
  Tree source_expected = source_before;
  source_expected["X1.txt"] = "";
  EXPECT_EQ(Differences(ws.Snapshot("old/B-1"), source_expected), "");
  EXPECT_EQ(Differences(CodeTables(ws), kFixture.Files("expected/pat")), "");

  // The names added by the first run are found by the second: the same
  // sheets, and the code tables do not grow again.
  r = kFixture.Convert(ws, "B-1-again");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1-again"), kFixture.Files("expected/B-1")), "");
  EXPECT_EQ(Differences(CodeTables(ws), kFixture.Files("expected/pat")), "");
}

// Other code tables: an L1.txt code not there (eight blanks, no code), an L2.txt
// code written 02 (found, and its code text kept as read), an L3.txt name cut
// to 4 bytes that the table lacks while its largest code is already 99 (the
// fallback, nothing added). No table changes.
TEST_F(TitleSheetsTest, OtherLookups) {
  for (const auto& [name, bytes] : kFixture.Files("tables-other")) ws.Put("pat/" + name, bytes);
  CliResult r = kFixture.Convert(ws, "B-1", {"--report", ws.Path("report.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), ExpectedDestination("expected-other-tables")), "");
  EXPECT_EQ(Differences(CodeTables(ws), kFixture.Files("expected-other-tables/pat")), "");
  // The name not added is an alteration: line 21 of titl02.txt, the code of
  // L3.txt, holds the fallback instead.
  const nlohmann::json report = nlohmann::json::parse(ws.Get("report.json"));
  std::vector<std::string> not_added;
  for (const nlohmann::json& a : report.at("folders").at(0).at("alterations")) {
    if (a.at("why") != U(texts::kAlteredNameNotAdded)) continue;
    not_added.push_back(a.at("file").get<std::string>() + " " +
                        std::to_string(a.at("line").get<int>()) + " [" +
                        a.at("after").get<std::string>() + "]");
  }
  EXPECT_EQ(not_added, std::vector<std::string>{"titl02.txt 21 [ ]"});
}

// Old title files and code tables are found whatever the letter case of their
// names; a table that grows keeps its own name.
TEST_F(TitleSheetsTest, NamesInAnyLetterCase) {
  ws.Rename("old/B-1/titl2.txt", "old/B-1/TITL2.TXT");
  ws.Rename("old/B-1/g102.txt", "old/B-1/G102.TXT");
  ws.Rename("pat/L1.txt", "pat/l1.TXT");
  CliResult r = kFixture.Convert(ws, "B-1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), kFixture.Files("expected/B-1")), "");
  EXPECT_FALSE(ws.Exists("pat/L1.txt"));
  EXPECT_EQ(ws.Get("pat/l1.TXT"), kFixture.Files("expected/pat").at("L1.txt"));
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
    Workspace ws;
    LayOut(ws);
    if (c.empty) {
      ws.Put(c.table, "");
    } else {
      ws.Remove(c.table);
    }
    CliResult r = kFixture.Convert(ws, "B-1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, U(texts::kCompleted) + "\n");
    EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), ExpectedDestination(c.expected)), "");
    EXPECT_EQ(Differences(CodeTables(ws), kFixture.Files(std::string(c.expected) + "/pat")), "");
  }
}

}  // namespace
}  // namespace ver4
