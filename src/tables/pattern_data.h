#pragma once
// The pattern-data part of the process state: the two pattern-data folders of
// the settings, the soil-name tables loaded at start-up, and KISHITU.TXT and
// XKISHITU.TXT of PatternFolder as a lookup made on its own last read them. It
// is a plain value: each thread of a batch works on a copy of its own. The
// pattern-folder session of a run is no part of it (see pattern_session.h):
// it is passed to the routines that work in it.

#include "settings/settings.h"
#include "tables/soil_tables.h"
#include "tables/text_table.h"

namespace ver4 {

struct PatternData : Settings, SoilNameTables {
  // KISHITU.TXT and XKISHITU.TXT of PatternFolder as last read by a lookup
  // made outside a session (each such lookup reads them again and reuses the
  // parsed rows only for unchanged bytes).
  TextTableCache TableFiles;
};

}  // namespace ver4
