// Steps 8 to 13: G30.TXT ... G35.TXT, two codes of one code table per depth, to
// R30.txt ... R35.txt with each code followed by its name.

#include <cmath>
#include <string>

#include "context.h"
#include "convert/data/code_table.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/cp932.h"
#include "records/format.h"

namespace ver4 {

namespace {

// The code field cut or padded to six characters.
std::string SixCharacters(const std::string& field) {
  return LeftAligned(field, 6);
}

// The code as written: six characters, trailing blanks removed, right-aligned
// in 2 (123 gives 23).
std::string CodeText(const std::string& six) {
  return RightAligned(TrimRight(six), 2);
}

double Key(const std::string& six) {
  return std::nearbyint(ValueOfText(six));
}

// base is the old file's base name (G30 ...); its table holds the names.
Status ConvertPairedCodes(Context& ctx, const std::string& folder, const std::string& base,
                          const std::string& table, int table_fields, int name_field) {
  CodeTable names(ctx.PatternFolder + table, table_fields, name_field);
  RecordStep step(folder, base + ".TXT", "R" + base.substr(1) + ".txt", 4);
  return ConvertRecords(ctx, step, [&](OutputFile& out) {
    if (Status read = names.Load(ctx); !read) return read;
    const std::string first = SixCharacters(ctx.FieldBuffer[3]);
    const std::string second = SixCharacters(ctx.FieldBuffer[4]);
    WriteJoined(out, {CodeText(first), names.LastMatchName(Key(first)), CodeText(second),
                      names.LastMatchName(Key(second))});
    return Status::Ok();
  });
}

}  // namespace

Status ConvertG30(Context& ctx, const std::string& folder) {
  return ConvertPairedCodes(ctx, folder, "G30", "L19.txt", 2, 2);
}
Status ConvertG31(Context& ctx, const std::string& folder) {
  return ConvertPairedCodes(ctx, folder, "G31", "L13.txt", 2, 2);
}
Status ConvertG34(Context& ctx, const std::string& folder) {
  return ConvertPairedCodes(ctx, folder, "G34", "L16.txt", 2, 2);
}
// L17.txt alone has three fields a row: the code, an unused field, the name.
Status ConvertG35(Context& ctx, const std::string& folder) {
  return ConvertPairedCodes(ctx, folder, "G35", "L17.txt", 3, 3);
}
Status ConvertG32(Context& ctx, const std::string& folder) {
  return ConvertPairedCodes(ctx, folder, "G32", "L14.txt", 2, 2);
}
Status ConvertG33(Context& ctx, const std::string& folder) {
  return ConvertPairedCodes(ctx, folder, "G33", "L15.txt", 2, 2);
}

}  // namespace ver4
