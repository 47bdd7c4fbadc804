#include "convert/data/sequence.h"

#include "context.h"
#include "convert/data/steps.h"

namespace ver4 {

namespace {

// The fixed order of the families. Step 2, the inclusions of N4.TXT, is part
// of the layer step and runs inside step 1: its entry names it and has no
// function of its own.
const SequenceStep kSteps[] = {
    {1, "N1A.TXT -> X1.txt, then N4.TXT -> X4.txt", &ConvertLayers},
    {2, "N4.TXT -> X4.txt (runs inside step 1)", nullptr},
    {3, "N11.TXT -> X11.txt", &ConvertN11},
    {4, "N3.TXT + N3_1.txt -> X3.txt", &ConvertN3},
    {5, "N12.TXT -> X12.TXT", &ConvertN12},
    {6, "G101.TXT -> X120.TXT", &ConvertG101},
    {7, "N5.TXT + N5.hed + N5.hd2 -> X5.txt, X5.hed, X5.hd2", &ConvertN5},
    {8, "G30.TXT -> R30.txt", &ConvertG30},
    {9, "G31.TXT -> R31.txt", &ConvertG31},
    {10, "G34.TXT -> R34.txt", &ConvertG34},
    {11, "G35.TXT -> R35.txt", &ConvertG35},
    {12, "G32.TXT -> R32.txt", &ConvertG32},
    {13, "G33.TXT -> R33.txt", &ConvertG33},
    {14, "G41.TXT + G41A.txt + G41B.txt -> R41.txt", &ConvertG41},
    {15, "MITUDO.TXT -> X14.txt", &ConvertMitudo},
    {16, "G72.TXT -> R72.txt", &ConvertG72},
    {17, "N13.TXT -> R13.txt", &ConvertN13},
    {18, "N6.txt + G40.txt -> X6.txt", &ConvertToX6},
    {19, "N7.txt -> X7.txt", &ConvertToX7},
    {20, "G9053.txt + G9054.txt + G9055.txt -> L200.txt", &ConvertToL200},
    {21, "G9051.txt + G90511.txt -> L201.txt", &ConvertToL201},
    {22, "G100.TXT -> K100.TXT", &CopyG100ToK100},
    {23, "G9033.TXT -> L202.txt", &ConvertG9033},
};

}  // namespace

const SequenceStep* SequenceSteps() {
  return kSteps;
}
int SequenceStepCount() {
  return static_cast<int>(sizeof(kSteps) / sizeof(kSteps[0]));
}

Status ConvertDataFiles(Context& ctx, const std::string& folder) {
  for (const SequenceStep& step : kSteps) {
    if (step.run == nullptr) continue;
    Status status = step.run(ctx, folder);
    if (!status) return status;
  }
  return Status::Ok();
}

}  // namespace ver4
