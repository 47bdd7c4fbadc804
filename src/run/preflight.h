#pragma once
// The checks of a conversion run that come after the path refusals and before
// the run writes anything: whatever would make the run fail once it has begun
// to write is found here, so that a refusal leaves the destination and both
// pattern-data folders as they were.
//
// What is checked: the pattern-data folders of the settings (their drives in
// the drive map, the folders there, the new one writable with its lock file);
// that the source, the destination, both pattern-data folders and the system
// directory are apart (none is, holds or lies inside another); that no plain
// file of the source folder is a symbolic link (it is refused, never read
// through, since it may point anywhere, at another user's file too); every
// code table and pattern file that the data present will need, that it exists
// and reads;
// that the old soil-name tables are there when the layers need them; with
// --strict, that the conversion alters no value;
// the tables of the pattern-data folder that the layer registrations will
// change, that each can be written; a depth held twice within one old file of
// the merged depth tables; an existing destination that cannot be written; free
// space for the copy and its conversion.
//
// The data present is what the converters will find: the plain files of the
// source folder, and of the destination for the names the source lacks.
// Nothing is written while the checks run, not even the files that an old open
// for reading and writing would leave behind: they read through a file system
// that refuses every change.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/run_facts.h"
#include "platform/status.h"

namespace ver4 {

struct ProcessState;

// Free space the checks ask for: the destination's file system holds the copy
// of the source's plain files and what the converters write beside it (the
// new files can be larger than the old ones), with room to spare; the pattern
// data's file system holds a second copy of each table that will change.
inline constexpr uint64_t kCopySpaceFactor = 3;
inline constexpr uint64_t kDestinationSpareBytes = 4u << 20;
inline constexpr uint64_t kTableSpaceFactor = 2;
inline constexpr uint64_t kPatternSpareBytes = 1u << 20;

struct PreflightResult {
  // Warnings for a run that goes on (code page 932 lines): the old files that
  // stay unconverted without an old pattern-data folder, soil names missing.
  std::vector<std::string> warnings;
  // With PreflightPolicy::strict: the values the conversion would alter (see
  // predicted_alterations.h); the run is then refused.
  std::vector<Alteration> alterations;
};

// What the user asked of the checks.
struct PreflightPolicy {
  // A folder whose conversion would alter any value is refused, the
  // alterations listed.
  bool strict = false;
  // Layers that need the old soil-name tables when they cannot be read are
  // converted all the same, without descriptions and codes, registering
  // nothing (otherwise the run is refused, naming what to set).
  bool without_old_tables = false;
};

// The check that the source, the destination, both pattern-data folders of
// the settings and the system directory are apart, made before start-up:
// start-up creates the pattern files that the pattern-data folder lacks, and
// must not write them into the source or the destination of a run that the
// pre-flight would refuse for that. source_box and destination_box are the
// texts of the path boxes. Ok when they are apart, and also when a path or a
// settings file is one that the run or start-up refuses in its own words.
// Reads the settings files without writing anything.
Status CheckFoldersApartBeforeStartUp(ProcessState& process, const std::string& source_box,
                                      const std::string& destination_box);

// source and destination are normalized paths (ending with "\"), already past
// the path refusals. On failure the status text is the refusal, naming what
// to fix.
Status RunPreflight(ProcessState& process, const std::string& source,
                    const std::string& destination, PreflightResult& result,
                    const PreflightPolicy& policy = {});

}  // namespace ver4
