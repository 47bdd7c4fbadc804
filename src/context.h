#pragma once
// The state of the program, in two plain parts. There are no mutable globals:
// every test builds its own.
//
// ProcessState lives for the whole process: the file services (platform) and
// the pattern-data part (tables: the settings and the tables read at
// start-up). RunState lives for the conversion of one folder: the record file
// and its buffers (records), the title grid (titles), the destination folder,
// the message state and the facts sink of the run. A new folder starts from a
// fresh RunState; the pattern-folder session of a run belongs to neither and is
// passed where it is used. Routines take the parts they read and change, not
// these wholes.

#include <cstdint>
#include <string>

#include "convert/run_facts.h"
#include "convert/titles/title_grid.h"
#include "platform/file_services.h"
#include "records/record_file.h"
#include "tables/pattern_data.h"

namespace ver4 {

struct ProcessState {
  FileServices Files;
  PatternData Patterns;
};

struct RunState {
  RecordFiles Records;
  TitleSheets Titles;
  // The destination folder of the run, without a final "\", and whether the
  // next mouse movement clears the message line.
  std::string TargetFolder;
  int16_t MessageShown = 0;
  // Where the converters tell the facts of the run in progress (see
  // run_facts.h); none when no one asks.
  RunFacts* Facts = nullptr;
};

// What a front end holds: the process state, and the run state of its
// conversion (the last one, between runs).
struct Context {
  ProcessState Process;
  RunState Run;
};

}  // namespace ver4
