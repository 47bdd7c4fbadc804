#include "app/startup.h"

#include "context.h"
#include "platform/cp932.h"
#include "platform/host_names.h"
#include "platform/texts.h"
#include "settings/settings.h"
#include "tables/pattern_table.h"
#include "tables/soil_tables.h"

namespace ver4 {

bool RunStartUp(Context& ctx, UserInterface& ui) {
  // Centring the window is the window's own business.
  ctx.PatternFolder = ReadPatternFolderSetting(ctx);
  if (ctx.PatternFolder.empty()) {
    // The second line says where the setting was looked for and how to write it.
    const std::string settings_file =
        ctx.SystemDir + "/" + SettingsFileName(SettingsFile::kPatternFolder);
    ui.ShowMessageBox(Cp932Text(texts::kNoDozozi) + "\n" + Cp932Text(texts::kLookedForSettings) +
                          HostPathForDisplay(settings_file) + Cp932Text(texts::kWriteSettingsWith),
                      std::nullopt, Buttons::kOk, Icon::kNone);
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
