#include "convert/data/sequence.h"

#include "context.h"
#include "convert/data/steps.h"

namespace ver4 {

namespace {

struct Family {
  int step;
  const char* files;      // old -> new; ASCII names
  const char* converter;  // the file of src/convert/data that converts it
  StepFunction run;       // nullptr: it runs inside the step before it
};

// The fixed order of the families. Step 2, the inclusions of N4.TXT, is part
// of the layer step and runs inside step 1: its entry names it and has no
// function of its own.
constexpr Family kFamilies[] = {
    {1, "N1A.TXT -> X1.txt, then N4.TXT -> X4.txt", "layers.cpp", &ConvertLayers},
    {2, "N4.TXT -> X4.txt (runs inside step 1)", "layers.cpp", nullptr},
    {3, "N11.TXT -> X11.txt", "coded_records.cpp", &ConvertN11},
    {4, "N3.TXT + N3_1.txt -> X3.txt", "coded_records.cpp", &ConvertN3},
    {5, "N12.TXT -> X12.TXT", "numbered_lists.cpp", &ConvertN12},
    {6, "G101.TXT -> X120.TXT", "numbered_lists.cpp", &ConvertG101},
    {7, "N5.TXT + N5.hed + N5.hd2 -> X5.txt, X5.hed, X5.hd2", "value_records.cpp", &ConvertN5},
    {8, "G30.TXT -> R30.txt", "paired_codes.cpp", &ConvertG30},
    {9, "G31.TXT -> R31.txt", "paired_codes.cpp", &ConvertG31},
    {10, "G34.TXT -> R34.txt", "paired_codes.cpp", &ConvertG34},
    {11, "G35.TXT -> R35.txt", "paired_codes.cpp", &ConvertG35},
    {12, "G32.TXT -> R32.txt", "paired_codes.cpp", &ConvertG32},
    {13, "G33.TXT -> R33.txt", "paired_codes.cpp", &ConvertG33},
    {14, "G41.TXT + G41A.txt + G41B.txt -> R41.txt", "value_records.cpp", &ConvertG41},
    {15, "MITUDO.TXT -> X14.txt", "value_records.cpp", &ConvertMitudo},
    {16, "G72.TXT -> R72.txt", "value_records.cpp", &ConvertG72},
    {17, "N13.TXT -> R13.txt", "coded_records.cpp", &ConvertN13},
    {18, "N6.txt + G40.txt -> X6.txt", "flag_records.cpp", &ConvertToX6},
    {19, "N7.txt -> X7.txt", "interval_records.cpp", &ConvertToX7},
    {20, "G9053.txt + G9054.txt + G9055.txt -> L200.txt", "depth_tables.cpp", &ConvertToL200},
    {21, "G9051.txt + G90511.txt -> L201.txt", "depth_tables.cpp", &ConvertToL201},
    {22, "G100.TXT -> K100.TXT", "copy_only.cpp", &CopyG100ToK100},
    {23, "G9033.TXT -> L202.txt", "value_records.cpp", &ConvertG9033},
};

}  // namespace

Status ConvertDataFiles(Context& ctx, const std::string& folder) {
  for (const Family& family : kFamilies) {
    if (family.run == nullptr) continue;
    Status status = family.run(ctx, folder);
    if (!status) return status;
  }
  return Status::Ok();
}

}  // namespace ver4
