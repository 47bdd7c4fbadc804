#pragma once
// The state that lives for the whole process, owned by main and passed by
// reference. There are no mutable globals: every test builds its own context.

#include <cstdint>
#include <string>

#include "convert/titles/title_grid.h"
#include "platform/drive_map.h"
#include "platform/host_fs.h"
#include "records/record_file.h"
#include "tables/pattern_table.h"
#include "tables/soil_tables.h"
#include "tables/text_table.h"

namespace ver4 {

struct Context {
  // Platform: the drive map, the current drive, the system directory (a host
  // path) and the host file system every file service goes through.
  DriveMap Drives;
  char CurrentDrive = 'Z';
  std::string SystemDir;
  HostFs* Fs = &RealHostFs();

  // Record files.
  FieldBufferType FieldBuffer{};
  RecordPositionsType RecordPositions{};
  RecordFileState RecordFile;

  // Settings: each folder ends with its "\" (empty when not set).
  std::string PatternFolder;
  std::string OldPatternFolder;

  // Soil-name tables and the pattern table.
  SoilNameTable OldKishituTable;
  SoilNameTable OldShituTable;
  SoilNameTable OldMajiriTable;
  SoilNameTable OldKonnyuTable;
  SoilNameTable KonnyuTable;
  PatternTable Patterns;
  // KISHITU.TXT and XKISHITU.TXT of PatternFolder as last read (each lookup
  // reads them again and reuses the parsed rows only for unchanged bytes).
  TextTableCache TableFiles;

  // Title sheets.
  TitleGridType TitleGrid;

  // The conversion run.
  std::string TargetFolder;
  int16_t MessageShown = 0;
};

}  // namespace ver4
