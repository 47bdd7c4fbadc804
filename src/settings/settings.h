#pragma once
// The settings files of the system directory: Dozozi32.ini names the
// pattern-data folder of version 4 (PatternFolder), Dozozi.ini the pattern-data
// folder of the old version (OldPatternFolder). Each holds a heading line and,
// on its second line, the folder in drive-letter form ending with its "\".

#include <string>

#include "platform/file_services.h"
#include "platform/status.h"

namespace ver4 {

// The two pattern-data folders as read from the settings files; each ends with
// its "\" (empty when not set).
struct Settings {
  std::string PatternFolder;
  std::string OldPatternFolder;
};

enum class SettingsFile {
  kPatternFolder,     // Dozozi32.ini
  kOldPatternFolder,  // Dozozi.ini
};

// "Dozozi32.ini" or "Dozozi.ini".
const char* SettingsFileName(SettingsFile file);
// "[Dozozi32]" or "[Dozozi]": the first line the setup writes.
const char* SettingsHeading(SettingsFile file);

// Line 2, first field, of the settings file in the system directory, without
// blanks at both ends; empty when unset or unreadable. A missing settings file
// is left behind empty, as the old open for reading and writing left it.
std::string ReadFolderSetting(FileServices& files, SettingsFile file);
// The same, failing for a settings file that cannot be one: not a regular file
// (a folder, a device, a FIFO) or longer than kSettingsFileBounds (4 MB); folder
// is empty then.
Status ReadFolderSettingChecked(FileServices& files, SettingsFile file, std::string& folder);
inline std::string ReadPatternFolderSetting(FileServices& files) {
  return ReadFolderSetting(files, SettingsFile::kPatternFolder);
}
inline std::string ReadOldPatternFolderSetting(FileServices& files) {
  return ReadFolderSetting(files, SettingsFile::kOldPatternFolder);
}

// The bytes of a settings file naming folder (drive-letter form ending with
// "\"): the heading, then the folder in double quotes, each line ending CR LF.
std::string SettingsFileBytes(SettingsFile file, const std::string& folder);

// Writes the settings file naming folder through the crash-safe replace. The
// system directory must exist and have a drive-letter form; on failure the old
// file is as it was and the status names what failed.
Status WriteFolderSetting(FileServices& files, SettingsFile file, const std::string& folder);

}  // namespace ver4
