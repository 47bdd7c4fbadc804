// The new title sheets titl01.txt, titl02.txt and titl03.txt, written from
// TitleGrid, with the names of three items turned back into codes of L1.txt,
// L3.txt and L2.txt.

#include <string>
#include <string_view>
#include <vector>

#include "convert/data/step_frame.h"
#include "convert/run_facts.h"
#include "convert/titles/title_grid.h"
#include "convert/titles/titles.h"
#include "platform/cp932.h"
#include "platform/file_services.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/field_stream.h"
#include "records/format.h"
#include "settings/settings.h"
#include "tables/pattern_session.h"
#include "tables/soil_pattern.h"

namespace ver4 {
namespace {

// Creates the sheet in folder (replacing one of that name) with one line per
// text, each followed by CR LF.
Status WriteSheet(FileServices& files, const std::string& folder, std::string_view name,
                  const std::vector<std::string>& lines) {
  OutputFile out;
  if (Status created = out.Create(files, folder + "\\" + std::string(name)); !created) {
    return created;
  }
  for (const std::string& line : lines) {
    out.Write(line);
    out.WriteLineEnd();
  }
  return out.Close();
}

// What a code table says of a name: whether the table exists, the record of
// the name (its code as read) and the largest code seen.
struct TableScan {
  bool missing = false;
  bool matched = false;
  std::string code;
  double largest = -999;  // below every code
};

// Looks for the record of wanted (a name without blanks at its ends) in the
// table, comparing the table's names trimmed or as read.
TableScan ScanTable(const CodeTableFile& table, bool trim_table_names, const std::string& wanted) {
  TableScan scan;
  scan.missing = table.missing;
  if (table.missing) return scan;
  FieldStream fields(table.bytes);
  std::string code, entry;
  while (!fields.AtEnd()) {
    fields.Next(code);
    fields.Next(entry);
    const double value = ValueOfText(code);
    if (value > scan.largest) scan.largest = value;
    if (wanted == (trim_table_names ? Trim(entry) : entry)) {
      scan.matched = true;
      scan.code = code;
      break;
    }
  }
  return scan;
}

// A name that the table lacks is added while its largest code is below 99.
bool TakesNewCode(const TableScan& scan, const std::string& wanted) {
  return !scan.missing && !scan.matched && scan.largest < 99 && !wanted.empty();
}

// The name as a value of a new record: as it is, or in double quotes when it
// holds a comma or a line end (unquoted, those would split the record and
// shift every record after it). False when it cannot be held at all (a double
// quote as well, which a quoted value cannot hold).
bool RecordValueOfName(const std::string& name, std::string& value) {
  if (name.find_first_of(",\r\n") == std::string::npos) {
    value = name;
    return true;
  }
  if (name.find('"') != std::string::npos) return false;
  value = '"' + name + '"';
  return true;
}

// The code of a name in a code table of PatternFolder (records of a code and a
// name), adding the name under the next code when the table lacks it. Sets
// line to the code as the table writes it, or to fallback when there is none.
// A table that is missing gives the fallback and is not created. An addition
// is made in the pattern-folder session, on the table as the session holds it,
// so that conversions running at the same time never give a code twice.
// The additions are told to facts, when given.
struct CodeTables {
  FileServices& files;
  const Settings& settings;
  PatternSession* session;
  RunFacts* facts;
};
Status CodeOfName(const CodeTables& tables, std::string_view table, bool trim_table_names,
                  const std::string& name, std::string_view fallback, std::string& line) {
  const bool in_session = tables.session != nullptr && tables.session->Active();
  line = std::string(fallback);
  const std::string wanted = Trim(name);
  TableScan scan;
  if (!in_session) {
    // Outside a session a name that the table holds, or one that it will not
    // take, needs no lock.
    CodeTableFile file;
    if (Status s = ReadCodeTableFile(tables.files,
                                     tables.settings.PatternFolder + std::string(table), file);
        !s) {
      return s;
    }
    scan = ScanTable(file, trim_table_names, wanted);
  }
  if (in_session || TakesNewCode(scan, wanted)) {
    Status s = InPatternSession(
        tables.files, tables.settings, tables.session, [&](PatternSession& session) {
          const CodeTableFile* file = nullptr;
          if (Status read = session.CodeTable(tables.files, table, file); !read) return read;
          scan = ScanTable(*file, trim_table_names, wanted);
          std::string value;
          if (TakesNewCode(scan, wanted) && RecordValueOfName(wanted, value)) {
            // The first name of a table without codes gets 1.
            scan.code = TrimLeft(NumberText(scan.largest > -999 ? scan.largest + 1 : 1.0));
            // The record goes on a line of its own, right after the last record.
            session.ChangeCodeTable(table, WithLineAppended(file->bytes, scan.code + "," + value));
            if (tables.facts != nullptr)
              tables.facts->NameAdded({std::string(table), scan.code, wanted});
          }
          return Status::Ok();
        });
    if (!s) return s;
  }
  if (!scan.code.empty()) line = scan.code;
  return Status::Ok();
}

}  // namespace

Status WriteTitleSheets(FileServices& files, const Settings& settings, PatternSession* session,
                        RunFacts* facts, const std::string& folder, const TitleSheets& titles) {
  const TitleGridType& g = titles.TitleGrid;
  const CodeTables tables{files, settings, session, facts};

  std::vector<std::string> sheet1 = {g(0, 0), g(0, 2), g(0, 1)};
  for (int part = 0; part <= 5; ++part) sheet1.push_back(g(part, 4));
  sheet1.push_back(g(0, 3));
  for (int part = 0; part <= 2; ++part) sheet1.push_back(g(part, 19));  // latitude
  for (int part = 0; part <= 2; ++part) sheet1.push_back(g(part, 20));  // longitude
  for (int item : {5, 6, 7, 8, 9, 10, 11}) sheet1.push_back(g(0, item));
  if (Status s = WriteSheet(files, folder, "titl01.txt", sheet1); !s) return s;

  // A cell that still holds a code (its lookup never ran) names nothing: it
  // gets the fallback, and its code is never added to a table as a name.
  std::string l1_code = "  ", l3_code = " ", l2_code = " ";
  // A name that gets no code (its table is missing, holds code 99 already, or
  // cannot hold the name) is written without one: line of titl02.txt.
  const auto tell_not_added = [facts](const std::string& name, const std::string& code,
                                      std::string_view fallback, int64_t line) {
    if (code != fallback || Trim(name).empty()) return;
    TellAltered(facts, {"titl02.txt", line, "", 0}, Trim(name), code, texts::kAlteredNameNotAdded);
  };
  if (!g.code_not_looked_up[13]) {
    if (Status s = CodeOfName(tables, "L1.txt", true, g(0, 13), "  ", l1_code); !s) return s;
    tell_not_added(g(0, 13), l1_code, "  ", 17);
  }
  if (!g.code_not_looked_up[14]) {
    if (Status s = CodeOfName(tables, "L3.txt", false, g(0, 14), " ", l3_code); !s) return s;
    tell_not_added(g(0, 14), l3_code, " ", 21);
  }
  if (!g.code_not_looked_up[18]) {
    if (Status s = CodeOfName(tables, "L2.txt", false, g(0, 18), " ", l2_code); !s) return s;
    tell_not_added(g(0, 18), l2_code, " ", 31);
  }

  const std::string mesh =
      MeshCode(SingleOfText(g(0, 19)), SingleOfText(g(1, 19)), SingleOfText(g(2, 19)),
               SingleOfText(g(0, 20)), SingleOfText(g(1, 20)), SingleOfText(g(2, 20)));

  std::vector<std::string> sheet2 = {g(0, 12)};
  for (int part = 0; part <= 5; ++part) sheet2.push_back(g(part, 29));
  sheet2.push_back(g(0, 28));
  sheet2.insert(sheet2.end(), 6, std::string());  // lines 9 to 14
  sheet2.insert(sheet2.end(), {g(0, 21), g(0, 22), l1_code, g(0, 13), g(1, 13), g(0, 23), l3_code,
                               g(0, 14), g(1, 14), g(0, 30)});
  for (int item = 24; item <= 26; ++item) sheet2.push_back(g(0, item));
  for (int item = 15; item <= 17; ++item) sheet2.push_back(g(0, item));
  sheet2.insert(sheet2.end(), {l2_code, g(0, 18), g(0, 27)});
  for (int item = 74; item <= 79; ++item) sheet2.push_back(g(0, item));
  sheet2.push_back(mesh + "   ");
  sheet2.push_back(std::string());
  if (Status s = WriteSheet(files, folder, "titl02.txt", sheet2); !s) return s;

  std::vector<std::string> sheet3;
  for (int part = 0; part <= 5; ++part) sheet3.push_back(g(part, 68));
  for (int item = 94; item <= 106; ++item) sheet3.push_back(g(0, item));
  for (int item : {73, 70, 71, 107, 108, 72, 109, 69}) sheet3.push_back(g(0, item));
  for (int item = 80; item <= 92; ++item) sheet3.push_back(g(0, item));
  return WriteSheet(files, folder, "titl03.txt", sheet3);
}

}  // namespace ver4
