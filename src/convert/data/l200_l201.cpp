// Steps 20 and 21: the depth tables G9053.txt, G9054.txt and G9055.txt become
// L200.txt, and G9051.txt and G90511.txt become L201.txt, one row per depth.

#include <cmath>

#include "convert/data/depth_merge.h"
#include "convert/data/steps.h"
#include "records/format.h"

namespace ver4 {

namespace {

// A / B cut toward zero to two decimals, every operation in single precision:
// A 29 and B 100 give 0.29 (in double precision the product would fall just
// below 29 and give 0.28).
float CutQuotient(float a, float b) {
  const float quotient = a / b;
  const float hundredths = quotient * 100.0f;
  const float whole = std::trunc(hundredths);
  return whole / 100.0f;
}

// The group of four fields of one L200.txt table starting at position first:
// value A, value B, the cut quotient A / B (0 when B is 0), value C.
DepthFillRule GroupOfFour(int first) {
  return [first](const DepthRecord& record, FieldBufferType& row) {
    row[first] = FormatFixed2(9, record.a);
    row[first + 1] = FormatFixed2(9, record.b);
    row[first + 2] = FormatFixed2(9, record.b == 0 ? 0.0f : CutQuotient(record.a, record.b));
    row[first + 3] = FormatFixed2(9, record.c);
  };
}

// Value C of an L201.txt table in the one field it fills.
DepthFillRule ValueCAt(int position) {
  return [position](const DepthRecord& record, FieldBufferType& row) {
    row[position] = FormatFixed2(9, record.c);
  };
}

}  // namespace

Status ConvertToL200(Context& ctx, const std::string& folder) {
  return MergeDepthRows(ctx, folder,
                        {{"G9053.txt", GroupOfFour(4)},
                         {"G9054.txt", GroupOfFour(8)},
                         {"G9055.txt", GroupOfFour(12)}},
                        "L200.txt");
}

Status ConvertToL201(Context& ctx, const std::string& folder) {
  // The second table, G90511.txt, fills field 4 and the first, G9051.txt, field 6.
  return MergeDepthRows(ctx, folder, {{"G9051.txt", ValueCAt(6)}, {"G90511.txt", ValueCAt(4)}},
                        "L201.txt");
}

}  // namespace ver4
