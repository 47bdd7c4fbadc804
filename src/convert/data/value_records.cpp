// Steps 7, 14, 15, 16 and 23: values per depth placed in fixed-width columns.
// N5.TXT (with its side files N5.hed and N5.hd2) to X5.txt, G41.TXT (with its
// companions G41A.txt and G41B.txt) to R41.txt, MITUDO.TXT to X14.txt, G72.TXT
// to R72.txt with names of L18b.txt, G9033.TXT to L202.txt. Their files,
// tables and columns are those of their descriptions (families.cpp).

#include <cmath>
#include <string>
#include <vector>

#include "context.h"
#include "convert/data/described_records.h"
#include "convert/data/families.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "records/format.h"
#include "records/helpers.h"

namespace ver4 {

namespace {

// The count of a blow-count record scaled to 30 cm: 30 / d, times k, in double
// precision and in that order, the fraction dropped toward zero; k itself when
// the interval d is 0.
double ScaledCount(double k, double d) {
  if (d == 0) return k;
  const double quotient = 30.0 / d;
  return std::trunc(quotient * k);
}

// A side file of N5.TXT carried over unchanged when it is present and not empty.
Status CarrySideFile(FileServices& files, const std::string& folder, const char* old_name,
                     const char* new_name) {
  const std::string old_path = InFolder(folder, old_name);
  int64_t length = -1;
  if (Status measured = MeasureFile(files, old_path, length); !measured || length <= 0) {
    return measured;
  }
  if (Status copied = CopyFile(files, old_path, InFolder(folder, new_name)); !copied) return copied;
  return DeleteFile(files, old_path);
}

}  // namespace

std::string CountPer30Cm(std::string_view count, std::string_view interval) {
  return NumberText(ScaledCount(ValueOfText(count), ValueOfText(interval)));
}

Status ConvertN5(FileServices& files, RecordFiles& records, const Settings& settings,
                 RunFacts* facts, const std::string& folder) {
  const FamilyDescription& family = FamilyNamed("N5");
  // The side files are carried over once X5.txt is written, before N5.TXT is
  // deleted; they are looked at only when N5.TXT was there.
  const auto carry_side_files = [&]() -> Status {
    for (std::size_t i = 1; i < family.old_files.size(); ++i) {
      Status carried = CarrySideFile(files, folder, family.old_files[i], family.new_files[i]);
      if (!carried) return carried;
    }
    return Status::Ok();
  };
  // The one computed column: the count per 30 cm.
  const auto scaled_count = [&](const Column&) {
    return CountPer30Cm(records.FieldBuffer[3], records.FieldBuffer[4]);
  };
  return ConvertDescribedRecords(files, records, settings, facts, folder, family, scaled_count,
                                 carry_side_files);
}

Status ConvertG41(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("G41"));
}

Status ConvertMitudo(FileServices& files, RecordFiles& records, const Settings& settings,
                     RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("MITUDO"));
}

// L18b.txt is read once, when the first non-zero code needs it.
Status ConvertG72(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("G72"));
}

Status ConvertG9033(FileServices& files, RecordFiles& records, const Settings& settings,
                    RunFacts* facts, const std::string& folder) {
  return ConvertDescribedRecords(files, records, settings, facts, folder, FamilyNamed("G9033"));
}

}  // namespace ver4
