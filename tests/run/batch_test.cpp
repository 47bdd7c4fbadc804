// The batch in one process against each folder converted by a context of its
// own, as separate processes would: the same trees, the same pattern-data
// folder, with a failure injected half way through one folder's conversion;
// and the reset between folders, part by part.

#include "run/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "app/startup.h"
#include "context.h"
#include "run/run_conversion.h"
#include "support/recording_ui.h"
#include "support/scripted_fault_fs.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::RecordingUi;
using testing::ScriptedFaultFs;
using testing::Tree;
using testing::Workspace;

// Drive C: holds C:\OLD with three boreholes in two groups, each with layers
// whose descriptions the pattern-data folder C:\PAT\NEW\ lacks (some shared,
// so that a code given by one folder is found by the next), title files in the
// first; writing X7.txt of the second fails for lack of space, after its
// layers were registered.
class Archive {
 public:
  Archive() {
    ws.Put("c/OLD/G/B-1/N1A.TXT", "1,1.50,0,0,1,0,0,0\r\n2,3.00,0,0,2,0,0,0\r\n");
    ws.Put("c/OLD/G/B-1/N7.txt", "1,1.00,1,1.00,2.00,a,b\r\n");
    ws.Put("c/OLD/G/B-1/titl1.txt",
           "A,B,C,D,E,F,G,2001,1,2,3,4,5,6,7,1,8,9,9,10,11,12,13,14,15,16,1,18\r\n");
    ws.Put("c/OLD/G/B-2/N1A.TXT", "1,1.00,0,1,3,0,0,0\r\n2,2.00,0,0,3,0,0,0\r\n");
    ws.Put("c/OLD/G/B-2/N7.txt", "1,1.00,1,1.00,2.00,a,b\r\n");
    ws.Put("c/OLD/H/B-3/N1A.TXT", "1,1.00,0,0,3,0,0,0\r\n2,2.00,0,1,2,0,0,0\r\n");
    ws.Put("c/OLD/H/B-3/N11.TXT", "1,1.00,123,x\r\n");

    ws.Put("c/PAT/NEW/KISHITU.TXT", "1000,CLAY,    ,    ,    ,1000\r\n");
    ws.Put("c/PAT/NEW/XKISHITU.TXT", "1000,CLAY,    ,    ,    ,1000\r\n");
    ws.Put("c/PAT/NEW/KONNYU.TXT", "");
    ws.Put("c/PAT/NEW/KSPCNTL.DAT", "");
    ws.Put("c/PAT/NEW/KSPAT.DAT", "");
    ws.Put("c/PAT/NEW/l10.txt", "100,A\r\n120,B\r\n");
    ws.Put("c/PAT/NEW/L1.txt", "1,ONE\r\n");
    ws.Put("c/PAT/NEW/L2.txt", "1,TWO\r\n");
    ws.Put("c/PAT/NEW/L3.txt", "1,FOUR\r\n");
    ws.Put("c/PAT/OLD/KISHITU.TXT", "1,CLAY,,,,0\r\n2,SILT,,,,0\r\n3,SAND,,,,0\r\n");
    ws.Put("c/PAT/OLD/SHITU.TXT", "1,SANDY,,,,0\r\n");
    ws.Put("c/PAT/OLD/MAJIRI.TXT", "");
    ws.Put("c/PAT/OLD/KONNYU.TXT", "");
    ws.Put("c/PAT/OLD/L8.txt", "1,Y,0\r\n");
    for (const char* name :
         {"SIPCNTL.DAT", "SIPAT.DAT", "KSPCNTL.DAT", "KSPAT.DAT", "MAPCNTL.DAT", "MAPAT.DAT"}) {
      ws.Put(std::string("c/PAT/OLD/") + name, "");
    }
    ws.PutSetting("sys/Dozozi32.ini", "C:\\PAT\\NEW\\");
    ws.PutSetting("sys/Dozozi.ini", "C:\\PAT\\OLD\\");
    fs.FailWritesTo("/.B-2.ver4conv-staging/X7.txt");
  }

  // The context of a process after start-up.
  void StartUp(Context& ctx) {
    ctx.Process.Files.Fs = &fs;
    ctx.Process.Files.Drives.Set('C', ws.Path("c"));
    ctx.Process.Files.SystemDir = ws.Path("sys");
    RecordingUi ui;
    ASSERT_TRUE(RunStartUp(ctx, ui));
  }

  Workspace ws;
  ScriptedFaultFs fs;
};

// The folders of the archive, and another one outside it whose layer names a
// description that the archive's last folder names too.
const char* const kFolders[] = {"G\\B-1", "G\\B-2", "H\\B-3"};
const char* const kOtherSource = "C:\\OTHER\\X-1";
const char* const kOtherDestination = "C:\\ELSEWHERE\\X-1";

void PutOtherFolder(const Workspace& ws) {
  ws.Put("c/OTHER/X-1/N1A.TXT", "1,1.00,0,1,2,0,0,0\r\n");
}

// A run of a context of its own, as a process of its own would run it.
RunOutcome RunAlone(Archive& archive, const std::string& source, const std::string& destination) {
  Context own;
  archive.StartUp(own);
  RecordingUi ui(source, destination);
  ui.AnswerWith(Answer::kYes);
  return RunConversion(own.Process, own.Run, ui);
}

// The batch of source into destination in a process of its own after
// start-up, answering Yes, on jobs threads in groups of group_folders.
BatchResult BatchOf(Archive& archive, RecordingUi& ui, const std::string& source,
                    const std::string& destination, std::size_t jobs, std::size_t group_folders,
                    RunObserver* observer = nullptr) {
  Context ctx;
  archive.StartUp(ctx);
  ui.AnswerWith(Answer::kYes);
  BatchOptions options;
  options.jobs = jobs;
  options.group_folders = group_folders;
  return RunBatch(ctx.Process, ui, source, destination, observer, options);
}

// The questions that ui was asked.
std::size_t Questions(const RecordingUi& ui) {
  std::size_t questions = 0;
  for (const testing::UiEvent& e : ui.events) questions += e.buttons == Buttons::kYesNo;
  return questions;
}

// Another conversion at work between two groups of the batch: after folder
// `after` has ended, the lock of the pattern-data folder must be free, and
// the other folder is converted.
class OtherRunBetweenGroups : public RunObserver {
 public:
  OtherRunBetweenGroups(Archive& archive, std::size_t after) : archive_(archive), after_(after) {}
  void FolderEnded(std::size_t index, const FolderOutcome&) override {
    if (index != after_) return;
    const int fd =
        ::open(archive_.ws.Path("c/PAT/NEW/PATTERN.LCK").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    lock_was_free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (lock_was_free) other = RunAlone(archive_, kOtherSource, kOtherDestination);
  }
  bool lock_was_free = false;
  RunOutcome other = RunOutcome::kRefused;

 private:
  Archive& archive_;
  std::size_t after_;
};

TEST(BatchRunTest, OneContextGivesWhatAContextForEachFolderGives) {
  // The groups: one of all the folders, of two (a failed run in the middle of
  // one), of one; and groups of one with another conversion between the first
  // two, whose registration the batch must find.
  struct Case {
    std::size_t group_folders;
    bool other_between;
    std::size_t jobs;
  };
  for (const Case c : {Case{32, false, 1}, Case{2, false, 1}, Case{1, false, 1}, Case{1, true, 1},
                       Case{32, false, 4}, Case{2, false, 4}, Case{1, true, 4}}) {
    Archive batch, separate;
    if (c.other_between) {
      PutOtherFolder(batch.ws);
      PutOtherFolder(separate.ws);
    }
    RecordingUi ui;
    OtherRunBetweenGroups other(batch, 0);
    const BatchResult result = BatchOf(batch, ui, "C:\\OLD", "C:\\NEW", c.jobs, c.group_folders,
                                       c.other_between ? &other : nullptr);
    ASSERT_TRUE(result.refused) << result.refused.text;
    ASSERT_EQ(result.folders.size(), 3u);
    EXPECT_EQ(result.converted, 2u);
    EXPECT_EQ(result.failed, 1u);
    EXPECT_EQ(result.folders[1].status, FolderStatus::kFailed);
    EXPECT_EQ(result.folders[1].messages.size(), 1u);
    // One question for the whole batch.
    EXPECT_EQ(Questions(ui), 1u);
    if (c.other_between) {
      EXPECT_TRUE(other.lock_was_free);
      EXPECT_EQ(other.other, RunOutcome::kCompleted);
    }

    for (std::size_t i = 0; i < std::size(kFolders); ++i) {
      (void)RunAlone(separate, std::string("C:\\OLD\\") + kFolders[i],
                     std::string("C:\\NEW\\") + kFolders[i]);
      if (i == 0 && c.other_between) (void)RunAlone(separate, kOtherSource, kOtherDestination);
    }

    EXPECT_FALSE(batch.ws.Exists("c/NEW/G/B-2"));
    EXPECT_TRUE(batch.ws.Exists("c/NEW/H/B-3/X1.txt"));
    for (const char* dir : {"c/NEW", "c/OLD", "c/ELSEWHERE", "c/PAT/NEW"}) {
      Tree got = batch.ws.Snapshot(dir), want = separate.ws.Snapshot(dir);
      got.erase("PATTERN.LCK");  // the holder's process number
      want.erase("PATTERN.LCK");
      EXPECT_EQ(got, want) << dir << " in groups of " << c.group_folders << ", jobs " << c.jobs;
    }
    EXPECT_NE(batch.ws.Get("c/PAT/NEW/KISHITU.TXT"), "1000,CLAY,    ,    ,    ,1000\r\n");
  }
}

// A larger archive below C:\BIG, so that threads really work side by side: 18 folders in
// three groups of six, their layers drawn from 36 descriptions that the
// pattern-data folder lacks, each folder sharing descriptions with the next;
// title files in every fifth. B-04 is refused by the pre-flight (a depth twice
// in G9053.txt), B-11 is already converted, and writing X7.txt of B-07 fails
// after its layers registered two descriptions that B-08 names as well.
class LargeArchive : public Archive {
 public:
  static constexpr std::size_t kCount = 18;
  LargeArchive() {
    ws.Put("c/PAT/OLD/SHITU.TXT", "1,SANDY,,,,0\r\n2,SILTY,,,,0\r\n3,GRAVELLY,,,,0\r\n");
    ws.Put("c/PAT/OLD/MAJIRI.TXT", "1,WOOD,,,,0\r\n2,SHELL,,,,0\r\n");
    for (std::size_t i = 0; i < kCount; ++i) {
      const std::string dir = "c/BIG/" + Folder(i, '/');
      std::string layers;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t c = (2 * i + k) % 36;
        layers += std::to_string(k + 1) + "," + std::to_string(k + 1) + ".00," +
                  std::to_string(c % 3) + "," + std::to_string(c / 3 % 4) + "," +
                  std::to_string(1 + c / 12) + ",0,0,0\r\n";
      }
      ws.Put(dir + "/N1A.TXT", layers);
      ws.Put(dir + "/N7.txt", "1,1.00,1,1.00,2.00,a,b\r\n");
      if (i % 5 == 0) {
        ws.Put(dir + "/titl1.txt",
               "A,B,C,D,E,F,G,2001,1,2,3,4,5,6,7,1,8,9,9,10,11,12,13,14,15,16,1,18\r\n");
      }
    }
    ws.Put("c/BIG/" + Folder(4, '/') + "/G9053.txt",
           "1,0.5,1.00,29,100,1.5\r\n2,0.7,1.00,1,3,2\r\n");
    ws.Put("c/BIG/" + Folder(11, '/') + "/X1.txt", "1,1.00,0001,x\r\n");
    fs.FailWritesTo("/.B-07.ver4conv-staging/X7.txt");
  }
  // The folder below the root: P0\B-00 ...
  static std::string Folder(std::size_t i, char separator) {
    const std::string number = std::to_string(i);
    return "P" + std::to_string(i / 6) + separator + "B-" + (i < 10 ? "0" : "") + number;
  }
};

// What a batch told of each folder, as one text to compare.
std::string Told(const BatchResult& result) {
  std::string text;
  for (const FolderOutcome& folder : result.folders) {
    text += folder.folder.source + " " + std::to_string(static_cast<int>(folder.status)) + "\n";
    for (const std::string& message : folder.messages) text += "  message " + message + "\n";
    for (const ConvertedFiles& files : folder.record.files) {
      for (const FileCount& f : files.old_files)
        text += "  old " + f.name + " " + std::to_string(f.count) + "\n";
      for (const FileCount& f : files.new_files)
        text += "  new " + f.name + " " + std::to_string(f.count) + "\n";
    }
    for (const RegisteredSoil& soil : folder.record.soils) {
      text += "  soil " + soil.code + " " + soil.description + " " + std::to_string(soil.pattern) +
              "\n";
    }
    for (const AddedName& name : folder.record.names) {
      text += "  name " + name.table + " " + name.code + " " + name.name + "\n";
    }
  }
  return text;
}

TEST(BatchRunTest, ThreadsGiveTheBytesOfTheFoldersOneAfterTheOther) {
  LargeArchive separate;
  for (std::size_t i = 0; i < LargeArchive::kCount; ++i) {
    (void)RunAlone(separate, "C:\\BIG\\" + LargeArchive::Folder(i, '\\'),
                   "C:\\OUT\\" + LargeArchive::Folder(i, '\\'));
  }
  std::string told_by_one_thread;
  struct Case {
    std::size_t jobs;
    std::size_t group_folders;
  };
  for (const Case c : {Case{1, 32}, Case{4, 32}, Case{4, 5}, Case{8, 32}}) {
    LargeArchive batch;
    RecordingUi ui;
    const BatchResult result = BatchOf(batch, ui, "C:\\BIG", "C:\\OUT", c.jobs, c.group_folders);
    ASSERT_TRUE(result.refused) << result.refused.text;
    ASSERT_EQ(result.folders.size(), LargeArchive::kCount);
    EXPECT_EQ(result.converted, LargeArchive::kCount - 3) << c.jobs;
    EXPECT_EQ(result.refused_count, 2u) << c.jobs;
    EXPECT_EQ(result.failed, 1u) << c.jobs;
    EXPECT_EQ(result.folders[4].status, FolderStatus::kRefused);
    EXPECT_EQ(result.folders[7].status, FolderStatus::kFailed);
    EXPECT_EQ(result.folders[11].status, FolderStatus::kRefused);
    EXPECT_EQ(Questions(ui), 1u) << c.jobs;

    const std::string told = Told(result);
    if (c.jobs == 1 && c.group_folders == 32) told_by_one_thread = told;
    EXPECT_EQ(told, told_by_one_thread) << "jobs " << c.jobs << ", groups of " << c.group_folders;
    for (const char* dir : {"c/OUT", "c/BIG", "c/PAT/NEW"}) {
      Tree got = batch.ws.Snapshot(dir), want = separate.ws.Snapshot(dir);
      got.erase("PATTERN.LCK");
      want.erase("PATTERN.LCK");
      EXPECT_EQ(got, want) << dir << ", jobs " << c.jobs << ", groups of " << c.group_folders;
    }
  }
  // The comparison has something to compare: descriptions were registered,
  // among them by the folder after the failed one.
  EXPECT_NE(told_by_one_thread.find("  soil "), std::string::npos);
  EXPECT_FALSE(separate.ws.Exists("c/OUT/P1/B-07"));
  EXPECT_TRUE(separate.ws.Exists("c/OUT/P1/B-08/X1.txt"));
}

// Each folder of a batch starts from a fresh run state: what the run of the
// folder before it left there (the title grid above all, which the old title
// files fill only where they are present) never reaches it. B-1 holds title
// files, H\B-3 none, and the two go one after the other on one thread: the
// title sheets of H\B-3 are those it gets converted alone.
TEST(BatchRunTest, NoFolderInheritsTheRunStateOfTheFolderBefore) {
  Archive alone;
  ASSERT_EQ(RunAlone(alone, "C:\\OLD\\H\\B-3", "C:\\NEW\\H\\B-3"), RunOutcome::kCompleted);
  Archive archive;
  RecordingUi ui;
  const BatchResult result = BatchOf(archive, ui, "C:\\OLD", "C:\\NEW", 1, 32);
  ASSERT_TRUE(result.refused) << result.refused.text;
  ASSERT_EQ(result.converted, 2u);  // B-2 fails for lack of space
  // The premise: the folder before it wrote a title sheet of its own.
  ASSERT_NE(archive.ws.Get("c/NEW/G/B-1/titl01.txt"), alone.ws.Get("c/NEW/H/B-3/titl01.txt"));
  for (const char* sheet : {"titl01.txt", "titl02.txt", "titl03.txt"}) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(archive.ws.Get(std::string("c/NEW/H/B-3/") + sheet),
              alone.ws.Get(std::string("c/NEW/H/B-3/") + sheet));
  }
}

// A batch that shows only the first few values altered keeps no more of them,
// and still counts every one: each folder's count is that of the batch that
// keeps them all, and the ones it keeps are the first of them, in order.
// H\B-3's blow counts (50 over 1 cm, scaled to 1500) are each cut to fit.
TEST(BatchRunTest, KeepingTheFirstAlterationsCountsEveryOne) {
  const auto batch = [](std::size_t kept) {
    Archive archive;
    archive.ws.Put("c/OLD/H/B-3/N5.TXT",
                   "1,  1.15,50,1,50,0,0,0,0,0\r\n2,  1.30,50,1,50,0,0,0,0,0\r\n"
                   "3,  1.45,50,1,50,0,0,0,0,0\r\n4,  1.60,50,1,50,0,0,0,0,0\r\n");
    Context ctx;
    archive.StartUp(ctx);
    RecordingUi ui;
    ui.AnswerWith(Answer::kYes);
    BatchOptions options;
    options.facts = false;
    options.kept_alterations = kept;
    return RunBatch(ctx.Process, ui, "C:\\OLD", "C:\\NEW", nullptr, options);
  };
  constexpr std::size_t kKept = 2;
  const BatchResult every = batch(RunRecorder::kEveryAlteration);
  const BatchResult first = batch(kKept);
  ASSERT_EQ(every.folders.size(), first.folders.size());
  std::size_t most = 0;
  for (std::size_t i = 0; i < every.folders.size(); ++i) {
    const RunRecord& all = every.folders[i].record;
    const RunRecord& few = first.folders[i].record;
    SCOPED_TRACE(every.folders[i].folder.source);
    EXPECT_EQ(all.altered, static_cast<int64_t>(all.alterations.size()));
    EXPECT_EQ(few.altered, all.altered);
    ASSERT_EQ(few.alterations.size(), std::min(kKept, all.alterations.size()));
    for (std::size_t k = 0; k < few.alterations.size(); ++k) {
      const Alteration &a = all.alterations[k], &b = few.alterations[k];
      EXPECT_EQ(std::tie(a.file, a.line, a.old_file, a.old_line, a.before, a.after, a.why),
                std::tie(b.file, b.line, b.old_file, b.old_line, b.before, b.after, b.why));
    }
    most = std::max(most, all.alterations.size());
  }
  // The premise: a folder altered more values than are kept.
  EXPECT_GT(most, kKept);
}

}  // namespace
}  // namespace ver4
