#include "convert/data/sequence.h"

#include <optional>

#include <type_traits>

#include "convert/data/steps.h"
#include "convert/run_facts.h"
#include "platform/cp932.h"
#include "platform/file_services.h"
#include "platform/file_tally.h"
#include "tables/pattern_data.h"

namespace ver4 {

namespace {

// A step called with the parts its signature names.
template <auto Convert>
Status Step(const StepParts& p, const std::string& folder) {
  using F = decltype(Convert);
  if constexpr (std::is_same_v<F, RecordStepFunction>) {
    return Convert(p.files, p.records, p.patterns, p.facts, folder);
  } else if constexpr (std::is_same_v<F, Status (*)(FileServices&, RecordFiles&, RunFacts*,
                                                    const std::string&)>) {
    return Convert(p.files, p.records, p.facts, folder);
  } else if constexpr (std::is_same_v<F, Status (*)(FileServices&, Settings&, RunFacts*,
                                                    const std::string&)>) {
    return Convert(p.files, p.patterns, p.facts, folder);
  } else {
    return Convert(p.files, p.records, p.patterns, p.session, p.facts, folder);
  }
}

// The fixed order of the families. Step 2, the inclusions of N4.TXT, is part
// of the layer step and runs inside step 1: its entry names it and has no
// function of its own. The second column names the description of the step's
// family (families.cpp): its old files, tables and columns.
constexpr SequenceStep kSteps[] = {
    {1, "N1A", "N1A.TXT -> X1.txt, then N4.TXT -> X4.txt", "layers.cpp", &Step<&ConvertLayers>},
    {2, "N4", "N4.TXT -> X4.txt (runs inside step 1)", "layers.cpp", nullptr},
    {3, "N11", "N11.TXT -> X11.txt", "coded_records.cpp", &Step<&ConvertN11>},
    {4, "N3", "N3.TXT + N3_1.txt -> X3.txt", "coded_records.cpp", &Step<&ConvertN3>},
    {5, "N12", "N12.TXT -> X12.TXT", "numbered_lists.cpp", &Step<&ConvertN12>},
    {6, "G101", "G101.TXT -> X120.TXT", "numbered_lists.cpp", &Step<&ConvertG101>},
    {7, "N5", "N5.TXT + N5.hed + N5.hd2 -> X5.txt, X5.hed, X5.hd2", "value_records.cpp",
     &Step<&ConvertN5>},
    {8, "G30", "G30.TXT -> R30.txt", "paired_codes.cpp", &Step<&ConvertG30>},
    {9, "G31", "G31.TXT -> R31.txt", "paired_codes.cpp", &Step<&ConvertG31>},
    {10, "G34", "G34.TXT -> R34.txt", "paired_codes.cpp", &Step<&ConvertG34>},
    {11, "G35", "G35.TXT -> R35.txt", "paired_codes.cpp", &Step<&ConvertG35>},
    {12, "G32", "G32.TXT -> R32.txt", "paired_codes.cpp", &Step<&ConvertG32>},
    {13, "G33", "G33.TXT -> R33.txt", "paired_codes.cpp", &Step<&ConvertG33>},
    {14, "G41", "G41.TXT + G41A.txt + G41B.txt -> R41.txt", "value_records.cpp",
     &Step<&ConvertG41>},
    {15, "MITUDO", "MITUDO.TXT -> X14.txt", "value_records.cpp", &Step<&ConvertMitudo>},
    {16, "G72", "G72.TXT -> R72.txt", "value_records.cpp", &Step<&ConvertG72>},
    {17, "N13", "N13.TXT -> R13.txt", "coded_records.cpp", &Step<&ConvertN13>},
    {18, "N6", "N6.txt + G40.txt -> X6.txt", "flag_records.cpp", &Step<&ConvertToX6>},
    {19, "N7", "N7.txt -> X7.txt", "interval_records.cpp", &Step<&ConvertToX7>},
    {20, "G9053", "G9053.txt + G9054.txt + G9055.txt -> L200.txt", "depth_tables.cpp",
     &Step<&ConvertToL200>},
    {21, "G9051", "G9051.txt + G90511.txt -> L201.txt", "depth_tables.cpp", &Step<&ConvertToL201>},
    {22, "G100", "G100.TXT -> K100.TXT", "copy_only.cpp", &Step<&CopyG100ToK100>},
    {23, "G9033", "G9033.TXT -> L202.txt", "value_records.cpp", &Step<&ConvertG9033>},
};

// The name of a tallied file: as the host has it, where that has a code page
// 932 form, else as the step named it.
std::string TalliedName(const FileTally::File& file) {
  if (!file.host_name.empty()) {
    if (std::optional<std::string> name = Utf8ToCp932(file.host_name)) {
      if (Cp932ToUtf8(*name) == file.host_name) return *name;
    }
  }
  const std::size_t cut = FindLastChar(file.path, '\\');
  return cut == kNoPos ? file.path : file.path.substr(cut + 1);
}

}  // namespace

std::span<const SequenceStep> SequenceSteps() {
  return kSteps;
}

Status TellConvertedFiles(FileServices& services, RunFacts* facts,
                          const std::function<Status()>& step) {
  if (facts == nullptr || !facts->CountsFiles()) return step();
  FileTally tally;
  FileTally* const outer = services.Tally;
  services.Tally = &tally;
  const Status status = step();
  services.Tally = outer;
  if (!status) return status;
  // An old file is one read (or copied whole) and deleted; a new file one
  // written and kept. A working file written and deleted is neither.
  ConvertedFiles files;
  for (const FileTally::File& file : tally.files) {
    if (file.deleted && !file.written && (file.records >= 0 || file.copied_from)) {
      files.old_files.push_back({TalliedName(file), file.records});
    } else if (file.written && !file.deleted) {
      files.new_files.push_back({TalliedName(file), file.lines});
    }
  }
  if (!files.old_files.empty() || !files.new_files.empty()) facts->FilesConverted(files);
  return Status::Ok();
}

Status ConvertDataFiles(const StepParts& parts, const std::string& folder, DataSteps steps) {
  for (const SequenceStep& family : kSteps) {
    if (family.run == nullptr) continue;
    const bool layers = family.run == &Step<&ConvertLayers>;
    if (layers != (steps == DataSteps::kLayers)) continue;
    Status status =
        TellConvertedFiles(parts.files, parts.facts, [&] { return family.run(parts, folder); });
    if (!status) return status;
  }
  return Status::Ok();
}

}  // namespace ver4
