#pragma once
// The step functions of the conversion sequence, grouped by the file of
// src/convert/data that holds them: one file per kind of old records. The table
// of sequence.cpp lists every family with its old and new files and that file.

#include <string>
#include <string_view>

#include "platform/status.h"

namespace ver4 {

struct Context;

// A step converts its family in folder (a path without a final "\") and
// returns Ok when the family was converted or was absent.
using StepFunction = Status (*)(Context& ctx, const std::string& folder);

// Step 22 (copy_only.cpp): G100.TXT copied whole to K100.TXT.
Status CopyG100ToK100(Context& ctx, const std::string& folder);

// Steps 1 and 2 (layers.cpp): N1A.TXT to X1.txt, then N4.TXT to X4.txt.
Status ConvertLayers(Context& ctx, const std::string& folder);

// Steps 3, 4 and 17 (coded_records.cpp).
Status ConvertN11(Context& ctx, const std::string& folder);
Status ConvertN3(Context& ctx, const std::string& folder);
Status ConvertN13(Context& ctx, const std::string& folder);

// Steps 5 and 6 (numbered_lists.cpp).
Status ConvertN12(Context& ctx, const std::string& folder);
Status ConvertG101(Context& ctx, const std::string& folder);
// Reads the list base_name + ".txt" of folder ("N12" or "G101"), whose long
// texts run on over records with a blank depth, and writes one numbered line
// per whole entry to base_name + ".tmp" beside it. A missing or empty list
// creates nothing.
Status ConvertNumberedList(Context& ctx, const std::string& folder, std::string_view base_name);

// Steps 8 to 13 (paired_codes.cpp): one function per old file.
Status ConvertG30(Context& ctx, const std::string& folder);
Status ConvertG31(Context& ctx, const std::string& folder);
Status ConvertG34(Context& ctx, const std::string& folder);
Status ConvertG35(Context& ctx, const std::string& folder);
Status ConvertG32(Context& ctx, const std::string& folder);
Status ConvertG33(Context& ctx, const std::string& folder);

// Steps 7, 14, 15, 16 and 23 (value_records.cpp).
Status ConvertN5(Context& ctx, const std::string& folder);
Status ConvertG41(Context& ctx, const std::string& folder);
Status ConvertMitudo(Context& ctx, const std::string& folder);
Status ConvertG72(Context& ctx, const std::string& folder);
Status ConvertG9033(Context& ctx, const std::string& folder);

// Steps 18 to 21 read their old files whole and test them by length, creating
// a missing one; they run whatever the earlier steps found.
// Step 18 (flag_records.cpp): N6.txt and G40.txt merged by depth into X6.txt.
Status ConvertToX6(Context& ctx, const std::string& folder);
// Step 19 (interval_records.cpp): N7.txt to X7.txt.
Status ConvertToX7(Context& ctx, const std::string& folder);
// Steps 20 and 21 (depth_tables.cpp): one row per depth in L200.txt and L201.txt.
Status ConvertToL200(Context& ctx, const std::string& folder);
Status ConvertToL201(Context& ctx, const std::string& folder);

}  // namespace ver4
