#pragma once
// The registrations of a run report (--report FILE of convert and batch): each
// soil description a run registered in the pattern-data folder, with its code,
// pattern number and the parts it was composed of, for the sheet of registered
// patterns. Reading never throws: a text that is not JSON, not a run report,
// or holds registrations that cannot be read is said in problems.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run_facts.h"

namespace ver4 {

struct RegisteredReport {
  // False when nothing of the text can be used (not JSON, not a run report,
  // a format this program does not read); problems then holds why.
  bool usable = false;
  // The registrations of every folder, in the order of the report (code page
  // 932 texts).
  std::vector<RegisteredSoil> soils;
  // UTF-8 texts, each ending with the name of the report or the place in it:
  // why the report is not usable, or each registration left out.
  std::vector<std::string> problems;
};

// The deepest nesting of arrays and objects read: a run report has seven levels.
inline constexpr std::size_t kMaxReportDepth = 64;

// Reads the registrations from the text of the report called name; a text
// nested deeper than kMaxReportDepth is not usable.
RegisteredReport ParseRegisteredReport(std::string_view text, const std::string& name);

// Reads the report file at path (a host path, as --report takes it); a file
// that cannot be read is a problem.
RegisteredReport ReadRegisteredReport(const std::string& path);

}  // namespace ver4
