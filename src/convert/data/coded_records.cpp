// Steps 3, 4 and 17: code-described records. N11.TXT, N3.TXT (with its
// companion N3_1.txt) and N13.TXT carry numeric codes per depth; their new
// files X11.txt, X3.txt and R13.txt spell them out with the names of the code
// tables l10.txt and L4.txt of the pattern-data folder. Their files, tables
// and columns are those of their descriptions (families.cpp).

#include <string>

#include "convert/data/described_records.h"
#include "convert/data/families.h"
#include "convert/data/steps.h"

namespace ver4 {

Status ConvertN11(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("N11"));
}

Status ConvertN3(FileServices& files, RecordFiles& records, const Settings& settings,
                 RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("N3"));
}

Status ConvertN13(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("N13"));
}

}  // namespace ver4
