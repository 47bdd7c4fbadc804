#include "settings/settings.h"

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/field_stream.h"
#include "records/helpers.h"

namespace ver4 {

namespace {

// The settings file as a drive-letter path; empty when the system directory
// has no drive-letter form.
std::string SettingsPath(FileServices& files, SettingsFile file) {
  const std::string system_dir = QPRTrim(SysDir(files));
  if (system_dir.empty()) return {};
  return system_dir + "\\" + SettingsFileName(file);
}

}  // namespace

const char* SettingsFileName(SettingsFile file) {
  return file == SettingsFile::kPatternFolder ? "Dozozi32.ini" : "Dozozi.ini";
}

const char* SettingsHeading(SettingsFile file) {
  return file == SettingsFile::kPatternFolder ? "[Dozozi32]" : "[Dozozi]";
}

std::string ReadFolderSetting(FileServices& files, SettingsFile file) {
  const std::string path = SettingsPath(files, file);
  if (path.empty()) return {};
  // The old open for reading and writing; what it leaves behind is no failure
  // of the reading.
  (void)CreateIfMissing(files, path);
  if (FileLength(files, path) <= 0) return {};
  std::string bytes;
  if (!ReadWholeFile(files, path, bytes)) return {};
  FieldStream stream(bytes);
  std::string line1, field;
  if (!stream.NextLine(line1)) return {};
  if (!stream.Next(field)) return {};
  return Trim(field);
}

std::string SettingsFileBytes(SettingsFile file, const std::string& folder) {
  return std::string(SettingsHeading(file)) + "\r\n\"" + folder + "\"\r\n";
}

Status WriteFolderSetting(FileServices& files, SettingsFile file, const std::string& folder) {
  const std::string path = SettingsPath(files, file);
  if (path.empty()) {
    return Status::Fail(Cp932Text(texts::kNoSystemDir) +
                        Utf8ToCp932(files.SystemDir).value_or(std::string()));
  }
  return ReplaceFileSafely(files, path, SettingsFileBytes(file, folder));
}

}  // namespace ver4
