/*
 * Gathers what a run did and writes it out as one JSON document. The setters copy outcomes and
 * settings into the report and resolve host paths while the context is at hand, so that Json can
 * build the text later from the report alone. Json walks the stored folders once, filling each
 * folder's record and the running totals in the same pass, and adds the archive's entries and
 * counts when a whole copy was recorded. WriteReportFile puts the text on disk, WriteBegunReport
 * does so early with a copy marked as interrupted, and BatchExitStatus reduces a batch's counts to
 * one exit code.
 */
#include "app/run_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/exit_status.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"

namespace ver4 {

namespace {

using Json = nlohmann::ordered_json;

#ifndef VER4CONV_VERSION
#define VER4CONV_VERSION "unknown"
#endif

// Core text (code page 932) as JSON text; a byte without a form is U+FFFD.
Json Text(const std::string& cp932) {
  return Cp932ToUtf8Lossy(cp932);
}

// Starts from an explicit array, so that an empty list is written as [] and not as null.
Json Texts(const std::vector<std::string>& cp932) {
  Json out = Json::array();
  for (const std::string& text : cp932) out.push_back(Text(text));
  return out;
}

// The host path of a drive-letter path; empty when it has none.
std::string HostOf(Context& ctx, const std::string& path) {
  // An empty result covers both an unset path and one that ResolvePath found a problem with. Place
  // turns it into a null host, so a path that cannot be resolved does not stop the report.
  if (path.empty()) return "";
  const ResolvedPath r = ResolvePath(ctx.Process.Files, path);
  return r.problem == PathProblem::kNone ? r.host : "";
}

// A default-made Json is null, so both keys are present even when a value is not known. The path
// is converted from code page 932, while the host path goes in as the bytes it has.
Json Place(const std::string& path, const std::string& host) {
  Json out = Json::object();
  out["path"] = path.empty() ? Json() : Text(path);
  out["host"] = host.empty() ? Json() : Json(host);
  return out;
}

// A negative count means that none is known and becomes null; 0 stays a real count.
Json Count(int64_t count) {
  return count < 0 ? Json() : Json(count);
}

// These words are part of the report's format, so changing one changes what readers of the file
// must match. The switch has no default, which lets a compiler warn about a status added later; a
// value outside the enumeration is reported as failed.
const char* StatusName(FolderStatus status) {
  switch (status) {
    case FolderStatus::kConverted:
      return "converted";
    case FolderStatus::kRefused:
      return "refused";
    case FolderStatus::kFailed:
      return "failed";
    case FolderStatus::kUnconfirmed:
      return "unconfirmed";
    case FolderStatus::kKept:
      return "kept";
  }
  return "failed";
}

const char* FateName(EntryFate fate) {
  switch (fate) {
    case EntryFate::kCopied:
      return "copied";
    case EntryFate::kAlreadyNew:
      return "already_new";
    case EntryFate::kFailed:
      return "failed";
    case EntryFate::kSkipped:
      return "skipped";
    case EntryFate::kLeft:
      return "left";
  }
  return "failed";
}

const char* RoleName(SoilPart::Role role) {
  switch (role) {
    case SoilPart::kAdmixture:
      return "admixture";
    case SoilPart::kQuality:
      return "quality";
    case SoilPart::kBase:
      return "base";
  }
  return "base";
}

// The time is turned into UTC before it is formatted, which is what the closing Z states.
// Fractions of a second are dropped: the epoch itself gives 1970-01-01T00:00:00Z, 20 characters,
// well within the buffer.
std::string Iso8601(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Sums over the folders of one report. converted, refused, failed and kept share out the folders,
// so these four add up to folders; unconfirmed is a part of converted and must not be added again.
struct Totals {
  int64_t folders = 0, converted = 0, refused = 0, failed = 0, unconfirmed = 0, kept = 0;
  int64_t old_files = 0, records_in = 0, new_files = 0, lines_out = 0;
  int64_t soils_registered = 0, names_added = 0, alterations = 0;
};

// The values a folder's run wrote other than the old files held them.
Json Alterations(const std::vector<Alteration>& alterations) {
  Json out = Json::array();
  for (const Alteration& a : alterations) {
    out.push_back({{"file", Text(a.file)},
                   {"line", a.line},
                   {"old_file", Text(a.old_file)},
                   {"old_line", a.old_line == 0 ? Json() : Json(a.old_line)},
                   {"before", Text(a.before)},
                   {"after", Text(a.after)},
                   {"why", Text(Cp932Text(a.why))}});
  }
  return out;
}

}  // namespace

RunReport::RunReport(std::string command, std::chrono::system_clock::time_point started)
    : command_(std::move(command)), started_(started) {}

// Must be called after start-up has filled in the two pattern folders, since their values are
// copied here and not looked up again.
void RunReport::SetRun(Context& ctx, const std::string& source, const std::string& destination) {
  system_dir_ = ctx.Process.Files.SystemDir;
  pattern_folder_ = ctx.Process.Patterns.PatternFolder;
  pattern_folder_host_ = HostOf(ctx, ctx.Process.Patterns.PatternFolder);
  old_pattern_folder_ = ctx.Process.Patterns.OldPatternFolder;
  old_pattern_folder_host_ = HostOf(ctx, ctx.Process.Patterns.OldPatternFolder);
  source_ = source;
  source_host_ = HostOf(ctx, source);
  destination_ = destination;
  destination_host_ = HostOf(ctx, destination);
}

// Keeps a copy of the outcome, so the caller's may go. The order of the calls is the order of the
// records in the document.
void RunReport::AddFolder(Context& ctx, const FolderOutcome& folder) {
  folders_.push_back(
      {folder, HostOf(ctx, folder.folder.source), HostOf(ctx, folder.folder.destination)});
}

void RunReport::SetArchive(Context& ctx, const BatchResult& result) {
  whole_ = result.whole;
  // Without a whole copy nothing more is stored, and Json leaves out "entries" and "counts"
  // because it tests the same flag.
  if (!whole_) return;
  entries_.clear();
  for (const EntryOutcome& e : result.entries) {
    entries_.push_back({e, HostOf(ctx, e.entry.source)});
  }
  // Kept as a list of pairs so that the counts appear in this order. The names are held as bare
  // pointers, which works because they are string literals; a name built at run time would have to
  // be stored elsewhere.
  counts_ = {{"entries", result.Total()},
             {"converted", result.converted},
             {"refused", result.refused_count},
             {"failed", result.failed},
             {"kept", result.kept},
             {"left", result.left},
             {"copied", result.copied},
             {"already_new", result.already_new},
             {"copy_failed", result.copy_failed},
             {"skipped", result.skipped},
             {"entries_left", result.entries_left}};
}

// Inside the class the name Json means this method, so the JSON type has to be written with its
// namespace. The type keeps keys in the order they are added, so the order of the statements is
// the order in the file.
std::string RunReport::Json(std::optional<int> exit_status) const {
  ::ver4::Json doc = ::ver4::Json::object();
  doc["report"] = "ver4conv run report";
  doc["format"] = 1;
  doc["program"] = {{"name", "ver4conv"}, {"version", VER4CONV_VERSION}};
  doc["command"] = command_;
  doc["started"] = Iso8601(started_);
  // These two keys appear only when true; a reader has to take a missing key as false.
  if (dry_run_) doc["dry_run"] = true;
  if (interrupted_) doc["interrupted"] = true;
  doc["system_dir"] = system_dir_;
  doc["pattern_folder"] = Place(pattern_folder_, pattern_folder_host_);
  doc["old_pattern_folder"] = Place(old_pattern_folder_, old_pattern_folder_host_);
  doc["source"] = Place(source_, source_host_);
  doc["destination"] = Place(destination_, destination_host_);
  doc["refused"] = refused_.empty() ? ::ver4::Json() : Text(refused_);

  Totals totals;
  ::ver4::Json folders = ::ver4::Json::array();
  for (const Folder& f : folders_) {
    const FolderOutcome& o = f.outcome;
    ++totals.folders;
    // A folder converted but not confirmed on disk is one of the converted.
    const bool done =
        o.status == FolderStatus::kConverted || o.status == FolderStatus::kUnconfirmed;
    // The conditional yields the counter itself, not its value, so the increment reaches exactly
    // one of the four. A status not named here counts as failed, in line with StatusName.
    ++(done                                 ? totals.converted
       : o.status == FolderStatus::kRefused ? totals.refused
       : o.status == FolderStatus::kKept    ? totals.kept
                                            : totals.failed);
    if (o.status == FolderStatus::kUnconfirmed) ++totals.unconfirmed;
    ::ver4::Json folder = ::ver4::Json::object();
    folder["source"] = Place(o.folder.source, f.source_host);
    folder["destination"] = Place(o.folder.destination, f.destination_host);
    folder["status"] = StatusName(o.status);
    folder["messages"] = Texts(o.messages);
    folder["warnings"] = Texts(o.record.warnings);
    // What a run that did not complete told never took effect.
    ::ver4::Json files = ::ver4::Json::array();
    ::ver4::Json soils = ::ver4::Json::array();
    ::ver4::Json names = ::ver4::Json::array();
    // A folder that is not done still gets its "files", "soils_registered" and "names_added" keys,
    // each with an empty array, and adds nothing to these totals.
    if (done) {
      for (const ConvertedFiles& step : o.record.files) {
        ::ver4::Json old_files = ::ver4::Json::array(), new_files = ::ver4::Json::array();
        for (const FileCount& file : step.old_files) {
          old_files.push_back({{"name", Text(file.name)}, {"records", Count(file.count)}});
          ++totals.old_files;
          // An unknown count is negative and must not lower the sum: counts of 5, -1 and 3 give 8
          // records in, though three files are counted.
          totals.records_in += std::max<int64_t>(file.count, 0);
        }
        for (const FileCount& file : step.new_files) {
          new_files.push_back({{"name", Text(file.name)}, {"lines", Count(file.count)}});
          ++totals.new_files;
          totals.lines_out += std::max<int64_t>(file.count, 0);
        }
        files.push_back({{"old", old_files}, {"new", new_files}});
      }
      for (const RegisteredSoil& soil : o.record.soils) {
        ::ver4::Json parts = ::ver4::Json::array();
        for (const SoilPart& part : soil.parts) {
          // The soil's index counts from 0 in memory and from 1 in the report, so index 0 is
          // written as 1.
          parts.push_back({{"soil", part.soil + 1},
                           {"part", RoleName(part.role)},
                           {"code", part.code},
                           {"name", Text(part.name)},
                           {"old_pattern", part.old_pattern}});
        }
        soils.push_back({{"code", Text(soil.code)},
                         {"pattern", soil.pattern},
                         {"new_pattern", soil.new_pattern},
                         {"description", Text(soil.description)},
                         {"alternation", soil.alternation},
                         {"parts", parts}});
        ++totals.soils_registered;
      }
      for (const AddedName& name : o.record.names) {
        names.push_back(
            {{"table", Text(name.table)}, {"code", Text(name.code)}, {"name", Text(name.name)}});
        ++totals.names_added;
      }
    }
    folder["files"] = files;
    folder["soils_registered"] = soils;
    folder["names_added"] = names;
    // The values a completed run altered, or those that refused a strict one.
    const bool listed = done || o.status == FolderStatus::kRefused;
    folder["alterations"] = Alterations(listed ? o.record.alterations : std::vector<Alteration>{});
    // Takes the count the record keeps, not the length of the list. The alterations of a refused
    // folder are listed above but stay out of the total, as none of them was written.
    if (done) totals.alterations += o.record.altered;
    folders.push_back(folder);
  }
  doc["folders"] = folders;
  doc["totals"] = {{"folders", totals.folders},
                   {"converted", totals.converted},
                   {"refused", totals.refused},
                   {"failed", totals.failed},
                   {"unconfirmed", totals.unconfirmed},
                   {"kept", totals.kept},
                   {"old_files", totals.old_files},
                   {"records_in", totals.records_in},
                   {"new_files", totals.new_files},
                   {"lines_out", totals.lines_out},
                   {"soils_registered", totals.soils_registered},
                   {"names_added", totals.names_added},
                   {"alterations", totals.alterations}};
  if (whole_) {
    // Each entry that is not a borehole folder (those are the folders above);
    // the counts of every entry below the source root add up to "entries".
    ::ver4::Json entries = ::ver4::Json::array();
    for (const Entry& e : entries_) {
      const EntryOutcome& o = e.outcome;
      entries.push_back({{"path", Text(o.entry.relative)},
                         {"source", Place(o.entry.source, e.source_host)},
                         {"kind", o.entry.folder ? "folder" : "file"},
                         {"status", FateName(o.fate)},
                         {"messages", Texts(o.messages)}});
    }
    doc["entries"] = entries;
    ::ver4::Json counts = ::ver4::Json::object();
    for (const auto& [name, count] : counts_) counts[name] = count;
    doc["counts"] = counts;
  }
  // Null tells a reader that the command had no exit status yet, as in the report written at the
  // beginning of a run.
  doc["exit_status"] = exit_status ? ::ver4::Json(*exit_status) : ::ver4::Json();
  // Host paths and the system directory are not converted and may hold bytes that are not UTF-8.
  // With the replace handler such bytes become U+FFFD; the default handler would throw and lose
  // the whole report.
  return doc.dump(2, ' ', false, ::ver4::Json::error_handler_t::replace) + "\n";
}

// The first test that holds decides, so the order is the ranking: with one copy failure, two
// unconfirmed folders and three refusals the result is kExitFailed. Kept folders do not affect it.
int BatchExitStatus(const BatchResult& result) {
  return result.failed + result.copy_failed > 0      ? kExitFailed
         : result.unconfirmed > 0                    ? kExitUnconfirmed
         : result.refused_count + result.skipped > 0 ? kExitRefused
                                                     : kExitCompleted;
}

Status WriteReportFile(const std::string& path, const std::string& text) {
  const auto failed = [&] {
    return Status::Fail(Cp932Text(texts::kCannotWriteReport) + Utf8ToCp932ForDisplay(path));
  };
  // A report file (or a new one) is replaced whole: written beside it and
  // renamed over it, so that a run killed while it writes leaves the report
  // before, never half of one. Anything else (/dev/stdout, a pipe) is written
  // as it is.
  struct stat st;
  const bool missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  if (!missing && !S_ISREG(st.st_mode)) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes what is still buffered, so an error may only show here; the stream is tested
    // once more afterwards.
    if (out) out.close();
    return out ? Status::Ok() : failed();
  }
  // The temporary file lies in the same directory because rename cannot replace a file across file
  // systems. The process number keeps two programs writing the same report apart, and O_EXCL makes
  // the open fail if the name is taken.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        missing ? 0666 : (st.st_mode & 0777));
  if (fd < 0) return failed();
  bool ok = true;
  // write may take only part of the text: of 10000 bytes it may accept 4096, and the next turn
  // then offers the remaining 5904. An interrupted call is repeated, while a result of 0 counts as
  // a failure so that the loop cannot spin forever.
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // A write error may be reported only on closing, so this has to be checked before the rename
  // replaces the earlier report.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return Status::Ok();
  ::unlink(temp.c_str());
  return failed();
}

void WriteBegunReport(const std::string& path, const RunReport& report) {
  if (path.empty()) return;
  // Works on a copy, so that the caller's report is not marked as interrupted when it is written
  // at the end.
  RunReport begun = report;
  begun.SetInterrupted(true);
  (void)WriteReportFile(path, begun.Json(std::nullopt));
}

}  // namespace ver4
