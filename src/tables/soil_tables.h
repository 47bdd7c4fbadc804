#pragma once
// The soil-name tables of the two pattern-data folders, held in memory from
// start-up on: base soils, soil qualities, admixtures and inclusions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace ver4 {

struct FileServices;

// One row of an old soil-name table (code, name, old pattern number) or of an
// inclusion table (code, name; pattern 0). Rows stay in file order.
struct SoilNameRow {
  int16_t code = 0;
  std::string name;
  int16_t pattern = 0;
};

using SoilNameTable = std::vector<SoilNameRow>;

// The soil-name tables: the old tables of OldPatternFolder that the layer step
// builds descriptions from, and the inclusion table of PatternFolder.
struct SoilNameTables {
  SoilNameTable OldKishituTable;
  SoilNameTable OldShituTable;
  SoilNameTable OldMajiriTable;
  SoilNameTable OldKonnyuTable;
  SoilNameTable KonnyuTable;
  // The old tables are not there to be read: no old pattern-data folder is
  // set, or LoadOldSoilTables did not find all four. Without them no layer
  // can be described, and none is registered.
  bool OldSoilTablesMissing = false;
};

// A field read directly as a whole number: blank (or empty) reads 0; a number,
// also a fraction or an exponent form, is rounded half to even and must lie in
// lo..hi. False for anything else (the load fails).
bool ReadWholeNumberField(std::string_view field, int64_t lo, int64_t hi, int64_t& out);

// Each load below reads its files in order; a missing file, a field that
// cannot be read as its type, or an incomplete last record ends the call
// there: that table and the later ones of the call stay empty. What follows the
// last record (blanks, line ends, perhaps one end-of-file byte) is no record.
// Tables have no row limit. A file that is there but cannot be read (or a path
// that cannot be examined) fails the call, naming the file with the system's
// reason; every table of the call is then empty.
//
// Loads KISHITU.TXT of folder (checking every field, keeping nothing), then
// KonnyuTable from KONNYU.TXT.
Status LoadSoilTables(FileServices& files, SoilNameTables& tables, const std::string& folder);
// Loads OldKishituTable, OldShituTable, OldMajiriTable and OldKonnyuTable from
// KISHITU.TXT, SHITU.TXT, MAJIRI.TXT and KONNYU.TXT of folder;
// OldSoilTablesMissing tells whether one of them was not there.
Status LoadOldSoilTables(FileServices& files, SoilNameTables& tables, const std::string& folder);

}  // namespace ver4
