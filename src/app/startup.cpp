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
  // The boxes of start-up may have lines of their own: the names in them are
  // written with their control characters escaped, so that a front end can
  // keep the lines and still show no name's line break as one.
  // Centring the window is the window's own business.
  // A settings file that cannot be one (not a regular file, megabytes long)
  // ends start-up with its own message.
  std::string folder;
  if (Status read = ReadFolderSettingChecked(ctx, SettingsFile::kPatternFolder, folder); !read) {
    ui.ShowMessageBox(EscapeControls(read.text), std::nullopt, Buttons::kOk, Icon::kNone);
    return false;
  }
  ctx.PatternFolder = folder;
  if (ctx.PatternFolder.empty()) {
    // The second line says where the setting was looked for and how to write it.
    const std::string settings_file =
        ctx.SystemDir + "/" + SettingsFileName(SettingsFile::kPatternFolder);
    ui.ShowMessageBox(Cp932Text(texts::kNoDozozi) + "\n" + Cp932Text(texts::kLookedForSettings) +
                          EscapeControls(HostPathForDisplay(settings_file)) +
                          Cp932Text(texts::kWriteSettingsWith),
                      std::nullopt, Buttons::kOk, Icon::kNone);
    return false;
  }
  ctx.MessageShown = 0;
  LoadSoilTables(ctx, ctx.PatternFolder);
  LoadPatternTables(ctx, ctx.PatternFolder);
  if (Status read = ReadFolderSettingChecked(ctx, SettingsFile::kOldPatternFolder, folder); !read) {
    ui.ShowMessageBox(EscapeControls(read.text), std::nullopt, Buttons::kOk, Icon::kNone);
    return false;
  }
  ctx.OldPatternFolder = folder;
  if (!ctx.OldPatternFolder.empty()) LoadOldSoilTables(ctx, ctx.OldPatternFolder);
  return true;
}

}  // namespace ver4
