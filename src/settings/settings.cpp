#include "settings/settings.h"

#include "platform/bounded_read.h"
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

Status ReadFolderSetting(FileServices& files, SettingsFile file, std::string& folder) {
  folder.clear();
  const std::string path = SettingsPath(files, file);
  if (path.empty()) return Status::Ok();
  // The old open for reading and writing; what it leaves behind is no failure
  // of the reading.
  (void)CreateIfMissing(files, path);
  // Missing or empty is no setting; a file that is there but cannot be read,
  // or cannot be a settings file (not a regular file, megabytes long), is a
  // failure, never taken for an empty setting nor waited on or read for ever.
  const ResolvedPath r = ResolvePath(files, path);
  if (r.problem == PathProblem::kUnreadable) return r.status;
  if (r.problem != PathProblem::kNone || r.kind == EntryKind::kMissing) return Status::Ok();
  std::string bytes;
  int err = 0;
  const BoundedRead read =
      r.kind == EntryKind::kFolder
          ? BoundedRead::kNotRegular
          : ReadHostFileWithin(*files.Fs, r.host, kSettingsFileBounds, bytes, err);
  if (read == BoundedRead::kMissing || (read == BoundedRead::kRead && bytes.empty())) {
    return Status::Ok();
  }
  if (read != BoundedRead::kRead) {
    return Status::Fail(BoundedReadFailure(read, err, kSettingsFileBounds, path));
  }
  FieldStream stream(bytes);
  std::string line1, field;
  if (!stream.NextLine(line1)) return Status::Ok();
  if (!stream.Next(field)) return Status::Ok();
  folder = Trim(field);
  return Status::Ok();
}

std::string ReadFolderSetting(FileServices& files, SettingsFile file) {
  std::string folder;
  // A settings file that cannot be read names no folder here.
  (void)ReadFolderSetting(files, file, folder);
  return folder;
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
