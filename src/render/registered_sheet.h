#pragma once
// The sheet of the hatch patterns that a run registered: one row per
// registered description, its pattern of the KS files of the pattern-data
// folder first, then the old pattern of each part it was composed of (soil
// quality from SIPAT.DAT, base soil from KSPAT.DAT, admixture from MAPAT.DAT of
// the old pattern-data folder), each tile labelled with its number, code,
// description and, for a part, which part of which soil it is.
//
// The registrations come as plain records (those a run reports); where they
// were read from is the front end's business.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "convert/run_facts.h"
#include "platform/file_services.h"
#include "render/canvas.h"
#include "render/hatch.h"
#include "render/pattern_sheet.h"

namespace ver4 {

struct RegisteredTile {
  HatchPattern pattern;  // its number even when the file lacks it
  TileLabel label;
};

struct RegisteredRow {
  RegisteredTile registered;          // the pattern the description was given
  std::vector<RegisteredTile> parts;  // in the order of the registration's parts
};

struct RegisteredSheet {
  std::string title;       // UTF-8: where the registrations come from
  std::string folder;      // code page 932: the pattern-data folder
  std::string old_folder;  // code page 932: the old one; empty when not set
  std::vector<RegisteredRow> rows;
  // What could not be drawn (code page 932): missing files, patterns that no
  // file holds, damaged patterns.
  std::vector<std::string> notes;
};

// Reads the patterns of the registrations: the registered ones from KSPAT.DAT
// of folder, the parts' from the old files of old_folder (both drive-letter
// form ending with "\"; old_folder empty when none is set, a note then). Reads
// only. A part whose old pattern number is 0 adds nothing to a composite and
// is drawn as such, without a note.
RegisteredSheet ReadRegisteredSheet(FileServices& files, const std::string& folder,
                                    const std::string& old_folder,
                                    const std::vector<RegisteredSoil>& soils);

struct RegisteredPicture {
  Picture picture;
  // Per row, where its tiles were placed: the registered pattern first, then
  // the parts. SheetTile::section is the row, SheetTile::entry the tile.
  std::vector<std::vector<SheetTile>> rows;
};

// Lays the rows out, on one page as large as they need (mode.paged false), or
// on pages of mode.paper, where a row's parts continue below it when the paper
// is too narrow for them all.
RegisteredPicture LayOutRegisteredSheet(std::shared_ptr<const RegisteredSheet> sheet,
                                        PageMode mode);

}  // namespace ver4
