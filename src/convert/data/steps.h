#pragma once
// The step functions of the conversion sequence, grouped by the file of
// src/convert/data that holds them: one file per kind of old records. The table
// of sequence.cpp lists every family with its old and new files and that file.
// Each step takes the parts of the state it reads and changes: the file
// services it reads and writes the folder through, the record file and its
// buffers, the settings naming the pattern-data folders (the layer step: with
// the tables read at start-up, the run's pattern-folder session and the facts
// sink of the run).

#include <string>
#include <string_view>

#include "platform/status.h"

namespace ver4 {

struct FileServices;
struct RecordFiles;
struct Settings;
struct PatternData;
class PatternSession;
class RunFacts;

// What the sequence hands its steps: each step is called with the parts its
// signature names. session: the run's pattern-folder session, where the layer
// step registers (null or inactive: every lookup on its own); facts: where the
// step tells the facts of the run (null: no one asks).
struct StepParts {
  FileServices& files;
  RecordFiles& records;
  PatternData& patterns;
  PatternSession* session = nullptr;
  RunFacts* facts = nullptr;
};

// A step converts its family in folder (a path without a final "") and
// returns Ok when the family was converted or was absent.
using StepFunction = Status (*)(const StepParts& parts, const std::string& folder);
// The shape of most steps: a family read record by record, its code tables
// found in the pattern-data folders of the settings, the values that fitting
// alters told to facts (when given).
using RecordStepFunction = Status (*)(FileServices& files, RecordFiles& records,
                                      const Settings& settings, RunFacts* facts,
                                      const std::string& folder);

// Step 22 (copy_only.cpp): G100.TXT copied whole to K100.TXT.
Status CopyG100ToK100(FileServices& files, RecordFiles& records, RunFacts* facts,
                      const std::string& folder);

// Steps 1 and 2 (layers.cpp): N1A.TXT to X1.txt, then N4.TXT to X4.txt.
// The descriptions that KISHITU.TXT lacks are registered in session (see
// ResolveSoilPattern) and told to facts.
Status ConvertLayers(FileServices& files, RecordFiles& records, PatternData& patterns,
                     PatternSession* session, RunFacts* facts, const std::string& folder);

// Steps 3, 4 and 17 (coded_records.cpp).
Status ConvertN11(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);
Status ConvertN3(FileServices& files, RecordFiles& records, const Settings& settings,
                 RunFacts* facts, const std::string& folder);
Status ConvertN13(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);

// Steps 5 and 6 (numbered_lists.cpp).
Status ConvertN12(FileServices& files, RecordFiles& records, RunFacts* facts,
                  const std::string& folder);
Status ConvertG101(FileServices& files, RecordFiles& records, RunFacts* facts,
                   const std::string& folder);
// Reads the list base_name + ".txt" of folder ("N12" or "G101"), whose long
// texts run on over records with a blank depth, and writes one numbered line
// per whole entry to base_name + ".tmp" beside it. A missing or empty list
// creates nothing.
Status ConvertNumberedList(FileServices& files, RunFacts* facts, const std::string& folder,
                           std::string_view base_name);

// Steps 8 to 13 (paired_codes.cpp): one function per old file.
Status ConvertG30(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);
Status ConvertG31(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);
Status ConvertG34(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);
Status ConvertG35(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);
Status ConvertG32(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);
Status ConvertG33(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);

// Steps 7, 14, 15, 16 and 23 (value_records.cpp).
Status ConvertN5(FileServices& files, RecordFiles& records, const Settings& settings,
                 RunFacts* facts, const std::string& folder);
Status ConvertG41(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);
Status ConvertMitudo(FileServices& files, RecordFiles& records, const Settings& settings,
                     RunFacts* facts, const std::string& folder);
Status ConvertG72(FileServices& files, RecordFiles& records, const Settings& settings,
                  RunFacts* facts, const std::string& folder);
Status ConvertG9033(FileServices& files, RecordFiles& records, const Settings& settings,
                    RunFacts* facts, const std::string& folder);

// Steps 18 to 21 read their old files whole and test them by length, creating
// a missing one; they run whatever the earlier steps found.
// Step 18 (flag_records.cpp): N6.txt and G40.txt merged by depth into X6.txt.
Status ConvertToX6(FileServices& files, Settings& settings, RunFacts* facts,
                   const std::string& folder);
// Step 19 (interval_records.cpp): N7.txt to X7.txt.
Status ConvertToX7(FileServices& files, Settings& settings, RunFacts* facts,
                   const std::string& folder);
// Steps 20 and 21 (depth_tables.cpp): one row per depth in L200.txt and L201.txt.
Status ConvertToL200(FileServices& files, RecordFiles& records, RunFacts* facts,
                     const std::string& folder);
Status ConvertToL201(FileServices& files, RecordFiles& records, RunFacts* facts,
                     const std::string& folder);

}  // namespace ver4
