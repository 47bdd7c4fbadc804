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
  // A settings file or table that is there but cannot be read (or cannot be
  // one: not a regular file, megabytes long) ends start-up with its name and
  // the reason, before anything is converted: its contents are never taken
  // for an empty setting or an empty table.
  const auto failed = [&ui](const Status& st) {
    ui.ShowMessageBox(EscapeControls(st.text), std::nullopt, Buttons::kOk, Icon::kExclamation);
    return false;
  };
  // Centring the window is the window's own business.
  FileServices& files = ctx.Process.Files;
  PatternData& patterns = ctx.Process.Patterns;
  if (Status read = ReadPatternFolderSetting(files, patterns.PatternFolder); !read)
    return failed(read);
  if (patterns.PatternFolder.empty()) {
    // The second line says where the setting was looked for and how to write it.
    const std::string settings_file =
        files.SystemDir + "/" + SettingsFileName(SettingsFile::kPatternFolder);
    ui.ShowMessageBox(Cp932Text(texts::kNoDozozi) + "\n" + Cp932Text(texts::kLookedForSettings) +
                          EscapeControls(HostPathForDisplay(settings_file)) +
                          Cp932Text(texts::kWriteSettingsWith),
                      std::nullopt, Buttons::kOk, Icon::kNone);
    return false;
  }
  ctx.Run.MessageShown = 0;
  if (Status loaded = LoadSoilTables(files, patterns, patterns.PatternFolder); !loaded)
    return failed(loaded);
  if (Status loaded = LoadPatternTables(files, patterns.PatternFolder); !loaded)
    return failed(loaded);
  if (Status read = ReadOldPatternFolderSetting(files, patterns.OldPatternFolder); !read) {
    return failed(read);
  }
  patterns.OldSoilTablesMissing = patterns.OldPatternFolder.empty();
  if (!patterns.OldPatternFolder.empty()) {
    if (Status loaded = LoadOldSoilTables(files, patterns, patterns.OldPatternFolder); !loaded) {
      return failed(loaded);
    }
  }
  return true;
}

}  // namespace ver4
