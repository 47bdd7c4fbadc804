#include "app/options.h"

#include <filesystem>

#include "platform/cp932.h"
#include "platform/drive_map.h"
#include "platform/system_dir.h"
#include "platform/texts.h"

namespace ver4 {

namespace {

// Code page 932 of an argument for a message: characters without a form are
// shown as "?", so that a message can always name what the user typed.
std::string MessageTextOf(std::string_view utf8) {
  if (auto whole = Utf8ToCp932(utf8)) return *whole;
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
    if (i + len > utf8.size()) len = utf8.size() - i;
    auto one = Utf8ToCp932(utf8.substr(i, len));
    out += one ? *one : std::string("?");
    i += len;
  }
  return out;
}

Status Failure(std::u8string_view text, std::string_view argument) {
  return Status::Fail(Cp932Text(text) + MessageTextOf(argument));
}

// Host path in a clean absolute form: "." and ".." resolved by name, no final
// "/" except for the root itself.
std::string CleanHostPath(std::string_view host) {
  std::string clean = std::filesystem::path(host).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

Status HostToDrivePath(const FileServices& ctx, std::string_view host, std::string& drive_path) {
  std::string clean = CleanHostPath(host);
  std::optional<std::string> drive = ctx.Drives.ToDrivePath(clean);
  if (!drive) {
    // A name without a drive-letter form (no code page 932 form, or a "\" in
    // it) is the reason when a mapped drive holds the path.
    const std::optional<std::string> cp932 = Utf8ToCp932(clean);
    const bool has_form = cp932 && FindChar(*cp932, '\\') == kNoPos && Cp932ToUtf8(*cp932) == clean;
    return Failure(has_form ? texts::kNoDriveForPath : texts::kNoCp932Form, host);
  }
  drive_path = *drive;
  // A mapped root comes back as "C:\"; a path box names a drive root as "C:".
  if (drive_path.size() == 3 && drive_path.ends_with(":\\")) drive_path.pop_back();
  return Status::Ok();
}

bool HasDriveLetter(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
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
  ctx.SystemDir = CleanHostPath(ChooseSystemDir(options.system_dir));
  if (!ctx.SystemDir.starts_with("/")) {
    // A relative --system-dir is taken from the working directory.
    std::error_code ec;
    ctx.SystemDir = CleanHostPath((std::filesystem::current_path(ec) / ctx.SystemDir).string());
  }
  Status file = ctx.Drives.LoadFile(ctx.SystemDir + "/" + kDriveMapFileName);
  if (!file) return file;
  for (const std::string& flag : options.drives) {
    Status set = ctx.Drives.SetFromFlag(flag);
    if (!set) return set;
  }
  return Status::Ok();
}

Status PathBoxText(const FileServices& ctx, std::string_view argument, std::string& box_text) {
  if (argument.starts_with("/")) return HostToDrivePath(ctx, argument, box_text);
  std::optional<std::string> text = Utf8ToCp932(argument);
  if (!text) return Failure(texts::kNoCp932Form, argument);
  box_text = *text;
  return Status::Ok();
}

Status FolderArgumentToDrivePath(const FileServices& ctx, std::string_view argument,
                                 std::string& drive_path) {
  if (HasDriveLetter(argument)) return PathBoxText(ctx, argument, drive_path);
  std::string host(argument);
  if (!host.starts_with("/")) {
    std::error_code ec;
    host = (std::filesystem::current_path(ec) / host).string();
  }
  return HostToDrivePath(ctx, host, drive_path);
}

}  // namespace ver4
