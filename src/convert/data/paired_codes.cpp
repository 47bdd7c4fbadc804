// Steps 8 to 13: G30.TXT ... G35.TXT, two codes of one code table per depth, to
// R30.txt ... R35.txt with each code followed by its name. Each code is made
// six characters long; it is written without its trailing blanks in its last
// two characters (123 gives 23), and named by the last row of its whole number.
// The table of each family is that of its description (families.cpp).

#include <string>

#include "convert/data/described_records.h"
#include "convert/data/families.h"
#include "convert/data/steps.h"

namespace ver4 {

Status ConvertG30(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("G30"));
}
Status ConvertG31(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("G31"));
}
Status ConvertG34(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("G34"));
}
Status ConvertG35(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("G35"));
}
Status ConvertG32(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("G32"));
}
Status ConvertG33(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("G33"));
}

}  // namespace ver4
