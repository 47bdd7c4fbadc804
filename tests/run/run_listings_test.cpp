// The conversion command over the folder listings of its run: the copy lists
// each folder once however many files it takes, a destination folder that
// another run creates meanwhile is used, and a source folder that cannot be
// read is refused with the system's reason.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "context.h"
#include "platform/texts.h"
#include "run/run_conversion.h"
#include "support/faulty_host_fs.h"
#include "support/forwarding_host_fs.h"
#include "support/recording_ui.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsOp;
using testing::RecordingUi;
using testing::Workspace;
using Tree = std::map<std::string, std::string>;

const char kSource[] = "C:\\OLD\\B-1\\";

// A UserInterface that runs `at_question` when the Yes/No question is shown,
// before it is answered Yes.
class QuestionUi : public RecordingUi {
 public:
  std::function<void()> at_question;
  Answer ShowMessageBox(const std::string& text, const std::optional<std::string>& title,
                        Buttons buttons, Icon icon) override {
    if (buttons == Buttons::kYesNo && at_question) at_question();
    return RecordingUi::ShowMessageBox(text, title, buttons, icon);
  }
};

// Drive C: holds the source folder C:\OLD\B-1 and the title tables of the
// pattern-data folder C:\PAT\.
class RunListingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.MakeFolder("c");
    ctx.Process.Files.Drives.Set('C', ws.Path("c"));
    ws.Put("c/PAT/L1.txt", "1,A\r\n");
    ws.Put("c/PAT/L2.txt", "1,B\r\n");
    ws.Put("c/PAT/L3.txt", "1,C\r\n");
    ctx.Process.Patterns.PatternFolder = "C:\\PAT\\";
    ws.Put("c/OLD/B-1/N1A.TXT", "1,1.50,0,0,0,0,0,0\r\n");
    ws.Put("c/OLD/B-1/memo.doc", "notes\r\n");
  }

  RunOutcome Run(const std::string& destination) {
    ui.AnswerWith(Answer::kYes);
    ui.SetTexts(kSource, destination);
    return RunConversion(ctx.Process, ctx.Run, ui);
  }

  Workspace ws;
  Context ctx;
  QuestionUi ui;
};

TEST_F(RunListingsTest, TheCopyListsEachFolderOnceHoweverManyFiles) {
  FaultyHostFs fs;
  ctx.Process.Files.Fs = &fs;
  std::vector<uint64_t> listings;
  int made = 0;
  for (int files : {20, 400}) {
    for (; made < files; ++made) ws.Put("c/OLD/B-1/F" + std::to_string(made) + ".DAT", "x");
    fs.Reset();
    ui = QuestionUi();
    ASSERT_EQ(Run("C:\\NEW" + std::to_string(files)), RunOutcome::kCompleted);
    EXPECT_EQ(ws.Get("c/NEW" + std::to_string(files) + "/F" + std::to_string(files - 1) + ".DAT"),
              "x");
    listings.push_back(fs.Count(FsOp::kList));
  }
  EXPECT_EQ(listings[0], listings[1]);
  // A few listings of each folder the run looks at: the pre-flight, and each
  // step of the staging, which works on host paths and so has them taken again.
  EXPECT_LT(listings[1], 40u);
}

// Other runs create destination levels while this one asks whether to.
struct MadeMeanwhileCase {
  const char* name;
  std::vector<std::string> theirs;  // folders they make, below the workspace
  std::string destination;
  std::string host_folder;
};

class MadeMeanwhileTest : public RunListingsTest,
                          public ::testing::WithParamInterface<MadeMeanwhileCase> {};

TEST_P(MadeMeanwhileTest, AFolderAnotherRunCreatedIsUsed) {
  const MadeMeanwhileCase& c = GetParam();
  ui.at_question = [&] {
    for (const std::string& folder : c.theirs) ws.MakeFolder(folder);
  };
  ASSERT_EQ(Run(c.destination), RunOutcome::kCompleted);
  ASSERT_EQ(ui.Boxes().size(), 1u);  // the question, and no failure after it
  EXPECT_EQ(ws.Get(c.host_folder + "/memo.doc"), "notes\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    BetweenTwoChecks, MadeMeanwhileTest,
    ::testing::Values(MadeMeanwhileCase{"TheFirstLevel", {"c/NEW"}, "C:\\NEW\\B-1", "c/NEW/B-1"},
                      MadeMeanwhileCase{"EveryLevel", {"c/NEW/B-1"}, "C:\\NEW\\B-1", "c/NEW/B-1"},
                      MadeMeanwhileCase{
                          "InOtherLetterCase", {"c/new"}, "C:\\NEW\\B-1", "c/new/B-1"}),
    [](const ::testing::TestParamInfo<MadeMeanwhileCase>& info) { return info.param.name; });

// A file system on which the source folder cannot be listed; with `hidden`,
// not even examined (a level above it that may not be searched).
class UnreadableFs : public testing::ForwardingHostFs {
 public:
  UnreadableFs(std::string folder, int err, bool hidden)
      : folder_(std::move(folder)), err_(err), hidden_(hidden) {}
  EntryKind Kind(const std::string& path) override {
    if (hidden_ && Below(path)) return EntryKind::kMissing;
    return inner_.Kind(path);
  }
  [[nodiscard]] int Identity(const std::string& path, uint64_t& dev, uint64_t& ino) override {
    if (hidden_ && Below(path)) return err_;
    return inner_.Identity(path, dev, ino);
  }
  [[nodiscard]] int List(const std::string& folder, std::vector<HostEntry>& out) override {
    if (Below(folder)) return err_;
    return inner_.List(folder, out);
  }

 private:
  bool Below(const std::string& path) const {
    return path == folder_ || path.starts_with(folder_ + "/");
  }
  std::string folder_;
  int err_;
  bool hidden_;
};

struct UnreadableCase {
  const char* name;
  int err;
  bool hidden;
  std::u8string_view reason;
};

class UnreadableTest : public RunListingsTest,
                       public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableTest, IsRefusedWithTheSystemsReason) {
  const UnreadableCase& c = GetParam();
  UnreadableFs fs(ws.Path("c/OLD/B-1"), c.err, c.hidden);
  ctx.Process.Files.Fs = &fs;
  const Tree source_before = ws.Snapshot("c/OLD");
  const Tree pattern_before = ws.Snapshot("c/PAT");

  EXPECT_EQ(Run("C:\\NEW"), RunOutcome::kRefused);

  const std::vector<testing::UiEvent> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Cp932Text(texts::kCannotReadFolder) + kSource + Cp932Text(c.reason));
  EXPECT_EQ(boxes[0].title, std::optional<std::string>(kSource));
  EXPECT_EQ(boxes[0].icon, Icon::kExclamation);
  EXPECT_FALSE(ui.Happened(testing::UiEvent::kBusyCursor));
  // Refused before the tests of N1A.txt and X1.txt touch the folder.
  EXPECT_EQ(ws.Snapshot("c/OLD"), source_before);
  EXPECT_EQ(ws.Snapshot("c/PAT"), pattern_before);
  EXPECT_FALSE(ws.Exists("c/NEW"));
}

INSTANTIATE_TEST_SUITE_P(
    SourceFolder, UnreadableTest,
    ::testing::Values(UnreadableCase{"AccessDenied", -EACCES, false, texts::kReasonAccessDenied},
                      UnreadableCase{"FailingMedium", -EIO, false, texts::kReasonIoError},
                      UnreadableCase{"BelowAFolderThatCannotBeSearched", -EACCES, true,
                                     texts::kReasonAccessDenied}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ver4
