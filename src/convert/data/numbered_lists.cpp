// Steps 5 and 6, numbered text lists: N12.TXT and G101.TXT hold free texts
// keyed by depth, a long text running on over records whose depth is blank.
// Each becomes a list of whole entries, numbered from 1, in X12.TXT and
// X120.TXT.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "convert/data/families.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "records/format.h"
#include "records/helpers.h"

namespace ver4 {

namespace {

struct Entry {
  int32_t number = 0;
  float depth = 0;
  std::string text;
  int64_t record = 0;      // the record of the old list that begins it, from 1
  std::string depth_text;  // its depth as read
};

// The entry number and the depth of an entry, told to facts where their
// columns cannot hold them.
void TellEntryAlterations(RunFacts* facts, const FamilyDescription& family, const Entry& entry) {
  if (facts == nullptr) return;
  const ValuePlace place{family.new_files[0], entry.number, family.old_files[0], entry.record};
  (void)FitTelling(facts, family.columns[0], TrimLeft(NumberText(entry.number)), place);
  (void)FitTelling(facts, family.columns[1], entry.depth_text, place);
}

// The entry number right-aligned in 3 characters, the depth with two decimals
// in 7, and the text between double quotes.
void WriteEntry(OutputFile& out, const Entry& entry) {
  out.Write(RightAligned(NumberText(entry.number), 3));
  out.Write(",");
  out.Write(RightAligned(FormatFixed2(7, entry.depth), 7));
  out.Write(",\"");
  out.Write(entry.text);
  out.Write("\"");
  out.WriteLineEnd();
}

// Steps 5 and 6: the old list becomes the new one through the working file,
// which is then deleted with the old list.
Status ConvertListStep(FileServices& files, RecordFiles& records, RunFacts* facts,
                       const std::string& folder, const FamilyDescription& family) {
  const std::string_view base_name = family.name;
  const std::string old_path = InFolder(folder, family.old_files[0]);
  bool present = false;
  if (Status s = OldFilePresent(files, records, old_path, present); !s || !present) return s;

  if (Status s = ConvertNumberedList(files, facts, folder, base_name); !s) return s;
  const std::string work_path = InFolder(folder, std::string(base_name) + ".tmp");
  if (Status s = CopyFile(files, work_path, InFolder(folder, family.new_files[0])); !s) return s;
  if (Status s = DeleteFile(files, work_path); !s) return s;
  return DeleteFile(files, old_path);
}

}  // namespace

Status ConvertNumberedList(FileServices& files, RunFacts* facts, const std::string& folder,
                           std::string_view base_name) {
  const std::string list_path = InFolder(folder, std::string(base_name) + ".txt");
  int64_t length = -1;
  if (Status measured = MeasureFile(files, list_path, length); !measured || length < 1) {
    return measured;
  }

  // Records of three fields: not used, depth, text. Fields that the end of the
  // list cuts off are empty.
  std::vector<Record> records;
  if (Status s = ReadWholeRecords(files, list_path, FamilyNamed(base_name).fields[0], records); !s)
    return s;
  OutputFile out;
  if (Status s = out.Create(files, InFolder(folder, std::string(base_name) + ".tmp")); !s) return s;

  // The first record always begins an entry, even one of a list that holds no
  // data; a blank depth there counts as 0.
  if (records.empty()) records.emplace_back(3);
  const FamilyDescription& family = FamilyNamed(base_name);
  Entry pending{1, SingleOfText(records[0][1]), records[0][2], 1, records[0][1]};
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::string& depth = records[r][1];
    const std::string& text = records[r][2];
    if (Trim(depth).empty()) {
      pending.text += text;  // the text of the entry runs on
      continue;
    }
    TellEntryAlterations(facts, family, pending);
    WriteEntry(out, pending);
    pending =
        Entry{pending.number + 1, SingleOfText(depth), text, static_cast<int64_t>(r + 1), depth};
  }
  TellEntryAlterations(facts, family, pending);
  WriteEntry(out, pending);
  return out.Close();
}

Status ConvertN12(FileServices& files, RecordFiles& records, RunFacts* facts,
                  const std::string& folder) {
  return ConvertListStep(files, records, facts, folder, FamilyNamed("N12"));
}

Status ConvertG101(FileServices& files, RecordFiles& records, RunFacts* facts,
                   const std::string& folder) {
  return ConvertListStep(files, records, facts, folder, FamilyNamed("G101"));
}

}  // namespace ver4
