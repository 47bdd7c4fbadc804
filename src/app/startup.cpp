#include "app/startup.h"

#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/field_stream.h"
#include "records/helpers.h"
#include "tables/pattern_table.h"
#include "tables/soil_tables.h"

namespace ver4 {

namespace {

// Line 2, first field, of a settings file of the system directory. A file that
// does not exist is left behind empty, as the old open for reading and writing
// left it; any failure gives the empty text.
std::string ReadSetting(Context& ctx, const char* file_name) {
  std::string system_dir = QPRTrim(SysDir(ctx));
  if (system_dir.empty()) return std::string();
  std::string path = system_dir + "\\" + file_name;
  CreateIfMissing(ctx, path);
  if (FileLength(ctx, path) <= 0) return std::string();
  std::string bytes;
  if (!ReadWholeFile(ctx, path, bytes)) return std::string();
  FieldStream stream(bytes);
  std::string line1, field;
  if (!stream.NextLine(line1)) return std::string();
  if (!stream.Next(field)) return std::string();
  return Trim(field);
}

}  // namespace

std::string ReadPatternFolderSetting(Context& ctx) {
  return ReadSetting(ctx, "Dozozi32.ini");
}

std::string ReadOldPatternFolderSetting(Context& ctx) {
  return ReadSetting(ctx, "Dozozi.ini");
}

bool RunStartUp(Context& ctx, UserInterface& ui) {
  // Centring the window is the window's own business.
  ctx.PatternFolder = ReadPatternFolderSetting(ctx);
  if (ctx.PatternFolder.empty()) {
    ui.ShowMessageBox(Cp932Text(texts::kNoDozozi), std::nullopt, Buttons::kOk, Icon::kNone);
    return false;
  }
  ctx.MessageShown = 0;
  LoadSoilTables(ctx, ctx.PatternFolder);
  LoadPatternTables(ctx, ctx.PatternFolder);
  ctx.OldPatternFolder = ReadOldPatternFolderSetting(ctx);
  if (!ctx.OldPatternFolder.empty()) LoadOldSoilTables(ctx, ctx.OldPatternFolder);
  return true;
}

}  // namespace ver4
