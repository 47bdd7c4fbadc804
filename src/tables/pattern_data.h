#pragma once
// The pattern-data part of the process state: the two pattern-data folders of
// the settings, the soil-name tables loaded at start-up, KISHITU.TXT and
// XKISHITU.TXT of PatternFolder as a lookup made on its own last read them, and
// the pattern-folder session of the run in progress, over the file services
// they are read and written through.

#include "platform/file_services.h"
#include "settings/settings.h"
#include "tables/pattern_session.h"
#include "tables/soil_tables.h"
#include "tables/text_table.h"

namespace ver4 {

struct PatternData : virtual FileServices, Settings, SoilNameTables {
  PatternData() = default;
  PatternData(const PatternData&) = delete;
  PatternData& operator=(const PatternData&) = delete;

  // KISHITU.TXT and XKISHITU.TXT of PatternFolder as last read by a lookup
  // made outside a session (each such lookup reads them again and reuses the
  // parsed rows only for unchanged bytes).
  TextTableCache TableFiles;
  // The session of the run in progress; inactive between runs.
  PatternSession Session;
};

}  // namespace ver4
