// The run report as the sheet of registered patterns reads it: any bytes, as
// the text of a report. Reading never throws; a report that cannot be used
// gives one reason and no registrations; every registration read holds only
// what a run can report (an alternation's second soil, soils 1 and 2).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/registered_report.h"
#include "fuzz_check.h"

namespace {

using ver4::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ver4;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RegisteredReport report = ParseRegisteredReport(text, "report.json");
  if (!report.usable) {
    Check(report.soils.empty());
    Check(report.problems.size() == 1);
    return 0;
  }
  for (const RegisteredSoil& soil : report.soils) {
    for (const SoilPart& part : soil.parts) {
      Check(part.soil == 0 || (part.soil == 1 && soil.alternation));
      Check(part.role == SoilPart::kAdmixture || part.role == SoilPart::kQuality ||
            part.role == SoilPart::kBase);
    }
  }
  return 0;
}
