// Steps 1 and 2, the layer step: the soil layers of N1A.TXT become X1.txt,
// with each soil spelled out in words and given the pattern code of that
// description; then the inclusions of N4.TXT become X4.txt, with the codes of
// the inclusion table of the pattern-data folder.

#include "convert/data/layers.h"

#include <cstdint>
#include <string>
#include <utility>

#include "convert/data/families.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "convert/run_facts.h"
#include "platform/cp932.h"
#include "platform/file_services.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/format.h"
#include "records/record_file.h"
#include "tables/pattern_data.h"
#include "tables/soil_pattern.h"
#include "tables/soil_tables.h"

namespace ver4 {

namespace {

// Grid components of the parts of a soil.
constexpr int kQuality = 1;
constexpr int kBase = 2;
constexpr int kAdmixture = 3;

// The first row whose code equals value, or nullptr. A value of 0 names no
// part; codes are whole numbers, so 12.5 matches nothing while 12.0 matches 12.
const SoilNameRow* FirstRowWithCode(const SoilNameTable& table, double value) {
  if (value == 0) return nullptr;
  for (const SoilNameRow& row : table) {
    if (static_cast<double>(row.code) == value) return &row;
  }
  return nullptr;
}

// Appends to text the admixture, soil-quality and base-soil names of one soil
// (codes in fields first, first + 1, first + 2) and stores their old pattern
// numbers for that soil.
void DescribeOneSoil(const SoilNameTables& names, const FieldBufferType& fields, int first,
                     int soil, std::string& text, OldPatternGrid& grid) {
  struct Part {
    const SoilNameTable& table;
    int component;
  };
  const Part parts[] = {{names.OldMajiriTable, kAdmixture},
                        {names.OldShituTable, kQuality},
                        {names.OldKishituTable, kBase}};
  for (int i = 0; i < 3; ++i) {
    const SoilNameRow* row = FirstRowWithCode(parts[i].table, ValueOfText(fields[first + i]));
    if (row == nullptr) continue;
    text += row->name;
    grid[parts[i].component][soil] = row->pattern;
  }
}

// The parts of the layer's soil that DescribeLayerSoil found in the old
// soil-name tables, for the facts of a registration.
std::vector<SoilPart> LayerSoilParts(const SoilNameTables& names, const FieldBufferType& fields,
                                     bool second) {
  struct Table {
    const SoilNameTable& table;
    SoilPart::Role role;
  };
  const Table tables[] = {{names.OldMajiriTable, SoilPart::kAdmixture},
                          {names.OldShituTable, SoilPart::kQuality},
                          {names.OldKishituTable, SoilPart::kBase}};
  std::vector<SoilPart> parts;
  for (int soil = 0; soil <= (second ? 1 : 0); ++soil) {
    for (int i = 0; i < 3; ++i) {
      const double code = ValueOfText(fields[3 + 3 * soil + i]);
      if (const SoilNameRow* row = FirstRowWithCode(tables[i].table, code)) {
        parts.push_back({soil, tables[i].role, row->code, row->name, row->pattern});
      }
    }
  }
  return parts;
}

// The first row of KonnyuTable whose name is exactly name, or nullptr.
const SoilNameRow* FirstRowWithName(const SoilNameTable& table, const std::string& name) {
  for (const SoilNameRow& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The soil codes of a layer record, fields 3 to 8 as read, joined by ",":
// the value an alteration of its pattern code was read from.
std::string LayerCodes(const FieldBufferType& fields) {
  std::string codes;
  for (int i = 3; i <= 8; ++i) codes += (i > 3 ? "," : "") + Trim(fields[i]);
  return codes;
}

// N4.TXT to X4.txt. A missing or empty N4.TXT ends the layer step.
Status ConvertInclusions(FileServices& files, RecordFiles& records, const SoilNameTables& tables,
                         RunFacts* facts, const std::string& folder) {
  const FamilyDescription& family = FamilyNamed("N4");
  RecordStep step(folder, family.old_files[0], family.new_files[0], family.fields[0]);
  int64_t line = 0;
  return ConvertRecords(files, records, facts, step, [&](OutputFile& out) {
    ++line;
    const double old_code = ValueOfText(records.FieldBuffer[4]);
    auto [name, code] = InclusionOf(tables, records.FieldBuffer[4]);
    // An inclusion whose code names nothing loses it.
    if (old_code != 0 && name.empty()) {
      TellAltered(facts, {family.new_files[0], line, family.old_files[0], line},
                  Trim(records.FieldBuffer[4]), code,
                  tables.OldSoilTablesMissing ? texts::kAlteredNoOldTables
                                              : texts::kAlteredInclusionUnknown);
    }
    // The line head's comma opens an empty field of seven blanks.
    WriteJoined(out, {"       ", code, name});
    return Status::Ok();
  });
}

}  // namespace

Inclusion InclusionOf(const SoilNameTables& tables, std::string_view code_field) {
  Inclusion inclusion;
  if (const SoilNameRow* old_row =
          FirstRowWithCode(tables.OldKonnyuTable, ValueOfText(code_field))) {
    inclusion.name = old_row->name;
  }
  // An empty name is looked up too: a row with an empty name gives its code.
  inclusion.code = "0000";
  if (const SoilNameRow* row = FirstRowWithName(tables.KonnyuTable, inclusion.name)) {
    inclusion.code = ZeroPadded(TrimLeft(NumberText(row->code)), 4);
  }
  return inclusion;
}

LayerSoil DescribeLayerSoil(const SoilNameTables& tables, const FieldBufferType& fields) {
  LayerSoil soil;
  const bool second =
      ValueOfText(fields[6]) != 0 || ValueOfText(fields[7]) != 0 || ValueOfText(fields[8]) != 0;
  soil.alternation = second ? 1 : 0;

  std::string first_text;
  DescribeOneSoil(tables, fields, 3, 0, first_text, soil.grid);
  if (!second) {
    soil.description = std::move(first_text);
    return soil;
  }
  std::string second_text;
  DescribeOneSoil(tables, fields, 6, 1, second_text, soil.grid);
  soil.description =
      first_text + Cp932Text(texts::kAnd) + second_text + Cp932Text(texts::kAlternation);
  return soil;
}

Status ConvertLayers(FileServices& files, RecordFiles& records, PatternData& patterns,
                     PatternSession* session, RunFacts* facts, const std::string& folder) {
  // X1.txt is created before N1A.TXT is opened: the conversion command only
  // starts a run on a folder that holds a non-empty N1A.TXT.
  const FamilyDescription& family = FamilyNamed("N1A");
  RecordStep step(folder, family.old_files[0], family.new_files[0], family.fields[0]);
  step.new_file_first = true;
  int64_t line = 0;
  Status layers = ConvertRecords(files, records, facts, step, [&](OutputFile& out) {
    ++line;
    const ValuePlace place{family.new_files[0], line, family.old_files[0], line};
    // Without the old soil-name tables no soil can be named: the layer is
    // written without a description and a code, and nothing is registered.
    if (patterns.OldSoilTablesMissing) {
      TellAltered(facts, place, LayerCodes(records.FieldBuffer), "", texts::kAlteredNoOldTables);
      WriteJoined(out, {std::string(), std::string()});
      return Status::Ok();
    }
    const LayerSoil soil = DescribeLayerSoil(patterns, records.FieldBuffer);
    // A layer without a description has no soil to draw: it gets an empty
    // pattern code rather than the pattern of the layer before it.
    std::string pattern_code;
    if (!Trim(soil.description).empty()) {
      SoilRegistration registration;
      Status s = ResolveSoilPattern(files, patterns, session, soil.description, pattern_code,
                                    soil.alternation, soil.grid,
                                    facts != nullptr ? &registration : nullptr);
      if (!s) return s;
      if (registration.registered) {
        facts->SoilRegistered(
            {pattern_code, registration.pattern, registration.new_pattern, Trim(soil.description),
             soil.alternation != 0,
             LayerSoilParts(patterns, records.FieldBuffer, soil.alternation != 0)});
      }
    }
    if (pattern_code.empty()) {
      const std::string described = Trim(soil.description);
      TellAltered(facts, place, described.empty() ? LayerCodes(records.FieldBuffer) : described, "",
                  texts::kAlteredNoPatternCode);
    }
    WriteJoined(out, {pattern_code, soil.description});
    return Status::Ok();
  });
  if (!layers) return layers;
  return ConvertInclusions(files, records, patterns, facts, folder);
}

}  // namespace ver4
