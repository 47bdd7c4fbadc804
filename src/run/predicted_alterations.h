#pragma once
// The values a folder's conversion will alter, found before anything is
// written, from the old files alone: the fitting decisions of the converters
// (FitAlteration of families.h) made over the old fields as the converters
// will read them, the layers that will get no pattern code and the inclusions
// whose code names nothing. The converters are not run: a refusal of a strict
// run leaves the destination and the pattern-data folder as they were.
//
// What depends on the tables as the run will change them (title names that a
// full code table will not take, flags whose item columns run out) is not
// predicted here; the run refuses such a strict folder before its commit.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run_facts.h"
#include "platform/status.h"

namespace ver4 {

struct FileServices;
struct RecordFiles;
struct PatternData;

// The path of the data file of that name that the converters will find, or
// nullopt when there is none.
using DataFileOf = std::function<std::optional<std::string>(std::string_view name)>;

// Adds to alterations those the conversion of the folder's data files will
// make, in the order of the conversion sequence. It reads through files (a
// file system that refuses changes) and records, with the settings and the
// soil-name tables of start-up in patterns;
// old_folder is OldPatternFolder as the converters will read it (empty: none,
// and the families that need it are left as they are). Fails when a file or a
// table that the prediction needs cannot be read.
Status PredictAlterations(FileServices& files, RecordFiles& records, const PatternData& patterns,
                          const DataFileOf& data_file, const std::string& old_folder,
                          std::vector<Alteration>& alterations);

// The refusal of a strict run: the count and the alterations, one a line.
std::string StrictRefusal(const std::vector<Alteration>& alterations);

}  // namespace ver4
