// One run of the ver4conv binary on a borehole folder that holds every family
// of old data files, compared file by file with the folder that the run must
// leave: names exactly (letter case included) and bytes. The fixture also
// checks what the run may change outside the destination: the pattern-data
// folder gains the registered soil descriptions and their hatch pattern, the
// old pattern-data folder and the settings stay as they were, and the source
// folder gains only the empty X1.txt of its check.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "convert/data/families.h"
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

const testing::FixtureFolder kFixture("every_family");

class EveryFamilyTest : public ::testing::Test {
 protected:
  void SetUp() override { kFixture.LayOut(ws); }

  CliResult Convert(const std::string& destination, const std::vector<std::string>& flags = {}) {
    return kFixture.Convert(ws, destination, flags);
  }

  // The pattern-data folder; a run takes an advisory lock through a lock file
  // that stays beside the tables, holding the process id of its last holder.
  Tree PatternFolder() {
    Tree tree = ws.Snapshot("pat");
    auto lock = tree.find("PATTERN.LCK");
    if (lock != tree.end()) {
      EXPECT_TRUE(std::regex_match(lock->second, std::regex("[1-9][0-9]* *\n"))) << lock->second;
      EXPECT_EQ(lock->second.size(), 12u);
      tree.erase(lock);
    }
    return tree;
  }

  Workspace ws;
};

TEST_F(EveryFamilyTest, WholeFolderConvertsToTheExpectedFiles) {
  const Tree source_before = ws.Snapshot("old/B-1");
  const Tree pattern_before = PatternFolder();
  const Tree old_pattern_before = ws.Snapshot("oldpat");
  const Tree system_before = ws.Snapshot("sys");
  ASSERT_FALSE(source_before.empty());

  CliResult r = Convert("B-1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, U(texts::kCompleted) + "\n");
  // The values the new columns cannot hold are counted, the first shown.
  EXPECT_EQ(r.err, U(texts::kCreateFolder) + " " + U(texts::kYes) + "\n" +
                       testing::AlteredLine(18, {{"X1.txt", 2, "12.3456789", "3456789"},
                                                 {"X1.txt", 4, "0,0,0,0,0,0", ""},
                                                 {"X12.TXT", 2, "2.579", "   2.57"}}));

  // The destination: every new file, the files that are not data, the empty
  // N5.hd2 left behind; no old data file, working copy or companion.
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), kFixture.Files("expected/B-1")), "");

  // The source folder keeps every byte; its check adds an empty X1.txt.
  Tree source_expected = source_before;
  source_expected["X1.txt"] = "";
  EXPECT_EQ(Differences(ws.Snapshot("old/B-1"), source_expected), "");

  // PatternFolder: the registrations and the new pattern; XKISHITU.TMP gone.
  Tree pattern_expected = pattern_before;
  for (const auto& [name, bytes] : kFixture.Files("expected/pat")) pattern_expected[name] = bytes;
  EXPECT_EQ(Differences(PatternFolder(), pattern_expected), "");

  EXPECT_EQ(Differences(ws.Snapshot("oldpat"), old_pattern_before), "");
  EXPECT_EQ(Differences(ws.Snapshot("sys"), system_before), "");

  // A second run of the same folder finds every description registered by the
  // first (the tables that grew still load at start-up, so the inclusions keep
  // their new codes): the same files, and the pattern folder does not change.
  const Tree pattern_after_first = PatternFolder();
  r = Convert("B-1-again");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1-again"), kFixture.Files("expected/B-1")), "");
  EXPECT_EQ(Differences(PatternFolder(), pattern_after_first), "");
}

// Without Dozozi.ini the old soil-name tables cannot be read: a folder whose
// layers name soils is refused before anything is written, naming the file to
// set and the command that sets it; the shared tables stay byte for byte.
// With --without-old-tables it converts: no layer is described or given a
// code, nothing is registered, and every layer is listed as an alteration;
// the steps that read OldPatternFolder again leave their old files
// unconverted. Start-up leaves an empty Dozozi.ini behind.
TEST_F(EveryFamilyTest, WithoutOldPatternFolder) {
  ws.Remove("sys/Dozozi.ini");
  const Tree source_before = ws.Snapshot("old/B-1");
  const Tree pattern_before = PatternFolder();

  CliResult refused = Convert("B-1");
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find(U(texts::kOldTablesNoSetting)), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(ws.Path("sys") + "/Dozozi.ini"), std::string::npos);
  EXPECT_NE(refused.err.find("setup --pattern-folder DIR --old-pattern-folder DIR"),
            std::string::npos);
  // Start-up made the pattern files the folder lacked; no table changed.
  Tree pattern_expected = pattern_before;
  for (const auto& [name, bytes] : kFixture.Files("expected-no-old-folder/pat")) {
    pattern_expected[name] = bytes;
  }
  EXPECT_FALSE(ws.Exists("new/B-1"));
  EXPECT_EQ(Differences(PatternFolder(), pattern_expected), "");

  const std::string report = ws.Path("report.json");
  CliResult r = Convert("B-1", {"--without-old-tables", "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, U(texts::kCompleted) + "\n");
  // A success, but not a silent one: the files left as they were are named,
  // and the layers without soil names counted.
  EXPECT_EQ(
      r.err.find(U(texts::kCreateFolder) + " " + U(texts::kYes) + "\n" + U(texts::kWarning) +
                 U(texts::kLeftUnconverted) + "N6.txt g40.TXT n7.TXT\n" + U(texts::kWarning) +
                 U(texts::kNoSoilNames) + "\n" + U(texts::kWarning) + U(texts::kAlteredCount)),
      0u)
      << r.err;

  Tree expected = kFixture.Files("expected/B-1");
  expected.erase("X6.txt");
  expected.erase("X7.txt");
  for (const char* name : {"N6.txt", "g40.TXT", "n7.TXT"}) expected[name] = source_before.at(name);
  for (const auto& [name, bytes] : kFixture.Files("expected-no-old-folder/B-1")) {
    expected[name] = bytes;
  }
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), expected), "");

  // Nothing registered in the shared tables.
  EXPECT_EQ(Differences(PatternFolder(), pattern_expected), "");
  EXPECT_TRUE(ws.Exists("sys/Dozozi.ini"));
  EXPECT_EQ(ws.Get("sys/Dozozi.ini"), "");

  // Each of the six layers is an alteration (its soil codes, no code written),
  // and so is each inclusion whose code no table names.
  const std::string json = ws.Get("report.json");
  std::size_t layers = 0;
  for (std::size_t at = json.find(U(texts::kAlteredNoOldTables)); at != std::string::npos;
       at = json.find(U(texts::kAlteredNoOldTables), at + 1)) {
    ++layers;
  }
  EXPECT_EQ(layers, 6u + 4u) << json;  // the six layers and the four inclusions with a code
  EXPECT_NE(json.find("\"before\": \"1,0,2,0,0,0\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"soils_registered\": []"), std::string::npos);
}

// One value written other than the old file held it, as the report lists it.
struct Altered {
  std::string file;
  int64_t line;
  std::string old_file;
  int64_t old_line;
  std::string before, after;
  std::u8string_view why;
  auto operator<=>(const Altered&) const = default;
};

std::vector<Altered> AlterationsOfReport(const std::string& json_text) {
  const nlohmann::json report = nlohmann::json::parse(json_text);
  std::vector<Altered> out;
  for (const nlohmann::json& a : report.at("folders").at(0).at("alterations")) {
    const std::string why = a.at("why");
    std::u8string_view named;
    for (const texts::NamedText& text : texts::kEveryText) {
      if (U(text.utf8) == why) named = text.utf8;
    }
    EXPECT_FALSE(named.empty()) << why;
    out.push_back({a.at("file"), a.at("line"), a.at("old_file"),
                   a.at("old_line").is_null() ? 0 : a.at("old_line").get<int64_t>(), a.at("before"),
                   a.at("after"), named});
  }
  return out;
}

// Each kind of alteration over the one fixture: the run writes the bytes of
// expected/ (WholeFolderConvertsToTheExpectedFiles) and lists each value it
// could not write as read, where, and why; the count is in the totals.
TEST_F(EveryFamilyTest, EachAlteredValueIsReportedWhereAndWhy) {
  const std::string report = ws.Path("report.json");
  CliResult r = Convert("B-1", {"--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Differences(ws.Snapshot("new/B-1"), kFixture.Files("expected/B-1")), "");
  using namespace texts;
  const std::vector<Altered> expected = {
      // The line head: a depth longer than its seven characters.
      {"X1.txt", 2, "N1A.TXT", 2, "12.3456789", "3456789", kAlteredCut},
      // A layer whose description names no soil gets no pattern code.
      {"X1.txt", 4, "N1A.TXT", 4, "0,0,0,0,0,0", "", kAlteredNoPatternCode},
      // A numbered list's depth with a third decimal (the entry's first record).
      {"X12.TXT", 2, "N12.TXT", 4, "2.579", "   2.57", kAlteredDecimals},
      // Counts cut to their last three characters; the computed count too.
      {"X5.txt", 3, "N5.TXT", 3, "1234", "234", kAlteredCut},
      {"X5.txt", 5, "N5.TXT", 5, "1234", "234", kAlteredCut},
      {"X5.txt", 5, "N5.TXT", 5, " 1234", "234", kAlteredCut},
      // Paired codes cut to their last two characters, and to the group of six.
      {"R30.txt", 2, "G30.TXT", 2, "123", "23", kAlteredCut},
      {"R31.txt", 2, "G31.TXT", 2, "2.5", ".5", kAlteredCut},
      {"R31.txt", 2, "G31.TXT", 2, "3.5", ".5", kAlteredCut},
      {"R32.txt", 1, "G32.TXT", 1, "1234567", "56", kAlteredCut},
      // A value of a companion file.
      {"R41.txt", 2, "G41A.txt", 2, "1234", "234", kAlteredCut},
      {"X14.txt", 2, "MITUDO.TXT", 2, "123.456789", ".456789", kAlteredCut},
      // A name of L18b.txt cut to three bytes.
      {"R72.txt", 1, "G72.TXT", 1, "ABCDE", "ABC", kAlteredCut},
      // The flag records merged by depth: the line of X6.txt, the record of N6.txt.
      {"X6.txt", 3, "N6.txt", 2, "1234", "234", kAlteredCut},
      // An interval record whose code has no column loses its code and values.
      {"X7.txt", 5, "N7.txt", 5, "99,v5,w5", "", kAlteredCodeDropped},
      {"L202.txt", 2, "G9033.TXT", 2, "123456789", "3456789", kAlteredCut},
      {"L202.txt", 2, "G9033.TXT", 2, "1234567890", "234567890", kAlteredCut},
      {"L202.txt", 3, "G9033.TXT", 3, "1234567890", "234567890", kAlteredCut},
  };
  EXPECT_EQ(AlterationsOfReport(ws.Get("report.json")), expected);
  const nlohmann::json totals = nlohmann::json::parse(ws.Get("report.json")).at("totals");
  EXPECT_EQ(totals.at("alterations"), expected.size());
}

// With --strict the folder is refused before anything is written, and the
// checks find from the old files alone exactly the values the run alters:
// the refused folder's report lists what the run above reports.
TEST_F(EveryFamilyTest, StrictRefusesAFolderThatWouldAlterValues) {
  const Tree source_before = ws.Snapshot("old/B-1");
  const Tree pattern_before = PatternFolder();
  CliResult refused = Convert("B-1", {"--strict", "--report", ws.Path("strict.json")});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find(U(texts::kStrictRefused) + "18" + U(texts::kStrictRefusedUnit)),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("X5.txt 3" + U(texts::kAlteredLine) + "1234" +
                             U(texts::kAlteredArrow) + "234"),
            std::string::npos);
  EXPECT_FALSE(ws.Exists("new"));
  Tree source_expected = source_before;
  source_expected["X1.txt"] = "";  // the check of step 5 leaves it
  EXPECT_EQ(Differences(ws.Snapshot("old/B-1"), source_expected), "");
  Tree pattern_expected = pattern_before;
  pattern_expected["KOPAT.DAT"] = "";  // start-up's, before the run
  pattern_expected["KOPCNTL.DAT"] = "";
  EXPECT_EQ(Differences(PatternFolder(), pattern_expected), "");

  std::vector<Altered> predicted = AlterationsOfReport(ws.Get("strict.json"));
  CliResult converted = Convert("B-1", {"--report", ws.Path("report.json")});
  ASSERT_EQ(converted.status, 0) << converted.err;
  std::vector<Altered> reported = AlterationsOfReport(ws.Get("report.json"));
  std::sort(predicted.begin(), predicted.end());
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(predicted, reported);

  // A folder that alters nothing converts under --strict as without it.
  ws.Put("old/B-2/N1A.TXT", "1,  1.50,0,0,1,0,0,0\r\n");
  CliResult strict = testing::RunCli({"--system-dir", ws.Path("sys"), "convert", "--yes",
                                      "--strict", "D:\\old\\B-2", "D:\\new\\B-2"},
                                     ws.Path("home"));
  EXPECT_EQ(strict.status, 0) << strict.err;
  EXPECT_EQ(strict.err, U(texts::kCreateFolder) + " " + U(texts::kYes) + "\n");
  EXPECT_TRUE(ws.Exists("new/B-2/X1.txt"));
}

// A code table missing that a step will need is found before the run writes
// anything: status 1 and one message naming the table, no question, the
// destination never made, the pattern-data folder as it was.
TEST_F(EveryFamilyTest, MissingCodeTableRefusesTheRunBeforeItWrites) {
  std::filesystem::remove(ws.Path("pat/L18b.txt"));
  const Tree source_before = ws.Snapshot("old/B-1");
  const Tree pattern_before = PatternFolder();
  CliResult r = Convert("B-1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "D:\\old\\B-1\\: " + U(texts::kMissingTable) + "D:\\pat\\L18b.txt\n");
  Tree source_expected = source_before;
  source_expected["X1.txt"] = "";
  EXPECT_EQ(Differences(ws.Snapshot("old/B-1"), source_expected), "");
  EXPECT_FALSE(ws.Exists("new"));
  // Start-up, before the run, creates the missing KO pattern files empty.
  Tree pattern_expected = pattern_before;
  pattern_expected["KOPAT.DAT"] = "";
  pattern_expected["KOPCNTL.DAT"] = "";
  EXPECT_EQ(Differences(PatternFolder(), pattern_expected), "");
}

// Every code table that a family's data need, as the family descriptions say,
// is found missing before the run writes anything: status 1 and one message
// naming the table, no question, the destination never made, both
// pattern-data folders as they were. The cases come from the descriptions, so
// that a family described later is covered by itself; the counts notice a
// family or a table use that disappears from them.
TEST(EveryFamilyTables, EachTableTheDataNeedIsCheckedBeforeTheRunWrites) {
  struct Case {
    std::string family;
    std::string folder;  // of the workspace: "pat" or "oldpat"
    std::string table;
  };
  std::vector<Case> cases;
  std::set<std::string> seen;
  for (const FamilyDescription& family : AllFamilies()) {
    for (const TableUse& use : family.tables) {
      if (use.need != TableNeed::kAnyRecord && use.need != TableNeed::kRecordWithCode) continue;
      const std::string folder = use.folder == TableFolder::kPattern ? "pat" : "oldpat";
      cases.push_back({family.name, folder, use.name});
      seen.insert(folder + "/" + use.name);
    }
  }
  // 23 families; 15 table uses (L4.txt serves N3.TXT and N13.TXT) in 14 tables.
  EXPECT_EQ(AllFamilies().size(), 23u);
  EXPECT_EQ(cases.size(), 15u);
  EXPECT_EQ(seen.size(), 14u);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.family + ": " + c.folder + "/" + c.table);
    Workspace ws;
    kFixture.LayOut(ws);
    ASSERT_TRUE(ws.Exists(c.folder + "/" + c.table)) << "the fixture lacks the table";
    std::filesystem::remove(ws.Path(c.folder + "/" + c.table));
    const Tree source_before = ws.Snapshot("old/B-1");
    const Tree pattern_before = ws.Snapshot("pat");
    const Tree old_pattern_before = ws.Snapshot("oldpat");

    CliResult r = kFixture.Convert(ws, "B-1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "D:\\old\\B-1\\: " + U(texts::kMissingTable) + "D:\\" + c.folder + "\\" +
                         c.table + "\n");
    Tree source_expected = source_before;
    source_expected["X1.txt"] = "";
    EXPECT_EQ(Differences(ws.Snapshot("old/B-1"), source_expected), "");
    EXPECT_FALSE(ws.Exists("new"));
    // Start-up, before the run, creates the missing KO pattern files empty;
    // the lock file stays beside the tables.
    Tree pattern_after = ws.Snapshot("pat");
    pattern_after.erase("PATTERN.LCK");
    Tree pattern_expected = pattern_before;
    pattern_expected["KOPAT.DAT"] = "";
    pattern_expected["KOPCNTL.DAT"] = "";
    EXPECT_EQ(Differences(pattern_after, pattern_expected), "");
    EXPECT_EQ(Differences(ws.Snapshot("oldpat"), old_pattern_before), "");
  }
}

}  // namespace
}  // namespace ver4
