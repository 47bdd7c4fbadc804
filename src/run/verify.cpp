#include "run/verify.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "context.h"
#include "convert/data/families.h"
#include "convert/data/sequence.h"
#include "convert/data/step_frame.h"
#include "convert/titles/titles.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/overlay_host_fs.h"
#include "platform/texts.h"
#include "records/format.h"
#include "records/record_file.h"
#include "run/batch.h"
#include "run/run_conversion.h"
#include "tables/pattern_session.h"
#include "tables/text_table.h"

namespace ver4 {

namespace {

// Differences listed per file; a file cut short far from its end would
// otherwise list every line after the cut.
constexpr std::size_t kListedPerFile = 100;
// Alterations listed per folder: they are the conversion's own, which its run
// report lists whole; the check names the first and counts them all.
constexpr std::size_t kAlterationsListed = 20;

// The family that writes new_file and the index of that file among its new
// files, or nullptr.
const FamilyDescription* FamilyOfNewFile(std::string_view new_file, std::size_t& index) {
  const std::string folded = FoldAsciiCase(new_file);
  for (const FamilyDescription& family : AllFamilies()) {
    for (std::size_t i = 0; i < family.new_files.size(); ++i) {
      if (FoldAsciiCase(family.new_files[i]) == folded) {
        index = i;
        return &family;
      }
    }
  }
  return nullptr;
}

// Whether name is a file of the old or the new layout: an old or new file of a
// family, or a title file (old titl1.txt ... titl5.txt, titl21.txt, g102.txt;
// new titl01.txt ... titl03.txt).
bool IsLayoutFile(std::string_view name) {
  const std::string folded = FoldAsciiCase(name);
  if ((folded.starts_with("titl") && folded.ends_with(".txt")) || folded == "g102.txt") {
    return true;
  }
  for (const FamilyDescription& family : AllFamilies()) {
    for (const char* file : family.old_files) {
      if (FoldAsciiCase(file) == folded) return true;
    }
    for (const char* file : family.new_files) {
      if (FoldAsciiCase(file) == folded) return true;
    }
  }
  return false;
}

// Whether the lines of family begin with the line head of the record-by-record
// step (the line number and the depth of field 2).
bool HasLineHead(const FamilyDescription& family) {
  return family.shape == FamilyShape::kRecords || family.shape == FamilyShape::kLayers;
}

// The columns of a line of the family's first new file, each repeat its own.
std::vector<const Column*> LineColumns(const FamilyDescription& family) {
  std::vector<const Column*> columns;
  if (HasLineHead(family)) {
    for (const Column& column : LineHeadColumns()) columns.push_back(&column);
  }
  for (const Column& column : family.columns) {
    for (int r = 0; r < column.repeat; ++r) columns.push_back(&column);
  }
  return columns;
}

// A text split at every line end (CR LF) of the new files; the rest after the
// last line end is a line of its own when it is not empty.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The values of a line of the new layout: its texts between commas. (A value
// that holds a comma of its own splits in two; the line is then compared
// whole.)
std::vector<std::string_view> Values(std::string_view line) {
  std::vector<std::string_view> values;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      values.push_back(line.substr(start));
      return values;
    }
    values.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

// The alterations that the conversion in the view tells, as they come.
class AlterationsHeard final : public RunFacts {
 public:
  void ValueAltered(const Alteration& alteration) override { heard.push_back(alteration); }
  bool CountsFiles() const override { return false; }
  std::vector<Alteration> heard;
};

struct Found {
  std::string name;
  std::string bytes;
};

class FolderCheck {
 public:
  // copy: the destination is a copy of the source as it is (a folder already
  // in the new layout, which a batch copies), not its conversion.
  FolderCheck(Context& ctx, FolderVerification& result, bool copy = false)
      : ctx_(ctx), result_(result), copy_(copy) {}

  void Run();

 private:
  bool Convert(std::vector<Found>& expected);
  bool ReadAsItIs(std::vector<Found>& expected);
  void CompareFile(const std::string& name, std::string_view expected, std::string_view found);
  void ListAlterations(const std::string& name, std::string_view found);
  void Add(VerifyDifference difference);
  bool CodeNamesDescription(std::string_view code, std::string_view description);
  void Unreadable(const std::string& text) {
    if (result_.unreadable.empty()) result_.unreadable = text;
  }

  Context& ctx_;
  FolderVerification& result_;
  const bool copy_;
  std::size_t listed_in_file_ = 0;
  std::size_t alterations_listed_ = 0;
  // The places of the file in hand that differ, so that an alteration there
  // is not listed as well: (line, column), column 0 for a whole line.
  std::set<std::pair<int, int>> differing_;
  // KISHITU.TXT of the pattern-data folder, read when a layer's code is
  // looked at.
  std::optional<TextTable> kishitu_;
  // What the conversion in the view told of the values it altered.
  AlterationsHeard alterations_;
};

// Whether KISHITU.TXT of the pattern-data folder gives the pattern code code
// to description: a layer's code that the table gives its description is
// right, even where the conversion today would find another row first.
bool FolderCheck::CodeNamesDescription(std::string_view code, std::string_view description) {
  if (!kishitu_) {
    kishitu_.emplace();
    if (Status read = ReadTextTable(ctx_.Process.Files,
                                    ctx_.Process.Patterns.PatternFolder + "KISHITU.TXT", *kishitu_);
        !read) {
      Unreadable(read.text);
      return false;
    }
  }
  const std::string name = Trim(description);
  if (name.empty() || Trim(code).empty()) return false;
  for (const TextRow& row : kishitu_->rows) {
    if (Trim(row[1]) == name && ValueOfText(row[0]) == ValueOfText(code)) return true;
  }
  return false;
}

void FolderCheck::Add(VerifyDifference difference) {
  if (difference.kind == VerifyDifference::Kind::kDiffers) {
    differing_.insert({difference.line, difference.column});
  }
  if (difference.kind == VerifyDifference::Kind::kAltered) {
    if (alterations_listed_ >= kAlterationsListed) {
      ++result_.more_alterations;
      return;
    }
    ++alterations_listed_;
  } else if (listed_in_file_ >= kListedPerFile) {
    ++result_.more_differences;
    return;
  } else {
    ++listed_in_file_;
  }
  result_.differences.push_back(std::move(difference));
}

// Converts the source's old files in a view of its own: the title sheets, the
// layer step with its registrations, every step after it, as a run does in its
// staging folder; then every plain file the source holds in the view is a file
// the destination should hold.
bool FolderCheck::Convert(std::vector<Found>& expected) {
  OverlayHostFs view(*ctx_.Process.Files.Fs);
  if (const int made = view.Start(); made != 0) {
    Unreadable(Cp932Text(texts::kVerifyNoView) + FailureReason(made));
    return false;
  }
  // The conversion reads and writes through the view, from a fresh run state
  // and in a session of its own, as a process of its own would convert it.
  FileServices files = ctx_.Process.Files.Over(view);
  PatternData& patterns = ctx_.Process.Patterns;
  RunState run;
  run.TargetFolder = result_.source;
  run.Facts = copy_ ? nullptr : &alterations_;
  Status converted = Status::Ok();
  {
    RunListings listings(files);
    PatternSession session;
    converted = BeginPatternSession(files, patterns, session);
    int16_t title_counter = 0;
    if (converted) {
      converted = ReadOldTitleSheets(files, run.Records, patterns, &session, run.TargetFolder,
                                     run.Titles, title_counter);
    }
    if (converted) {
      converted =
          WriteTitleSheets(files, patterns, &session, run.Facts, run.TargetFolder, run.Titles);
    }
    const StepParts parts{files, run.Records, patterns, &session, run.Facts};
    if (converted) converted = ConvertDataFiles(parts, result_.source, DataSteps::kLayers);
    if (converted) converted = ConvertDataFiles(parts, result_.source, DataSteps::kAfterLayers);
    std::vector<FolderEntry> found;
    if (converted) converted = ListPlainFiles(files, result_.source, found);
    for (const FolderEntry& file : found) {
      if (!converted) break;
      Found one{file.name, {}};
      converted = ReadWholeFile(files, result_.source + "\\" + file.name, one.bytes);
      expected.push_back(std::move(one));
    }
    session.Discard();
  }
  if (!converted) Unreadable(converted.text);
  return static_cast<bool>(converted);
}

// The plain files of the source, as they are.
bool FolderCheck::ReadAsItIs(std::vector<Found>& expected) {
  std::vector<FolderEntry> files;
  Status read = ListPlainFiles(ctx_.Process.Files, result_.source, files);
  for (const FolderEntry& file : files) {
    if (!read) break;
    Found one{file.name, {}};
    read = ReadWholeFile(ctx_.Process.Files, result_.source + "\\" + file.name, one.bytes);
    expected.push_back(std::move(one));
  }
  if (!read) Unreadable(read.text);
  return static_cast<bool>(read);
}

void FolderCheck::CompareFile(const std::string& name, std::string_view expected,
                              std::string_view found) {
  std::size_t index = 0;
  const FamilyDescription* family = FamilyOfNewFile(name, index);
  std::vector<const Column*> columns;
  if (family != nullptr && index == 0) columns = LineColumns(*family);
  if (expected != found) {
    const std::vector<std::string_view> want = Lines(expected);
    const std::vector<std::string_view> got = Lines(found);
    bool lines_differ = want.size() != got.size();
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
      const int line = static_cast<int>(i + 1);
      if (i >= want.size() || i >= got.size()) {
        Add({VerifyDifference::Kind::kDiffers, name, line, 0, "",
             i < want.size() ? std::string(want[i]) : "", i < got.size() ? std::string(got[i]) : "",
             ""});
        continue;
      }
      if (want[i] == got[i]) continue;
      lines_differ = true;
      const std::vector<std::string_view> a = Values(want[i]);
      const std::vector<std::string_view> b = Values(got[i]);
      if (columns.empty() || a.size() != b.size() || a.size() != columns.size()) {
        Add({VerifyDifference::Kind::kDiffers, name, line, 0, "", std::string(want[i]),
             std::string(got[i]), ""});
        continue;
      }
      // A layer whose description is the one its old record gives, with a
      // code that the pattern-data tables give that description.
      if (family->shape == FamilyShape::kLayers && columns[2]->source == ValueSource::kTableCode) {
        bool only_code = true;
        for (std::size_t k = 0; k < a.size(); ++k)
          only_code = only_code && (k == 2 || a[k] == b[k]);
        if (only_code && CodeNamesDescription(b[2], b[3])) continue;
      }
      for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] == b[k]) continue;
        Add({VerifyDifference::Kind::kDiffers, name, line, static_cast<int>(k + 1),
             columns[k]->name, std::string(a[k]), std::string(b[k]), ""});
      }
    }
    // Bytes that differ where the lines do not (a line end more or less at
    // the end, a file without line ends): the file as a whole.
    if (!lines_differ) {
      Add({VerifyDifference::Kind::kDiffers, name, 0, 0, "", std::to_string(expected.size()),
           std::to_string(found.size()), ""});
    }
  }
}

// The alterations that the conversion told of the new file name, each where
// the destination holds the value written: the value as read, the value
// written, why. The column is the one of the line that holds that value, when
// one alone does. An alteration where the destination differs is no
// alteration of it: the difference is listed.
void FolderCheck::ListAlterations(const std::string& name, std::string_view found) {
  std::size_t index = 0;
  const FamilyDescription* family = FamilyOfNewFile(name, index);
  std::vector<const Column*> columns;
  if (family != nullptr && index == 0) columns = LineColumns(*family);
  const std::vector<std::string_view> lines = Lines(found);
  const std::string folded = FoldAsciiCase(name);
  for (const Alteration& a : alterations_.heard) {
    if (FoldAsciiCase(a.file) != folded) continue;
    const int line = static_cast<int>(a.line);
    const auto at = differing_.lower_bound({line, 0});
    if (at != differing_.end() && at->first == line) continue;
    int column = 0;
    std::size_t value_count = 0;
    if (line >= 1 && static_cast<std::size_t>(line) <= lines.size()) {
      const std::vector<std::string_view> values =
          Values(lines[static_cast<std::size_t>(line - 1)]);
      value_count = values.size();
      for (const bool trimmed : {false, true}) {
        int matches = 0, match = 0;
        for (std::size_t k = 0; k < values.size(); ++k) {
          const bool same = trimmed ? Trim(values[k]) == Trim(a.after) : values[k] == a.after;
          if (same) ++matches, match = static_cast<int>(k + 1);
        }
        if (matches == 1) {
          column = match;
          break;
        }
      }
    }
    // The column's name where the line splits into the family's columns.
    const std::string column_name = column >= 1 && value_count == columns.size()
                                        ? columns[static_cast<std::size_t>(column - 1)]->name
                                        : "";
    Add({VerifyDifference::Kind::kAltered, name, line, column, column_name, a.before, a.after,
         Cp932Text(a.why)});
  }
}

void FolderCheck::Run() {
  std::vector<Found> expected;
  if (!(copy_ ? ReadAsItIs(expected) : Convert(expected))) return;
  std::vector<FolderEntry> present;
  // A destination that is not there holds none of the files.
  if (!FolderExists(ctx_.Process.Files, result_.destination)) {
    for (const Found& want : expected) {
      Add({VerifyDifference::Kind::kMissing, want.name, 0, 0, "", "", "", ""});
    }
    return;
  }
  if (Status listed = ListPlainFiles(ctx_.Process.Files, result_.destination, present); !listed) {
    Unreadable(listed.text);
    return;
  }
  std::map<std::string, const FolderEntry*> by_folded;
  for (const FolderEntry& entry : present) by_folded[FoldAsciiCase(entry.name)] = &entry;
  for (const Found& want : expected) {
    listed_in_file_ = 0;
    differing_.clear();
    const auto it = by_folded.find(FoldAsciiCase(want.name));
    if (it == by_folded.end()) {
      Add({VerifyDifference::Kind::kMissing, want.name, 0, 0, "", "", "", ""});
      continue;
    }
    const std::string name = it->second->name;
    by_folded.erase(it);
    std::string bytes;
    if (Status read = ReadWholeFile(ctx_.Process.Files, result_.destination + "\\" + name, bytes);
        !read) {
      Unreadable(read.text);
      continue;
    }
    ++result_.files_compared;
    CompareFile(want.name, want.bytes, bytes);
    ListAlterations(want.name, bytes);
  }
  for (const FolderEntry& entry : present) {
    if (by_folded.count(FoldAsciiCase(entry.name)) == 0) continue;
    listed_in_file_ = 0;
    Add({IsLayoutFile(entry.name) ? VerifyDifference::Kind::kExtra : VerifyDifference::Kind::kOther,
         entry.name, 0, 0, "", "", "", ""});
  }
}

}  // namespace

bool FolderVerification::Differs() const {
  if (more_differences > 0) return true;
  return std::any_of(differences.begin(), differences.end(), [](const VerifyDifference& d) {
    return d.kind != VerifyDifference::Kind::kAltered && d.kind != VerifyDifference::Kind::kOther;
  });
}

std::size_t FolderVerification::Alterations() const {
  return more_alterations +
         static_cast<std::size_t>(std::count_if(
             differences.begin(), differences.end(),
             [](const VerifyDifference& d) { return d.kind == VerifyDifference::Kind::kAltered; }));
}

void VerifyFolder(Context& ctx, const std::string& source, const std::string& destination,
                  FolderVerification& result) {
  result = FolderVerification{};
  result.source = source;
  result.destination = destination;
  // A source already in the new layout (a non-empty X1.txt beside its
  // N1A.txt) is no conversion's source: a batch copies it as it is.
  result.copy = FileLength(ctx.Process.Files, source + "\\X1.txt") > 0;
  FolderCheck(ctx, result, result.copy).Run();
}

// The folder as the tree keeps it once told: its counts, without the list.
void KeepCounts(FolderVerification& folder) {
  for (const VerifyDifference& d : folder.differences) {
    if (d.kind == VerifyDifference::Kind::kAltered) ++folder.more_alterations;
    if (d.kind != VerifyDifference::Kind::kAltered && d.kind != VerifyDifference::Kind::kOther) {
      ++folder.more_differences;
    }
  }
  folder.differences.clear();
  folder.differences.shrink_to_fit();
}

TreeVerification VerifyTree(Context& ctx, UserInterface& ui, const std::string& source_root,
                            const std::string& destination_root,
                            const std::function<void(const FolderVerification&)>& each,
                            std::size_t jobs) {
  TreeVerification tree;
  std::string source = source_root, destination = destination_root;
  for (std::string* root : {&source, &destination}) {
    const std::string typed = *root;
    if (!CheckFolderPath(ctx.Process.Files, ui, *root)) {
      tree.refused = Status::Fail(Cp932Text(texts::kPathInvalid) + " " + Trim(typed));
      return tree;
    }
    root->pop_back();
  }
  std::vector<BatchFolder> folders;
  std::vector<ArchiveEntry> entries;
  tree.refused =
      FindBatchFolders(ctx.Process.Files, source, destination, folders, tree.skipped, &entries);
  if (!tree.refused) return tree;
  // The pairs in the batch's order, then each folder already in the new
  // layout, which a batch copies as it is.
  std::vector<BatchFolder> pairs = std::move(folders);
  for (const ArchiveEntry& entry : entries) {
    if (entry.kind != ArchiveEntry::Kind::kAlreadyNew) continue;
    pairs.push_back({entry.source,
                     entry.relative.empty() ? destination : destination + "\\" + entry.relative,
                     entry.relative});
  }
  tree.folders.resize(pairs.size());
  const auto check = [&](Context& c, std::size_t i) {
    VerifyFolder(c, pairs[i].source, pairs[i].destination, tree.folders[i]);
    tree.folders[i].relative = pairs[i].relative;
  };
  const auto tell = [&](std::size_t i) {
    if (each) each(tree.folders[i]);
    KeepCounts(tree.folders[i]);
  };
  const std::size_t workers = std::min(std::max<std::size_t>(jobs, 1), pairs.size());
  if (workers <= 1) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      check(ctx, i);
      tell(i);
    }
    return tree;
  }
  // Folders checked side by side, each thread with a context of its own as
  // start-up left it; each check is told in the order of the pairs as soon as
  // those before it have been.
  std::vector<std::unique_ptr<Context>> contexts;
  for (std::size_t w = 0; w < workers; ++w) {
    auto worker = std::make_unique<Context>();
    worker->Process = ctx.Process;
    worker->Run.Records.RecordFile.chunk = ctx.Run.Records.RecordFile.chunk;
    contexts.push_back(std::move(worker));
  }
  std::mutex mutex;
  std::condition_variable done;
  std::vector<char> ready(pairs.size(), 0);
  std::size_t next = 0;
  std::vector<std::thread> threads;
  for (std::unique_ptr<Context>& worker : contexts) {
    threads.emplace_back([&, c = worker.get()] {
      for (;;) {
        std::size_t i = 0;
        {
          const std::lock_guard<std::mutex> lock(mutex);
          if (next >= pairs.size()) return;
          i = next++;
        }
        check(*c, i);
        {
          const std::lock_guard<std::mutex> lock(mutex);
          ready[i] = 1;
        }
        done.notify_all();
      }
    });
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, [&] { return ready[i] != 0; });
    }
    tell(i);
  }
  for (std::thread& thread : threads) thread.join();
  return tree;
}

std::vector<std::string> NewLayoutColumns(std::string_view new_file) {
  std::size_t index = 0;
  const FamilyDescription* family = FamilyOfNewFile(new_file, index);
  std::vector<std::string> names;
  if (family == nullptr || index != 0) return names;
  for (const Column* column : LineColumns(*family)) names.emplace_back(column->name);
  return names;
}

}  // namespace ver4
