#pragma once
// The data-file conversion sequence: 23 old file families visited in a fixed
// order, each converted into its new file in the folder and then deleted.

#include <string>

#include "platform/status.h"

namespace ver4 {

struct Context;

// Converts the old-layout files of folder (a path without a final "\").
// A failure (a missing code table, a file that cannot be written) ends the
// sequence and is returned; the caller shows it.
Status ConvertDataFiles(Context& ctx, const std::string& folder);

// The step functions of the families. Each returns Ok when its family was
// converted or was absent.
using StepFunction = Status (*)(Context& ctx, const std::string& folder);

struct SequenceStep {
  int number;
  const char* old_files;  // for reading the code; ASCII names
  StepFunction run;       // nullptr: this step is not built yet
};

// The 23 steps, in order.
const SequenceStep* SequenceSteps();
int SequenceStepCount();

}  // namespace ver4
