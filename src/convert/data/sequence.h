#pragma once
// The data-file conversion sequence: 23 old file families visited in a fixed
// order, each converted into its new file in the folder and then deleted. The
// table of sequence.cpp is the index of the families: each entry names the old
// and new files and the file of src/convert/data that holds the converter.

#include <functional>
#include <span>
#include <string>

#include "convert/data/steps.h"
#include "platform/status.h"

namespace ver4 {

// One entry of the sequence: the step, the description of its family
// (families.h), its old and new files for the reader, the file of
// src/convert/data that holds the converter, and the converter.
struct SequenceStep {
  int step;
  const char* family;     // the name of its FamilyDescription
  const char* files;      // old -> new; ASCII names
  const char* converter;  // the file of src/convert/data that converts it
  StepFunction run;       // nullptr: it runs inside the step before it
};

// The steps in their fixed order.
std::span<const SequenceStep> SequenceSteps();

// Converts the old-layout files of folder (a path without a final "\"), in
// two parts that the run calls apart: the layer step (steps 1 and 2), the
// only one that registers descriptions in the pattern-data tables, and every
// step after it, which reads nothing that the registrations change.
// A failure (a missing code table, a file that cannot be written) ends the
// sequence and is returned; the caller shows it.
// When parts.facts asks, each family tells it the old files it converted and
// the new files it left.
enum class DataSteps { kLayers, kAfterLayers };
Status ConvertDataFiles(const StepParts& parts, const std::string& folder, DataSteps steps);

// Runs step (a family, or the title sheets) under a file tally of files when
// facts is given, and tells it the old files the step read and deleted and the
// new files it wrote and kept, if any; a failed step tells nothing.
Status TellConvertedFiles(FileServices& files, RunFacts* facts,
                          const std::function<Status()>& step);

}  // namespace ver4
