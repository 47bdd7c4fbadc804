/*
 * Splits a command's arguments into options and positional arguments, and prints the errors and
 * warnings that commands share. SplitCommandArgs appends to the caller's CommandArgs from left to
 * right and stops at the first bad argument, which goes through UsageError. Once a run is over,
 * PrintAlterations sums up the altered values and WithReport settles the exit status. Nothing is
 * kept between calls.
 */
#include "cli/command_args.h"

#include <optional>
#include <ostream>

#include "app/run_report.h"
#include "cli/cli_ui.h"
#include "cli/command_line.h"
#include "convert/run_facts.h"
#include "platform/texts.h"

namespace ver4 {

namespace {

constexpr const char* kProgram = "ver4conv";

}  // namespace

// detail_utf8 is written as it stands, so a caller that puts a name in it escapes it first, as the
// overload below does with its argument.
int UsageError(std::ostream& err, const std::string& detail_utf8) {
  err << kProgram << ": " << Utf8Of(texts::kUsageError) << detail_utf8 << '\n'
      << Utf8Of(texts::kSeeHelp) << '\n';
  return kExitUsage;
}

int UsageError(std::ostream& err, std::u8string_view text, const std::string& argument) {
  return UsageError(err, Utf8Of(text) + TerminalText(argument));
}

void PrintStatus(std::ostream& err, const Status& status) {
  err << ForTerminal(status.text) << '\n';
}

bool SplitCommandArgs(const std::vector<std::string>& args, std::size_t first,
                      const std::vector<std::string>& flags,
                      const std::vector<std::string>& takes_value, CommandArgs& out,
                      std::ostream& err, int& exit_code) {
  auto is_one_of = [](const std::string& s, const std::vector<std::string>& list) {
    for (const std::string& x : list) {
      if (s == x) return true;
    }
    return false;
  };
  bool options_end = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" are positional, and after the first "--" so is the rest, a
    // second "--" included.
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      out.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (std::size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (is_one_of(name, flags) && !value) {
      out.options.emplace_back(name, "");
    } else if (is_one_of(name, takes_value)) {
      if (!value) {
        if (i + 1 >= args.size()) {
          exit_code = UsageError(err, texts::kOptionNeedsValue, name);
          return false;
        }
        // The next argument is taken whatever it looks like, even "--yes" or "--"; ++i keeps the
        // loop from reading it again.
        value = args[++i];
      }
      out.options.emplace_back(name, *value);
    } else {
      exit_code = UsageError(err, texts::kUnknownOption, arg);
      return false;
    }
  }
  return true;
}

int WithReport(const std::string& path, const RunReport& report, int exit_status,
               std::ostream& err) {
  if (path.empty()) return exit_status;
  // The JSON carries exit_status as it was before the write; a failed write replaces it with
  // kExitFailed, whatever the run returned.
  if (Status written = WriteReportFile(path, report.Json(exit_status)); !written) {
    PrintStatus(err, written);
    return kExitFailed;
  }
  return exit_status;
}

void PrintAlterations(std::ostream& err, const std::vector<ShownAlteration>& alterations,
                      int64_t altered, bool reported) {
  if (altered <= 0) return;
  constexpr std::size_t kShown = kShownAlterations;
  err << Utf8Of(texts::kWarning) << Utf8Of(texts::kAlteredCount) << altered
      << Utf8Of(texts::kAlteredCountUnit);
  for (std::size_t i = 0; i < alterations.size() && i < kShown; ++i) {
    const ShownAlteration& shown = alterations[i];
    const Alteration& a = *shown.alteration;
    if (i > 0) err << Utf8Of(texts::kAlteredSeparator);
    if (!shown.folder.empty()) err << ForTerminal(shown.folder) << ' ';
    err << ForTerminal(a.file) << ' ' << a.line << Utf8Of(texts::kAlteredLine)
        << ForTerminal(a.before) << Utf8Of(texts::kAlteredArrow) << ForTerminal(a.after)
        << Utf8Of(texts::kAlteredClose);
  }
  // altered is the full count, alterations perhaps just its start: of 5 altered values three are
  // listed and this note follows; of 3 it is left out.
  if (altered > static_cast<int64_t>(kShown)) err << Utf8Of(texts::kAlteredMore);
  err << Utf8Of(texts::kAlteredCountEnd);
  if (!reported) {
    err << Utf8Of(texts::kAlteredAskReport);
  } else {
    err << Utf8Of(texts::kAlteredSeeReport);
  }
  err << '\n' << std::flush;
}

}  // namespace ver4
