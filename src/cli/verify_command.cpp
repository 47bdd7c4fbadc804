/*
 * Checks a converted folder, or a whole tree with --tree, against its source, and tells the result
 * as lines on out, as an optional JSON report and, for a tree, as an optional index.
 * RunVerifyCommand parses the arguments, installs a dry-run view in the context, lets
 * StartFolderCommand begin, then calls VerifyTree or VerifyFolder. Each FolderVerification goes
 * through PrintFolder for the terminal and, when a report is asked for, FolderJson; ExitOf turns
 * the list of them into the exit status. The report is written last because it carries that
 * status.
 */
#include "cli/verify_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "app/archive_index.h"
#include "app/run_report.h"
#include "cli/cli_ui.h"
#include "cli/command_args.h"
#include "cli/folder_command.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "run/run_conversion.h"
#include "run/verify.h"

namespace ver4 {

namespace {

using Json = nlohmann::ordered_json;

#ifndef VER4CONV_VERSION
// Used when the build defines no version; the value ends up in the report's program.version.
#define VER4CONV_VERSION "unknown"
#endif

// dump() of nlohmann::json throws on a string that is not UTF-8, so code page 932 text has to pass
// through here before it enters a document.
Json Text(const std::string& cp932) {
  return Cp932ToUtf8Lossy(cp932);
}

// These words are the values of "kind" in the report, so changing one changes the report's format.
// The switch has no default, which lets a compiler warn about a new enumerator; the return after
// it serves a value outside the enumeration.
const char* KindName(VerifyDifference::Kind kind) {
  switch (kind) {
    case VerifyDifference::Kind::kAltered:
      return "altered";
    case VerifyDifference::Kind::kDiffers:
      return "differs";
    case VerifyDifference::Kind::kMissing:
      return "missing";
    case VerifyDifference::Kind::kExtra:
      return "extra";
    case VerifyDifference::Kind::kOther:
      return "other";
  }
  return "differs";
}

// Unreadable is asked before Differs, so a folder that is both counts as unreadable. PrintFolder,
// ReportJson and the tree summary use the same order, and the four must agree.
const char* StatusName(const FolderVerification& folder) {
  return folder.Unreadable() ? "unreadable" : folder.Differs() ? "differs" : "same";
}

// A value between quotes, as the terminal shows it.
std::string Quoted(const std::string& cp932) {
  return "\"" + ForTerminal(cp932) + "\"";
}

// One line on out for each difference of folder, then one that says how the
// folder compares.
void PrintFolder(const FolderVerification& folder, const std::string& shown, std::ostream& out) {
  for (const VerifyDifference& d : folder.differences) {
    out << "  " << ForTerminal(d.file);
    // Lines and columns count from 1 here; 0 means that the difference has no such place, and the
    // part is left out.
    if (d.line > 0) out << ' ' << d.line << Utf8Of(texts::kVerifyLine);
    if (d.column > 0) {
      out << ' ' << d.column << Utf8Of(texts::kVerifyColumn);
      if (!d.column_name.empty()) out << "（" << d.column_name << "）";
    }
    out << ": ";
    switch (d.kind) {
      case VerifyDifference::Kind::kAltered:
        out << Utf8Of(texts::kVerifyAltered) << ForTerminal(d.why) << Utf8Of(texts::kVerifyBefore)
            << Quoted(d.expected) << Utf8Of(texts::kVerifyAfter) << Quoted(d.found);
        break;
      case VerifyDifference::Kind::kDiffers:
        // A kDiffers without a line concerns the file as a whole: expected and found are put bare
        // between the byte texts, not quoted as field values are.
        if (d.line == 0) {
          out << Utf8Of(texts::kVerifyBytes) << d.expected << Utf8Of(texts::kVerifyBytesFound)
              << d.found << Utf8Of(texts::kVerifyBytesEnd);
          break;
        }
        out << Utf8Of(texts::kVerifyExpected) << Quoted(d.expected) << Utf8Of(texts::kVerifyFound)
            << Quoted(d.found);
        break;
      case VerifyDifference::Kind::kMissing:
        out << Utf8Of(texts::kVerifyMissing);
        break;
      case VerifyDifference::Kind::kExtra:
        out << Utf8Of(texts::kVerifyExtra);
        break;
      case VerifyDifference::Kind::kOther:
        out << Utf8Of(texts::kVerifyOther);
        break;
    }
    out << '\n';
  }
  // The list may hold fewer entries than were found; the two more_ counts stand for the rest and
  // are told as one sum.
  if (folder.more_differences + folder.more_alterations > 0) {
    out << "  " << Utf8Of(texts::kVerifyMore) << folder.more_differences + folder.more_alterations
        << Utf8Of(texts::kVerifyMoreEnd) << '\n';
  }
  if (folder.Unreadable()) {
    out << Utf8Of(texts::kVerifyUnreadable) << shown << ": " << ForTerminal(folder.unreadable)
        << '\n';
  } else if (folder.Differs()) {
    out << Utf8Of(texts::kVerifyDiffers) << shown << '\n';
  } else {
    out << Utf8Of(texts::kVerifySame) << shown;
    // Alterations do not keep a folder from being the same; their number is only added to the
    // line.
    if (folder.Alterations() > 0) {
      out << Utf8Of(texts::kVerifySameAltered) << folder.Alterations()
          << Utf8Of(texts::kVerifySameAlteredEnd);
    }
    out << '\n';
  }
}

// One folder's record of the report. The keys keep the order of these assignments, as Json is an
// ordered_json.
Json FolderJson(const FolderVerification& folder) {
  Json f = Json::object();
  f["source"] = Text(folder.source);
  f["destination"] = Text(folder.destination);
  f["relative"] = Text(folder.relative);
  f["copy"] = folder.copy;
  f["status"] = StatusName(folder);
  // A default Json() is null, so a reader can tell "does not apply" from an empty text. Line,
  // column, column_name and why follow the same rule, while expected and found are strings even
  // when empty.
  f["unreadable"] = folder.Unreadable() ? Text(folder.unreadable) : Json();
  f["files_compared"] = folder.files_compared;
  f["alterations"] = folder.Alterations();
  Json list = Json::array();
  for (const VerifyDifference& d : folder.differences) {
    Json one = Json::object();
    one["kind"] = KindName(d.kind);
    one["file"] = Text(d.file);
    one["line"] = d.line > 0 ? Json(d.line) : Json();
    one["column"] = d.column > 0 ? Json(d.column) : Json();
    // column_name goes in without Text, and PrintFolder writes it without ForTerminal: unlike the
    // other texts it has to be UTF-8 already.
    one["column_name"] = d.column_name.empty() ? Json() : Json(d.column_name);
    one["expected"] = Text(d.expected);
    one["found"] = Text(d.found);
    one["why"] = d.why.empty() ? Json() : Text(d.why);
    list.push_back(std::move(one));
  }
  f["differences"] = std::move(list);
  f["more_differences"] = folder.more_differences;
  f["more_alterations"] = folder.more_alterations;
  return f;
}

// The differences of folder other than alterations and files not compared.
std::size_t DifferencesOf(const FolderVerification& folder) {
  std::size_t n = folder.more_differences;
  for (const VerifyDifference& d : folder.differences) {
    // The comparison adds 1 or 0. With more_differences 5 and a list of one altered, two differing
    // and one missing entry, the result is 5 + 3 = 8.
    n += d.kind != VerifyDifference::Kind::kAltered && d.kind != VerifyDifference::Kind::kOther;
  }
  return n;
}

// The report: its header, the folders (each already a JSON text, in the
// order checked), the totals of folders and the exit status.
std::string ReportJson(std::chrono::system_clock::time_point started, bool tree,
                       const std::string& source, const std::string& destination,
                       const std::vector<FolderVerification>& folders,
                       const std::string& folders_json, const std::string& refused,
                       int exit_status) {
  Json doc = Json::object();
  doc["report"] = "ver4conv verify report";
  doc["format"] = 1;
  doc["program"] = {{"name", "ver4conv"}, {"version", VER4CONV_VERSION}};
  doc["command"] = tree ? "verify --tree" : "verify";
  const std::time_t t = std::chrono::system_clock::to_time_t(started);
  std::tm utc{};
  // The time is given in UTC, which the final Z states; the text takes 20 characters and its end
  // mark, within the 32 of the buffer.
  gmtime_r(&t, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  doc["started"] = when;
  doc["source"] = Text(source);
  doc["destination"] = Text(destination);
  doc["refused"] = refused.empty() ? Json() : Text(refused);
  std::size_t same = 0, differs = 0, unreadable = 0, differences = 0, alterations = 0;
  for (const FolderVerification& folder : folders) {
    // The conditional yields one of the three counters itself, so each folder raises exactly one
    // and their sum is the number of folders.
    ++(folder.Unreadable() ? unreadable : folder.Differs() ? differs : same);
    alterations += folder.Alterations();
    differences += DifferencesOf(folder);
  }
  const Json totals = {{"folders", folders.size()},  {"same", same},
                       {"differs", differs},         {"unreadable", unreadable},
                       {"differences", differences}, {"alterations", alterations}};
  // The header's object, opened again for the folders, which are written as
  // they were checked rather than held as one document.
  std::string text = doc.dump(2);
  // Cuts the closing line of the indented dump so that more members can follow. This relies on doc
  // having members, since an empty object is dumped as "{}" without a line break.
  text.resize(text.size() - 2);  // "\n}"
  // folders_json brings its own line breaks and commas, starting with a line break; with no
  // folders the result is "folders": [].
  text += ",\n  \"folders\": [" + folders_json + (folders_json.empty() ? "" : "\n  ") + "],\n";
  text += "  \"totals\": " + totals.dump() + ",\n";
  text += "  \"exit_status\": " + std::to_string(exit_status) + "\n}\n";
  return text;
}

// An unreadable folder outranks a differing one wherever it stands: {differs, unreadable} gives
// kExitFailed, {same, differs} gives kExitRefused. An empty list gives kExitCompleted.
int ExitOf(const std::vector<FolderVerification>& folders) {
  int exit_code = kExitCompleted;
  for (const FolderVerification& folder : folders) {
    if (folder.Unreadable()) return kExitFailed;
    if (folder.Differs()) exit_code = kExitRefused;
  }
  return exit_code;
}

}  // namespace

// Usage errors return before anything is started, and a failed view or a kExitStartUp returns
// without a report. Other outcomes of start-up go on to the end, where the report is written if
// one was asked for.
int RunVerifyCommand(const GlobalOptions& global, const std::vector<std::string>& args,
                     std::ostream& out, std::ostream& err, std::istream& in) {
  const auto started = std::chrono::system_clock::now();
  CommandArgs split;
  int exit_code = kExitUsage;
  if (!SplitCommandArgs(args, 1, {"--tree"}, {"--report", "--index", "--jobs"}, split, err,
                        exit_code)) {
    return exit_code;
  }
  bool tree = false;
  std::string report_path, index_path;
  // --jobs: a whole number of threads, as for batch; one per processor without it.
  std::size_t jobs = std::max(1u, std::thread::hardware_concurrency());
  for (const auto& [name, value] : split.options) {
    if (name == "--tree") tree = true;
    if (name == "--report") report_path = value;
    if (name == "--index") index_path = value;
    if (name == "--jobs") {
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
      // The whole value must be a number from 1 to 256: "8x" leaves end at the x and is refused,
      // as are "0", "257" and an empty value.
      if (error != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 256) {
        return UsageError(err, texts::kBadJobs, value);
      }
    }
  }
  IndexKind index_kind = IndexKind::kCsv;
  if (!index_path.empty() && !tree) return UsageError(err, texts::kVerifyIndexNeedsTree);
  // IndexKindOf also sets index_kind from the file name, which later chooses between CSV and
  // GeoJSON.
  if (!index_path.empty() && !IndexKindOf(index_path, index_kind)) {
    return UsageError(err, texts::kBadIndexName, index_path);
  }
  if (split.positional.size() != 2) {
    return split.positional.size() > 2
               ? UsageError(err, texts::kUnexpectedArgument, split.positional[2])
               : UsageError(err, texts::kVerifyArgs);
  }
  FolderCommand command;
  command.mode = QuestionMode::kAnswerNo;
  command.quiet = true;
  command.one_run = !tree;
  command.typed_source = split.positional[0];
  command.typed_destination = split.positional[1];
  // Everything the command writes (start-up's files, the check's conversion)
  // goes into a view of the disk and goes with it.
  command.dry_run = true;
  // Declared before ctx, so it is destroyed after the context it is installed in.
  DryRunView view;
  if (const int made = view.Begin(command, err); made != 0) return made;
  Context ctx;
  view.Install(ctx);
  // The interface writes to err, which leaves out to the results.
  CliUserInterface ui("", "", command.mode, err, in, /*show_progress=*/false);
  std::string refusal;
  exit_code = StartFolderCommand(global, command, ctx, ui, err, refusal);
  if (exit_code == kExitStartUp) return exit_code;
  // Where start-up changed nothing, the view shows the disk as it is: the
  // checks read the disk itself, so that the view does not keep what they
  // look at (each folder's check has a view of its own).
  if (!view.HoldsChanges()) ctx.Process.Files.Fs = &RealHostFs();
  std::vector<FolderVerification> folders;
  std::string folders_json;
  // A non-zero status from start-up skips the checks; folders stays empty and the report then
  // shows the refusal text and that status.
  if (exit_code == 0) {
    if (tree) {
      // Each folder is told as it ends: its lines, and its record of the
      // report, so that only its counts stay.
      const auto told = [&](const FolderVerification& folder) {
        PrintFolder(folder, ForTerminal(folder.relative.empty() ? folder.source : folder.relative),
                    out);
        if (!report_path.empty()) {
          folders_json += (folders_json.empty() ? "\n    " : ",\n    ") + FolderJson(folder).dump();
        }
      };
      // told appends to folders_json without a lock, so its calls must not overlap, whatever the
      // number of jobs.
      TreeVerification result =
          VerifyTree(ctx, ui, ui.SourceText(), ui.DestinationText(), told, jobs);
      if (!result.refused) {
        PrintStatus(err, result.refused);
        refusal = result.refused.text;
        exit_code = kExitRefused;
      } else {
        folders = std::move(result.folders);
        for (const BatchSkip& skip : result.skipped) {
          err << Utf8Of(texts::kVerifySkipped) << ForTerminal(skip.folder) << ": "
              << ForTerminal(skip.text) << '\n';
        }
        exit_code = ExitOf(folders);
        std::size_t same = 0, differs = 0, unreadable = 0;
        for (const FolderVerification& folder : folders) {
          ++(folder.Unreadable() ? unreadable : folder.Differs() ? differs : same);
        }
        out << Utf8Of(texts::kVerifyTreeSummary) << folders.size() << Utf8Of(texts::kVerifyTreeSame)
            << same << Utf8Of(texts::kVerifyTreeDiffers) << differs
            << Utf8Of(texts::kVerifyTreeUnreadable) << unreadable << '\n';
        // The index is written for differing or unreadable folders too. A failure to write it
        // replaces the status of the checks, and the report below records the replaced one.
        if (!index_path.empty()) {
          const std::vector<IndexRow> rows = VerifiedIndexRows(ctx, folders);
          const Status written = WriteReportFile(
              index_path, index_kind == IndexKind::kCsv ? IndexCsv(rows) : IndexGeoJson(rows));
          if (!written) {
            err << Utf8Of(texts::kCannotWriteIndex) << index_path << '\n' << std::flush;
            exit_code = kExitFailed;
          }
        }
      }
    } else {
      std::string source = ui.SourceText(), destination = ui.DestinationText();
      if (!CheckFolderPath(ctx.Process.Files, ui, source) ||
          !CheckFolderPath(ctx.Process.Files, ui, destination)) {
        exit_code = kExitRefused;
      } else {
        // Only paths that CheckFolderPath accepted get here; each loses its last character before
        // it is checked and shown.
        source.pop_back();
        destination.pop_back();
        FolderVerification& folder = folders.emplace_back();
        VerifyFolder(ctx, source, destination, folder);
        PrintFolder(folder, ForTerminal(destination), out);
        if (!report_path.empty()) folders_json = "\n    " + FolderJson(folder).dump();
        exit_code = ExitOf(folders);
      }
    }
  }
  out << std::flush;
  if (report_path.empty()) return exit_code;
  // The report holds the status as it stands now; if writing it fails, the command returns
  // kExitFailed instead.
  const Status written =
      WriteReportFile(report_path, ReportJson(started, tree, ui.SourceText(), ui.DestinationText(),
                                              folders, folders_json, refusal, exit_code));
  if (!written) {
    PrintStatus(err, written);
    return kExitFailed;
  }
  return exit_code;
}

}  // namespace ver4
