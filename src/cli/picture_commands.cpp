#include "cli/picture_commands.h"

#include <charconv>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

#include "cli/cli_ui.h"
#include "cli/command_args.h"
#include "cli/command_line.h"
#include "cli/registered_report.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/helpers.h"
#include "render/borehole_log.h"
#include "render/canvas.h"
#include "render/pattern_sheet.h"
#include "render/registered_sheet.h"
#include "settings/settings.h"

namespace ver4 {
namespace {

// What both picture commands take besides their own arguments.
struct PictureArgs {
  Paper paper = Paper::kA4;
  std::string out;  // as given (UTF-8)
  PictureFormat format = PictureFormat::kPng;
};

// Takes --paper and --out out of the command's options; false after a usage
// error (exit_code set).
bool ReadPictureArgs(const CommandArgs& command, const char* default_out, PictureArgs& picture,
                     std::ostream& err, int& exit_code) {
  // Stays when no --out is given. A repeated --out or --paper takes the last value, but each
  // --paper is checked, so a bad one is an error even when a good one follows.
  picture.out = default_out;
  for (const auto& [name, value] : command.options) {
    if (name == "--out") {
      picture.out = value;
    } else if (name == "--paper") {
      if (value == "a4" || value == "A4") {
        picture.paper = Paper::kA4;
      } else if (value == "a3" || value == "A3") {
        picture.paper = Paper::kA3;
      } else {
        exit_code = UsageError(err, texts::kBadPaper, value);
        return false;
      }
    }
  }
  // Judged after the loop, on the name that won: with two --out options the first may have any
  // ending.
  const std::optional<PictureFormat> format = PictureFormatOf(picture.out);
  if (!format) {
    exit_code = UsageError(err, texts::kBadPictureFile, picture.out);
    return false;
  }
  picture.format = *format;
  return true;
}

// The folder a settings file names, read only when something is there: a
// picture changes nothing, not even by leaving an empty settings file behind.
// False (and said on err) for a settings file that cannot be one.
bool FolderSettingIfPresent(FileServices& files, SettingsFile file, std::string& folder,
                            std::ostream& err) {
  folder.clear();
  const std::string system_dir = QPRTrim(SysDir(files));
  if (system_dir.empty()) return true;
  const ResolvedPath r = ResolvePath(files, system_dir + "\\" + SettingsFileName(file));
  if (r.problem != PathProblem::kNone || r.kind == EntryKind::kMissing) return true;
  Status read = ReadFolderSetting(files, file, folder);
  if (!read) PrintStatus(err, read);
  return read.ok;
}

// The drive-letter form of a folder argument, checked to exist; with_separator
// ends it with "\", else no final "\" stays.
bool FolderOfArgument(FileServices& files, const std::string& argument, bool with_separator,
                      std::string& folder, std::ostream& err) {
  Status converted = PathBoxText(files, argument, folder);
  if (!converted) {
    PrintStatus(err, converted);
    return false;
  }
  // Blanks before and after the path are no part of it, as in a conversion.
  folder = Trim(folder);
  while (CharCount(folder) > 2 && RightChars(folder, 1) == "\\") {
    folder = LeftChars(folder, CharCount(folder) - 1);
  }
  if (!FolderExists(files, folder + (CharCount(folder) == 2 ? "\\" : ""))) {
    err << Utf8Of(texts::kFolderMissing) << TerminalText(argument) << '\n';
    return false;
  }
  if (with_separator && RightChars(folder, 1) != "\\") folder += "\\";
  return true;
}

// Releases the fonts when a picture command ends: the command line uses
// cairo and fontconfig for nothing else.
struct FontsReleased {
  // Declaring a copy constructor, even a deleted one, takes away the implicit default constructor,
  // so it is asked for here. Without copies, one object releases the fonts once.
  FontsReleased() = default;
  FontsReleased(const FontsReleased&) = delete;
  FontsReleased& operator=(const FontsReleased&) = delete;
  ~FontsReleased() { ReleaseFonts(); }
};

// The file services of the options; false after a failure (printed).
bool BuildFiles(const GlobalOptions& global, FileServices& files, std::ostream& err) {
  Status built = BuildContext(global, files);
  if (!built) PrintStatus(err, built);
  return built.ok;
}

// Prints the notes, writes the picture and says where.
int Finish(FileServices& files, const PictureArgs& args, const Picture& picture,
           const std::vector<std::string>& notes, std::ostream& out, std::ostream& err) {
  if (const std::optional<std::string> stand_in = FontStandIn())
    err << Utf8Of(texts::kFontMissing) << TerminalText(*stand_in) << '\n';
  for (const std::string& note : notes) err << ForTerminal(note) << '\n';
  std::string path;
  Status converted = PathBoxText(files, args.out, path);
  if (!converted) {
    PrintStatus(err, converted);
    return kExitFailed;
  }
  Status written = WritePictureFile(files, path, picture);
  if (!written) {
    PrintStatus(err, written);
    return kExitFailed;
  }
  out << Utf8Of(texts::kWrotePicture) << TerminalText(args.out) << '\n';
  return kExitCompleted;
}

}  // namespace

int PatternsCommand(const GlobalOptions& global, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err) {
  const FontsReleased fonts;
  CommandArgs command;
  int exit_code = kExitUsage;
  if (!SplitCommandArgs(args, 1, {"--old"},
                        {"--folder", "--number", "--out", "--paper", "--registered"}, command, err,
                        exit_code)) {
    return exit_code;
  }
  if (!command.positional.empty()) {
    return UsageError(err, texts::kUnexpectedArgument, command.positional[0]);
  }
  PictureArgs picture;
  if (!ReadPictureArgs(command, "patterns.png", picture, err, exit_code)) return exit_code;
  bool old_layout = false;
  std::optional<std::string> folder_argument;
  std::vector<int> numbers;
  std::optional<std::string> report_path;
  for (const auto& [name, value] : command.options) {
    if (name == "--old") old_layout = true;
    if (name == "--folder") folder_argument = value;
    if (name == "--registered") report_path = value;
    if (name == "--number") {
      int number = 0;
      const char* end = value.data() + value.size();
      const auto [at, ec] = std::from_chars(value.data(), end, number);
      if (ec != std::errc() || at != end || value.empty()) {
        return UsageError(err, texts::kBadPatternNumber, value);
      }
      numbers.push_back(number);
    }
  }
  if (report_path && (old_layout || !numbers.empty())) {
    return UsageError(err, texts::kRegisteredWithOld);
  }

  FileServices files;
  if (!BuildFiles(global, files, err)) return kExitStartUp;
  // A report that cannot be used draws nothing; a registration that cannot be
  // read is left out of the rest.
  RegisteredReport report;
  if (report_path) {
    report = ReadRegisteredReport(*report_path);
    for (const std::string& problem : report.problems) err << TerminalText(problem) << '\n';
    if (!report.usable) return kExitRefused;
  }
  std::string folder;
  if (folder_argument) {
    if (!FolderOfArgument(files, *folder_argument, true, folder, err)) return kExitRefused;
  } else {
    if (!FolderSettingIfPresent(
            files, old_layout ? SettingsFile::kOldPatternFolder : SettingsFile::kPatternFolder,
            folder, err)) {
      return kExitRefused;
    }
    if (folder.empty()) {
      err << Utf8Of(texts::kNoPatternFolderSet) << '\n';
      return kExitRefused;
    }
    if (!FolderExists(files, folder)) {
      err << Utf8Of(texts::kFolderMissing) << ForTerminal(folder) << '\n';
      return kExitRefused;
    }
  }

  if (report_path) {
    std::string old_folder;
    if (!FolderSettingIfPresent(files, SettingsFile::kOldPatternFolder, old_folder, err)) {
      return kExitRefused;
    }
    auto sheet = std::make_shared<RegisteredSheet>(
        ReadRegisteredSheet(files, folder, old_folder, report.soils));
    sheet->title = *report_path;
    const RegisteredPicture laid_out =
        LayOutRegisteredSheet(sheet, PageModeFor(picture.format, picture.paper));
    return Finish(files, picture, laid_out.picture, sheet->notes, out, err);
  }
  auto sheet =
      std::make_shared<const PatternSheet>(ReadPatternSheet(files, folder, old_layout, numbers));
  const SheetPicture laid_out =
      LayOutPatternSheet(sheet, PageModeFor(picture.format, picture.paper));
  return Finish(files, picture, laid_out.picture, sheet->notes, out, err);
}

int LogCommand(const GlobalOptions& global, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
  const FontsReleased fonts;
  CommandArgs command;
  int exit_code = kExitUsage;
  if (!SplitCommandArgs(args, 1, {}, {"--out", "--paper"}, command, err, exit_code)) {
    return exit_code;
  }
  if (command.positional.size() > 1) {
    return UsageError(err, texts::kUnexpectedArgument, command.positional[1]);
  }
  if (command.positional.empty()) return UsageError(err, texts::kLogArgs, "");
  PictureArgs picture;
  if (!ReadPictureArgs(command, "log.png", picture, err, exit_code)) return exit_code;

  FileServices files;
  if (!BuildFiles(global, files, err)) return kExitStartUp;
  std::string folder;
  if (!FolderOfArgument(files, command.positional[0], false, folder, err)) return kExitRefused;
  // A folder that holds none of the files of a converted folder (the title
  // sheets, X1.txt, X3.txt, X4.txt, X5.txt), or holds each empty, would draw an
  // empty sheet: it was never converted.
  bool has_data = false;
  for (const char* name :
       {"titl01.txt", "titl02.txt", "titl03.txt", "X1.txt", "X3.txt", "X4.txt", "X5.txt"}) {
    if (FileLength(files, folder + "\\" + name) > 0) has_data = true;
  }
  if (!has_data) {
    err << Utf8Of(texts::kLogNotConverted) << TerminalText(command.positional[0])
        << Utf8Of(texts::kLogNotConvertedEnd) << '\n';
    return kExitRefused;
  }
  std::string pattern_folder;
  if (!FolderSettingIfPresent(files, SettingsFile::kPatternFolder, pattern_folder, err)) {
    return kExitRefused;
  }

  auto log = std::make_shared<BoreholeLog>(ReadBoreholeLog(files, folder, pattern_folder));
  if (pattern_folder.empty()) log->notes.push_back(Cp932Text(texts::kNoPatternFolderSet));
  const PageMode mode = PageModeFor(picture.format, picture.paper);
  if (Status size = CheckLogSize(*log, mode); !size) {
    PrintStatus(err, size);
    return kExitRefused;
  }
  const LogPicture laid_out = LayOutBoreholeLog(log, mode);
  if (std::string note = LabelsLeftOutNote(laid_out); !note.empty()) {
    log->notes.push_back(std::move(note));
  }
  return Finish(files, picture, laid_out.picture, log->notes, out, err);
}

}  // namespace ver4
