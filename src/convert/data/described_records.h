#pragma once
// The record-by-record families whose every column their description gives:
// one routine reads the old files, the code tables and the columns from the
// description, so that what a converter writes and what the checks before a
// run predict come from the same rows.

#include <functional>
#include <string>
#include <string_view>

#include "convert/data/families.h"
#include "platform/status.h"

namespace ver4 {

struct FileServices;
struct RecordFiles;
struct Settings;
class RunFacts;

// The value of a column whose source is kComputed, before it is fitted; it
// reads the record from the FieldBuffer of the records converted.
using ComputedValue = std::function<std::string(const Column& column)>;

// The computed column of N5.TXT, the count per 30 cm: 30 / interval, times
// count, in double precision and in that order, the fraction dropped toward
// zero; the count itself when the interval is 0; written as NumberText.
std::string CountPer30Cm(std::string_view count, std::string_view interval);

// Converts family in folder (a path without a final "\") through the
// record-by-record step: its first old file is the main one, each further old
// file read by records a companion in step with it; each table of
// PatternFolder it names is read once, when its need first arises (the first
// record, or the first record with a code); each line is the line head and
// then the columns, each value taken from its source and fitted as the column
// says. before_delete runs once the new file is written, before the old file
// is deleted.
// The files are read and written through files, the records read into
// records; the tables are those of the PatternFolder of settings; the values
// that fitting alters are told to facts, when given.
Status ConvertDescribedRecords(FileServices& files, RecordFiles& records, const Settings& settings,
                               RunFacts* facts, const std::string& folder,
                               const FamilyDescription& family,
                               const ComputedValue& computed = nullptr,
                               const std::function<Status()>& before_delete = nullptr);

}  // namespace ver4
