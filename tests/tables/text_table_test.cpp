// A six-field table updated with new bytes gives the rows, and the first row of
// each name, that splitting the new bytes afresh gives.
#include "tables/text_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tables/soil_pattern.h"

namespace ver4 {
namespace {

// Rows and names of table against those of bytes split afresh.
::testing::AssertionResult SameAsFresh(const TextTable& table, const std::string& bytes) {
  TextTable fresh;
  fresh.Parse(table.path, true, bytes);
  if (table.bytes != bytes) return ::testing::AssertionFailure() << "bytes";
  if (table.rows != fresh.rows) {
    return ::testing::AssertionFailure()
           << table.rows.size() << " rows, fresh " << fresh.rows.size();
  }
  if (table.first_row_of_name != fresh.first_row_of_name) {
    return ::testing::AssertionFailure() << "first rows of the names";
  }
  return ::testing::AssertionSuccess();
}

TEST(TextTableTest, UpdatedAsSplitAfresh) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::string line = "1001,NEW,    ,    ,    ,1001";
  const std::vector<Case> cases = {
      {"appended", "0001,A,,,,0012\r\n", "0001,A,,,,0012\r\n" + line + "\r\n"},
      {"after a last line without its end", "0001,A,,,,0012", "0001,A,,,,0012\r\n" + line},
      // An incomplete last record takes its missing fields from the new line.
      {"after an incomplete record", "0001,A\r\n", "0001,A\r\n" + line + "\r\n"},
      {"after a record ended by a comma", "0001,A,,,,0012,\r\n", "0001,A,,,,0012,\r\n" + line},
      {"after blank lines and an end mark", "0001,A,,,,1\r\n\r\n \r\n\x1A",
       "0001,A,,,,1\r\n\r\n \r\n\x1A" + line},
      {"into a value in quotes never closed", "0001,\"A,,,,1\r\n", "0001,\"A,,,,1\r\n" + line},
      {"inserted in the middle", "1000,X,,,,1\r\n4000,Y,,,,2\r\n",
       "1000,X,,,,1\r\n" + line + "\r\n4000,Y,,,,2\r\n"},
      {"a name met again", "0001,A,,,,1\r\n0002,B,,,,2\r\n",
       "0001,A,,,,1\r\n0002,B,,,,2\r\n0003,A"},
      {"shorter, data ending in a kept row", "0001,A,,,,1\r\n0002,B,,,,   \r\n0003,C,,,,3",
       "0001,A,,,,1\r\n0002,B,,,,   \r\n"},
      {"emptied", "0001,A,,,,1\r\n", ""},
      {"from nothing", "", line},
  };
  for (const Case& c : cases) {
    TextTable table;
    table.Parse("C:\\PAT\\KISHITU.TXT", true, c.before);
    table.Update(c.after);
    EXPECT_TRUE(SameAsFresh(table, c.after)) << c.what;
  }
}

// Random tables of the bytes that matter to the record syntax, each changed
// many times: appended to as a registration does, edited anywhere, cut short.
TEST(TextTableTest, UpdatedAsSplitAfreshAfterRandomChanges) {
  std::mt19937 random(20240611);
  const std::string alphabet = "ab1,,,\"\"  \t\r\r\n\n\x1A";
  auto some = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int table_no = 0; table_no < 2000; ++table_no) {
    std::string bytes = some(random() % 60);
    TextTable table;
    table.Parse("T", true, bytes);
    for (int change = 0; change < 20; ++change) {
      const std::size_t at = bytes.empty() ? 0 : random() % (bytes.size() + 1);
      switch (random() % 4) {
        case 0:
          bytes = WithLineAppended(bytes, "c" + std::to_string(change) + ",n" + some(4) + ",,,,9");
          break;
        case 1:
          bytes.insert(at, some(1 + random() % 8));
          break;
        case 2:
          bytes.erase(at, random() % 6);
          break;
        default:
          bytes.resize(at);
          break;
      }
      table.Update(bytes);
      ASSERT_TRUE(SameAsFresh(table, bytes)) << table_no << "/" << change;
    }
  }
}

// The same tables changed in place: bytes replaced anywhere by others, lines
// appended where an append puts them.
TEST(TextTableTest, SplicedAsSplitAfreshAfterRandomChanges) {
  std::mt19937 random(20270101);
  const std::string alphabet = "ab1,,,\"\"  \t\r\r\n\n\x1A";
  auto some = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int table_no = 0; table_no < 2000; ++table_no) {
    std::string bytes = some(random() % 60);
    TextTable table;
    table.Parse("T", true, bytes);
    for (int change = 0; change < 20; ++change) {
      if (random() % 3 == 0) {
        const std::string line = "c" + std::to_string(change) + ",n" + some(4) + ",,,,9";
        const AppendPlace place = PlaceOfAppendedLine(bytes);
        const std::string added = (place.line_end_first ? "\r\n" : "") + line + "\r\n";
        table.Splice(place.keep, bytes.size() - place.keep, added);
        bytes = WithLineAppended(bytes, line);
      } else {
        const std::size_t at = bytes.empty() ? 0 : random() % (bytes.size() + 1);
        const std::size_t erase = std::min<std::size_t>(random() % 6, bytes.size() - at);
        const std::string insert = some(random() % 8);
        table.Splice(at, erase, insert);
        bytes.replace(at, erase, insert);
      }
      ASSERT_TRUE(SameAsFresh(table, bytes)) << table_no << "/" << change;
    }
  }
}

}  // namespace
}  // namespace ver4
