#pragma once
// The pattern-data part of the process state: the two pattern-data folders of
// the settings, the soil-name tables loaded at start-up, and KISHITU.TXT and
// XKISHITU.TXT of PatternFolder as last read, over the file services they are
// read and written through.

#include "platform/file_services.h"
#include "settings/settings.h"
#include "tables/soil_tables.h"
#include "tables/text_table.h"

namespace ver4 {

struct PatternData : virtual FileServices, Settings, SoilNameTables {
  PatternData() = default;
  PatternData(const PatternData&) = delete;
  PatternData& operator=(const PatternData&) = delete;

  // KISHITU.TXT and XKISHITU.TXT of PatternFolder as last read (each lookup
  // reads them again and reuses the parsed rows only for unchanged bytes).
  TextTableCache TableFiles;
};

}  // namespace ver4
