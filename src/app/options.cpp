#include "app/options.h"

#include <algorithm>
#include <filesystem>

#include "platform/cp932.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "platform/host_names.h"
#include "platform/system_dir.h"
#include "platform/texts.h"

namespace ver4 {

namespace {

Status Failure(std::u8string_view text, std::string_view argument) {
  return Status::Fail(Cp932Text(text) + HostPathForDisplay(argument));
}

// Host path in a clean absolute form: "." and ".." resolved by name, no final
// "/" except for the root itself.
std::string CleanHostPath(std::string_view host) {
  std::string clean = std::filesystem::path(host).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

// The drive-letter form of an absolute host path; a failure names typed, the
// argument as given.
Status HostToDrivePath(const FileServices& ctx, std::string_view host, std::string_view typed,
                       std::string& drive_path) {
  std::string clean = CleanHostPath(host);
  std::optional<std::string> drive = ctx.Drives.ToDrivePath(clean);
  if (!drive) {
    // A name without a code page 932 name (neither UTF-8 with a code page 932
    // form nor code page 932 bytes, or one with a "\" in it) is the reason
    // when a mapped drive holds the path.
    bool has_names = true;
    for (const auto& name : std::filesystem::path(clean).relative_path()) {
      if (!Cp932NameOf(name.string())) has_names = false;
    }
    return Failure(has_names ? texts::kNoDriveForPath : texts::kNoCp932Form, typed);
  }
  drive_path = *drive;
  // A mapped root comes back as "C:\"; a path box names a drive root as "C:".
  if (drive_path.size() == 3 && drive_path.ends_with(":\\")) drive_path.pop_back();
  return Status::Ok();
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A host path made absolute from the working directory.
std::string AbsoluteHostPath(std::string_view host) {
  if (host.starts_with("/")) return std::string(host);
  std::error_code ec;
  return (std::filesystem::current_path(ec) / std::string(host)).string();
}

}  // namespace

Status ExtractGlobalOptions(std::vector<std::string>& args, GlobalOptions& out) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    std::string name;
    std::optional<std::string> value;
    if (arg == "--system-dir" || arg == "--drive") {
      name = arg;
      if (i + 1 >= args.size()) return Failure(texts::kOptionNeedsValue, arg);
      value = args[++i];
    } else if (arg.starts_with("--system-dir=")) {
      name = "--system-dir";
      value = arg.substr(std::string("--system-dir=").size());
    } else if (arg.starts_with("--drive=")) {
      name = "--drive";
      value = arg.substr(std::string("--drive=").size());
    } else {
      rest.push_back(arg);
      continue;
    }
    if (value->empty()) return Failure(texts::kOptionNeedsValue, name);
    if (name == "--system-dir") {
      out.system_dir = *value;
    } else {
      out.drives.push_back(*value);
    }
  }
  args = std::move(rest);
  return Status::Ok();
}

Status BuildContext(const GlobalOptions& options, FileServices& ctx) {
  // A relative --system-dir is taken from the working directory.
  ctx.SystemDir = CleanHostPath(AbsoluteHostPath(ChooseSystemDir(options.system_dir)));
  Status file = ctx.Drives.LoadFile(ctx.SystemDir + "/" + kDriveMapFileName);
  if (!file) return file;
  for (const std::string& flag : options.drives) {
    Status set = ctx.Drives.SetFromFlag(flag);
    if (!set) return set;
  }
  return Status::Ok();
}

bool IsDriveLetterArgument(std::string_view argument) {
  const std::size_t first = argument.find_first_not_of(' ');
  if (first == std::string_view::npos) return true;  // the empty path box
  const std::string_view text = argument.substr(first);
  // A host path never holds a "\\" (the host names of this program hold
  // none): a text that does is a path box text, whatever it begins with
  // (NEW\\B-1, :\\NEW, CC:\\NEW), and the run judges it as the window would.
  // Code page 932 bytes are walked by character: the 0x5C inside ソ is no "\\".
  const bool backslash = SpellingOf(text) == HostSpelling::kCp932
                             ? FindChar(text, '\\') != kNoPos
                             : text.find('\\') != std::string_view::npos;
  return backslash || (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':');
}

Status PathBoxText(const FileServices& ctx, std::string_view argument, std::string& box_text) {
  if (!IsDriveLetterArgument(argument)) {
    return HostToDrivePath(ctx, AbsoluteHostPath(argument), argument, box_text);
  }
  // UTF-8, or, where the text is not UTF-8, code page 932 bytes (typed under
  // a Shift JIS locale, or pasted from a name unpacked from a Windows archive).
  std::optional<std::string> text = Utf8ToCp932(argument);
  if (!text && SpellingOf(argument) == HostSpelling::kCp932) text = std::string(argument);
  if (!text) return Failure(texts::kNoCp932Form, argument);
  // "C:" alone is a drive root; anything after the drive without a single "\"
  // is what the shell leaves of a path typed without quotes.
  const std::string trimmed = Trim(*text);
  // A "/" in its place is what was typed, not what the shell left: the hint
  // shows the same path with "\\".
  if (trimmed.size() > 2 && trimmed[1] == ':' && FindChar(trimmed, '\\') == kNoPos) {
    if (FindChar(trimmed, '/') != kNoPos) {
      std::string with_backslashes = trimmed;
      std::replace(with_backslashes.begin(), with_backslashes.end(), '/', '\\');
      return Status::Fail(Cp932Text(texts::kNoBackslash) + *text + Cp932Text(texts::kSlashInPath) +
                          with_backslashes + Cp932Text(texts::kSlashInPathEnd));
    }
    return Status::Fail(Cp932Text(texts::kNoBackslash) + *text + Cp932Text(texts::kQuoteThePath));
  }
  box_text = *text;
  return Status::Ok();
}

Status CheckFolderArgument(FileServices& ctx, std::string_view box_text, std::string_view typed,
                           bool must_exist) {
  std::string folder = Trim(box_text);
  if (folder.size() < 2 || folder[1] != ':' || !IsAsciiLetter(folder[0])) return Status::Ok();
  if (FindChar(folder, '*') != kNoPos || FindChar(folder, '?') != kNoPos) return Status::Ok();
  if (CharCount(folder) == 2 || MidChars(folder, 2, 1) != "\\") {
    folder = folder.substr(0, 2) + "\\" + folder.substr(2);
  }
  const char letter = folder[0] >= 'a' ? static_cast<char>(folder[0] - 'a' + 'A') : folder[0];
  const std::string drive(1, letter);
  const std::string drive_map_file = HostPathForDisplay(ctx.SystemDir + "/" + kDriveMapFileName);
  const std::string shown = HostPathForDisplay(typed);
  const ResolvedPath resolved = ResolvePath(ctx, folder);
  switch (resolved.problem) {
    case PathProblem::kNoSuchDrive:
      return Status::Fail(shown + ": " + Cp932Text(texts::kDriveUnmapped) +
                          Cp932Text(texts::kMapWithFlag) + drive +
                          Cp932Text(texts::kMapWithFlagOrFile) + drive_map_file +
                          Cp932Text(texts::kMapWithFlagOrFileEnd));
    case PathProblem::kNotReady:
      return Status::Fail(shown + ": " + Cp932Text(texts::kDriveFolderMissing) + drive +
                          ": = " + HostPathForDisplay(ctx.Drives.Root(letter).value_or("")) +
                          Cp932Text(texts::kCheckDriveMap) + drive_map_file +
                          Cp932Text(texts::kCheckDriveMapEnd));
    case PathProblem::kThroughFile:
      if (must_exist) return Failure(texts::kSourceNotFound, typed);
      // A destination below a file can never be made.
      return Status::Fail(Cp932Text(texts::kCannotCreateFolder) + shown +
                          Cp932Text(texts::kReasonNotAFolder));
    case PathProblem::kNone:
      if (must_exist && resolved.kind == EntryKind::kMissing) {
        return Failure(texts::kSourceNotFound, typed);
      }
      // Missing, a destination is made; anything but a folder is refused.
      if (resolved.kind != EntryKind::kFolder && resolved.kind != EntryKind::kMissing) {
        return Failure(texts::kNotAFolder, typed);
      }
      return Status::Ok();
    default:
      // A clash of letter case and the like: the run refuses it in its own words.
      return Status::Ok();
  }
}

}  // namespace ver4
