#pragma once
// The state that lives for the whole process, owned by main and passed by
// reference. There are no mutable globals: every test builds its own context.
//
// Each layer owns its part: the file services (platform), the record file and
// its buffers (records), the settings and tables (settings, tables), the title
// grid (titles). Context only composes them, so a routine takes the narrowest
// part it needs and a Context converts to any of them; the file services are
// one shared part of all.

#include <cstdint>
#include <string>

#include "convert/run_facts.h"
#include "convert/titles/title_grid.h"
#include "records/record_file.h"
#include "tables/pattern_data.h"

namespace ver4 {

struct Context : RecordFiles, PatternData, TitleSheets {
  // The conversion run: the destination folder of the run, without a final "\",
  // and whether the next mouse movement clears the message line.
  std::string TargetFolder;
  int16_t MessageShown = 0;
  // Where the converters tell the facts of the run in progress (see
  // run_facts.h); none outside a run or when no one asks.
  RunFacts* Facts = nullptr;
};

}  // namespace ver4
