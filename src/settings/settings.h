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
// blanks at both ends, in folder; empty when the file is missing, empty or
// holds no such field. A missing settings file is left behind empty, as the old
// open for reading and writing left it. A settings file that is there but
// cannot be read, or cannot be one (not a regular file: a folder, a device,
// a FIFO; longer than kSettingsFileBounds, 4 MB), is a failure naming it with
// the reason; folder is empty then.
Status ReadFolderSetting(FileServices& files, SettingsFile file, std::string& folder);
inline Status ReadPatternFolderSetting(FileServices& files, std::string& folder) {
  return ReadFolderSetting(files, SettingsFile::kPatternFolder, folder);
}
inline Status ReadOldPatternFolderSetting(FileServices& files, std::string& folder) {
  return ReadFolderSetting(files, SettingsFile::kOldPatternFolder, folder);
}
// The same, empty also when the file cannot be read (for a picture, which
// changes nothing).
std::string ReadFolderSetting(FileServices& files, SettingsFile file);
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
