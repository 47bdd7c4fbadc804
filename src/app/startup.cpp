#include "app/startup.h"

#include "context.h"
#include "platform/texts.h"
#include "settings/settings.h"
#include "tables/pattern_table.h"
#include "tables/soil_tables.h"

namespace ver4 {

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
