// Step 19: the interval records of N7.txt become X7.txt, each code of L8.txt
// that occurs in the file shown in a code column of its own.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "context.h"
#include "convert/data/code_table.h"
#include "convert/data/families.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/format.h"
#include "settings/settings.h"

namespace ver4 {

namespace {

constexpr std::size_t kCodeColumns = 10;  // a limit of the X7.txt layout

struct CodeColumn {
  double code = 0;
  std::string name;
};

// The interval length in hundredths: (bottom - top) x 100 in single precision,
// its fraction dropped. Top 1.00 and bottom 1.30 give 29, since the single
// precision 1.30 lies just below 1.3.
std::string IntervalText(float top, float bottom) {
  const float length = bottom - top;
  const float hundredths = length * 100.0f;
  return NumberText(std::trunc(hundredths));
}

}  // namespace

Status ConvertToX7(FileServices& files, Settings& settings, RunFacts* facts,
                   const std::string& folder) {
  const FamilyDescription& family = FamilyNamed("N7");
  std::vector<WholeOldFile> old = {{InFolder(folder, family.old_files[0])}};
  bool any_content = false;
  if (Status measured = MeasureOldFiles(files, old, any_content); !measured || !any_content) {
    return measured;
  }

  if (Status read = ReadOldPatternFolderSetting(files, settings.OldPatternFolder); !read)
    return read;
  if (settings.OldPatternFolder.empty()) return Status::Ok();

  std::vector<Record> records;
  if (Status read = ReadWholeRecords(files, old[0].path, family.fields[0], records); !read)
    return read;

  // L8.txt: the name of each code, the first row of a code counting.
  const TableUse& table = family.tables[0];
  CodeTable code_names(settings.OldPatternFolder + table.name, table.row_fields, table.name_field);
  if (!records.empty()) {
    if (Status loaded = code_names.Load(files); !loaded) return loaded;
  }

  // The code columns: the first ten codes of L8.txt found in the file, in
  // ascending code. A code that L8.txt lacks gets no column.
  std::vector<CodeColumn> columns;
  for (const Record& fields : records) {
    if (columns.size() == kCodeColumns) break;
    const double code = ValueOfText(fields[2]);
    if (!code_names.Holds(code)) continue;
    const bool listed = std::any_of(columns.begin(), columns.end(),
                                    [code](const CodeColumn& c) { return c.code == code; });
    if (!listed) columns.push_back({code, code_names.FirstMatchName(code)});
  }
  std::sort(columns.begin(), columns.end(),
            [](const CodeColumn& x, const CodeColumn& y) { return x.code < y.code; });

  OutputFile out;
  Status created = out.Create(files, InFolder(folder, family.new_files[0]));
  if (!created) return created;
  int32_t line_number = 0;
  std::vector<std::string> line(68);
  for (const Record& f : records) {
    for (std::string& field : line) field.clear();
    ++line_number;
    const ValuePlace place{family.new_files[0], line_number, family.old_files[0], line_number};
    const float top = SingleOfText(f[3]);
    const float bottom = SingleOfText(f[4]);
    line[0] = RightAligned(NumberText(line_number), 3);
    (void)FitTelling(facts, family.columns[0], TrimLeft(NumberText(line_number)), place);
    line[1] = f[1];
    line[2] = FitValue(family.columns[2], "");
    line[4] = FitTelling(facts, family.columns[4], f[3], place);
    line[5] = FitTelling(facts, family.columns[5], f[4], place);
    bool placed = false;
    line[6] = FitValue(family.columns[6], "");
    line[7] = bottom == 0 ? std::string("   ") : IntervalText(top, bottom);
    const double code = ValueOfText(f[2]);
    for (std::size_t c = 1; c <= columns.size(); ++c) {
      if (columns[c - 1].code != code) continue;
      // Fields 7 + 2c and 8 + 2c, 27 + 2c and 28 + 2c, 47 + 2c and 48 + 2c.
      const std::string code_text = RightAligned(NumberText(columns[c - 1].code), 2);
      line[6 + 2 * c] = code_text;
      line[7 + 2 * c] = code_text;
      line[26 + 2 * c] = columns[c - 1].name;
      line[27 + 2 * c] = columns[c - 1].name;
      line[46 + 2 * c] = f[5];
      line[47 + 2 * c] = f[6];
      placed = true;
      break;
    }
    // A record whose code has no column loses its code and its two values.
    if (!placed && (HoldsCode(f[2]) || !Trim(f[5]).empty() || !Trim(f[6]).empty())) {
      TellAltered(facts, place, Trim(f[2]) + "," + Trim(f[5]) + "," + Trim(f[6]), "",
                  texts::kAlteredCodeDropped);
    }
    WriteJoined(out, line);
    out.WriteLineEnd();
  }
  if (Status closed = out.Close(); !closed) return closed;
  return DeleteOldFiles(files, old, true);
}

}  // namespace ver4
