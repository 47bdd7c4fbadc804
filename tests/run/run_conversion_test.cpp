// The Execute command: every refusal with its exact box, the preparation of the
// destination, the copy, and the failures from the destination on.

#include "run/run_conversion.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "context.h"
#include "platform/texts.h"
#include "support/faulty_host_fs.h"
#include "support/recording_ui.h"
#include "support/scripted_fault_fs.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::RecordingUi;
using testing::ScriptedFaultFs;
using testing::Tree;
using testing::UiEvent;
using testing::Workspace;

// Drives RunConversion as the Execute button would, with a recording user interface that supplies
// the typed paths and answers and keeps the events in order. The RunTest fixture lays out a small
// source folder and the pattern-data folder on a mapped drive C:, and tests add to it before they
// call Run. Refusals and failures are tables of cases that compare boxes and folder snapshots;
// completed runs are checked through their events and the copied files. Faults are injected by
// pointing ctx.Fs at a ScriptedFaultFs before the run. CheckFolderPath and ListFolderFiles are
// also called on their own.
std::string T(std::u8string_view text) {
  return Cp932Text(text);
}

// A box as it should appear. A title of nullopt stands for the application's own title and is not
// the same as an empty one: PathBox("") expects a title that is present but empty.
struct Box {
  std::string text;
  std::optional<std::string> title;
  Buttons buttons;
  Icon icon;
};

// Shown when the text does not begin with a drive name. It carries the information icon and no
// title of its own, and in a run the path box follows it.
Box DriveNameBox() {
  return {T(texts::kDriveName), std::nullopt, Buttons::kOk, Icon::kInformation};
}
// The title is the refused path in the form the path check left it, not as typed: Q:DATA appears
// as Q:\DATA, and blanks around the text are gone.
Box PathBox(std::string title) {
  return {T(texts::kPathInvalid), std::move(title), Buttons::kOk, Icon::kExclamation};
}
// For refusals made after both paths were accepted; the title is then the source folder with its
// final backslash, even when the destination is at fault.
Box Refusal(std::u8string_view text, std::string title) {
  return {T(text), std::move(title), Buttons::kOk, Icon::kExclamation};
}
// The one box here with Yes and No. The reply comes from AnswerWith, so a test that expects the
// run to go on must set it beforehand.
Box QuestionBox() {
  return {T(texts::kCreateFolder), std::nullopt, Buttons::kYesNo, Icon::kQuestion};
}

// Order counts, as box i is compared with expected i. The ASSERT on the size leaves only this
// helper, so the loop cannot read past the end, while the calling test carries on.
void ExpectBoxes(const RecordingUi& ui, const std::vector<Box>& expected) {
  std::vector<UiEvent> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(boxes[i].text, expected[i].text) << "box " << i;
    EXPECT_EQ(boxes[i].title, expected[i].title) << "box " << i;
    EXPECT_EQ(boxes[i].buttons, expected[i].buttons) << "box " << i;
    EXPECT_EQ(boxes[i].icon, expected[i].icon) << "box " << i;
  }
}

// A workspace with drive C: holding the source folder C:\OLD\B-1 (old-layout
// files) and the title tables of the pattern-data folder C:\PAT\.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.MapDrive(ctx.Process.Files.Drives, 'C', "c");
    ws.Put("c/PAT/L1.txt", "1,\x83\x7B\x81\x5B\x83\x8A\x83\x93\x83\x4F\r\n");
    ws.Put("c/PAT/L2.txt", "1,A\r\n");
    ws.Put("c/PAT/L3.txt", "1,B\r\n");
    ctx.Process.Patterns.PatternFolder = "C:\\PAT\\";
    ws.Put("c/OLD/B-1/N1A.TXT", "1,1.50,0,0,0,0,0,0\r\n");
    ws.Put("c/OLD/B-1/memo.doc", "notes\r\n");
    ws.Put("c/OLD/B-1/G100.TXT", std::string("bin\0\x1a\xff", 6));
  }

  RunOutcome Run(const std::string& source, const std::string& destination) {
    ui.SetTexts(source, destination);
    return RunConversion(ctx.Process, ctx.Run, ui);
  }

  Workspace ws;
  Context ctx;
  RecordingUi ui;
};

// ---------------------------------------------------------------------------
// Refusals: one box each (the drive-name box before the path box), the message
// line cleared, the cursor never busy, nothing written to the destination and
// the source as it was but for the two allowed effects.

struct RefusalCase {
  const char* name;
  // May be null when the typed paths alone cause the refusal.
  std::function<void(Workspace&)> prepare;
  std::string source;
  std::string destination;
  // In the order they are shown.
  std::vector<Box> boxes;
  // True when the destination text itself failed the path check. It is false for a bad source and
  // for refusals that come after both paths were accepted.
  bool focus_destination;
  // The source folder afterwards, from the tree before.
  std::function<void(Tree&)> source_after;
};

// RunTest is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RefusalTest : public RunTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ShowsItsBoxAndLeavesBothFolders) {
  const RefusalCase& c = GetParam();
  if (c.prepare) c.prepare(ws);
  Tree source_before = ws.Snapshot("c/OLD");
  Tree pattern_before = ws.Snapshot("c/PAT");

  EXPECT_EQ(Run(c.source, c.destination), RunOutcome::kRefused);

  ExpectBoxes(ui, c.boxes);
  EXPECT_EQ(ui.Happened(UiEvent::kFocusDestination), c.focus_destination);
  EXPECT_FALSE(ui.Happened(UiEvent::kBusyCursor));
  ASSERT_FALSE(ui.events.empty());
  EXPECT_EQ(ui.events.back().kind, UiEvent::kMessageLine);
  EXPECT_EQ(ui.events.back().text, "");
  EXPECT_FALSE(ws.Exists("c/NEW"));
  EXPECT_EQ(ctx.Run.TargetFolder, "");
  if (c.source_after) c.source_after(source_before);
  EXPECT_EQ(ws.Snapshot("c/OLD"), source_before);
  EXPECT_EQ(ws.Snapshot("c/PAT"), pattern_before);
}

const char kS[] = "C:\\OLD\\B-1\\";

// The rows also fix the order of the checks. With both texts empty there is one pair of boxes, so
// a bad source ends the run before the destination is looked at. SameFolderWithEmptyN1A keeps its
// empty file while EmptyN1AIsDeleted loses it, so the folders are compared before N1A is tested.
// The destination question comes after the test of X1.txt, because answering No leaves an empty
// X1.txt behind, which the earlier refusals do not. Moving a check changes which effects a refused
// run has on the source.
INSTANTIATE_TEST_SUITE_P(
    EveryRefusal, RefusalTest,
    ::testing::Values(
        RefusalCase{
            "BothBoxesEmpty", nullptr, "", "", {DriveNameBox(), PathBox("")}, false, nullptr},
        RefusalCase{"DestinationEmpty",
                    nullptr,
                    "C:\\OLD\\B-1",
                    "",
                    {DriveNameBox(), PathBox("")},
                    true,
                    nullptr},
        RefusalCase{"DestinationWithoutDrive",
                    nullptr,
                    "C:\\OLD\\B-1",
                    "  NEW",
                    {DriveNameBox(), PathBox("NEW")},
                    true,
                    nullptr},
        RefusalCase{"SourceWithStar",
                    nullptr,
                    " C:\\OLD\\* ",
                    "C:\\NEW",
                    {PathBox("C:\\OLD\\*")},
                    false,
                    nullptr},
        RefusalCase{"SourceOnUnmappedDrive",
                    nullptr,
                    "Q:DATA",
                    "C:\\NEW",
                    {PathBox("Q:\\DATA")},
                    false,
                    nullptr},
        RefusalCase{"DestinationWithQuestionMark",
                    nullptr,
                    "C:\\OLD\\B-1",
                    "C:\\NEW?",
                    {PathBox("C:\\NEW?")},
                    true,
                    nullptr},
        RefusalCase{"DestinationWithDoubleYen",
                    nullptr,
                    "C:\\OLD\\B-1",
                    "C:\\NEW\\\\B",
                    {PathBox("C:\\NEW\\\\B\\")},
                    true,
                    nullptr},
        RefusalCase{"DestinationEndsWithYen",
                    nullptr,
                    "C:\\OLD\\B-1",
                    "C:\\NEW\\",
                    {Refusal(texts::kNoFinalYen, kS)},
                    false,
                    nullptr},
        RefusalCase{"DestinationAtRootFromFolderList",
                    nullptr,
                    "C:\\OLD\\B-1",
                    "C:\\",
                    {Refusal(texts::kNoFinalYen, kS)},
                    false,
                    nullptr},
        RefusalCase{"NoN1A",
                    [](Workspace& ws) { ws.Put("c/OLD/B-2/X.TXT", "x"); },
                    "C:\\OLD\\B-2",
                    "C:\\NEW",
                    {Refusal(texts::kNoData, "C:\\OLD\\B-2\\")},
                    false,
                    nullptr},
        RefusalCase{"EmptyN1AIsDeleted",
                    [](Workspace& ws) { ws.Put("c/OLD/B-2/n1a.txt", ""); },
                    "C:\\OLD\\B-2",
                    "C:\\NEW",
                    {Refusal(texts::kNoData, "C:\\OLD\\B-2\\")},
                    false,
                    [](Tree& t) { t.erase("B-2/n1a.txt"); }},
        RefusalCase{"AlreadyConverted",
                    [](Workspace& ws) { ws.Put("c/OLD/B-1/x1.TXT", "  1,"); },
                    "C:\\OLD\\B-1",
                    "C:\\NEW",
                    {Refusal(texts::kAlreadyConverted, kS)},
                    false,
                    nullptr},
        RefusalCase{"QuestionAnsweredNo",
                    nullptr,
                    "C:\\OLD\\B-1",
                    "C:\\NEW\\B-1",
                    {QuestionBox()},
                    false,
                    [](Tree& t) { t["B-1/X1.txt"] = ""; }},
        RefusalCase{"SameFolderInOtherLetterCase",
                    nullptr,
                    "C:\\OLD\\B-1",
                    "c:\\old\\b-1",
                    {Refusal(texts::kSameFolder, kS)},
                    false,
                    nullptr},
        RefusalCase{"SameFolderThroughALink",
                    [](Workspace& ws) {
                      // The two paths differ as text but lead to one host folder, so comparing
                      // names, even without regard to letter case, would not find them equal.
                      std::filesystem::create_directory_symlink(ws.Path("c/OLD/B-1"),
                                                                ws.Path("c/OLD/LINK"));
                    },
                    "C:\\OLD\\B-1",
                    "C:\\OLD\\LINK",
                    {Refusal(texts::kSameFolder, kS)},
                    false,
                    nullptr},
        RefusalCase{"SameFolderWithEmptyN1A",
                    [](Workspace& ws) { ws.Put("c/OLD/B-2/N1A.TXT", ""); },
                    "C:\\OLD\\B-2",
                    "C:\\OLD\\B-2",
                    {Refusal(texts::kSameFolder, "C:\\OLD\\B-2\\")},
                    false,
                    nullptr}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(RunTest, NotReadyDriveIsRefusedLikeAMissingOne) {
  ctx.Process.Files.Drives.Set('D', ws.Path("no-such-folder"));
  EXPECT_EQ(Run("C:\\OLD\\B-1", "D:\\NEW"), RunOutcome::kRefused);
  ExpectBoxes(ui, {PathBox("D:\\NEW")});
  EXPECT_TRUE(ui.Happened(UiEvent::kFocusDestination));
}

// BX-1 matches neither folder exactly and both when letter case is ignored, so there is no ground
// for choosing one. The test needs a host file system that tells letter case apart.
TEST_F(RunTest, SourceFolderNamedAmbiguouslyIsRefusedNamingBoth) {
  ws.Put("c/OLD/Bx-1/N1A.TXT", "1,1.0,0,0,0,0,0,0\r\n");
  ws.Put("c/OLD/bX-1/N1A.TXT", "1,2.0,0,0,0,0,0,0\r\n");
  Tree before = ws.Snapshot("c/OLD");
  EXPECT_EQ(Run("C:\\OLD\\BX-1", "C:\\NEW"), RunOutcome::kRefused);
  std::vector<UiEvent> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // Either name may come first, as that depends on the order in which the host lists the folder.
  const std::string one = T(texts::kCaseClash) + "Bx-1" + T(texts::kNameClashAnd) + "bX-1";
  const std::string other = T(texts::kCaseClash) + "bX-1" + T(texts::kNameClashAnd) + "Bx-1";
  EXPECT_TRUE(boxes[0].text == one || boxes[0].text == other) << boxes[0].text;
  EXPECT_EQ(ws.Snapshot("c/OLD"), before);
  EXPECT_FALSE(ws.Exists("c/NEW"));
}

// Here the folder is found without doubt, but two files in it share a name once letter case is
// ignored. Converting would mean picking one set of data silently, so the run stops instead.
TEST_F(RunTest, CaseClashInTheSourceIsRefusedNamingBoth) {
  ws.Put("c/OLD/B-1/G30.TXT", "1,1.0,1,2\r\n");
  ws.Put("c/OLD/B-1/g30.txt", "1,2.0,1,2\r\n");
  Tree before = ws.Snapshot("c/OLD");
  EXPECT_EQ(Run("C:\\OLD\\B-1", "C:\\NEW"), RunOutcome::kRefused);
  std::vector<UiEvent> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The listing order decides which name comes first.
  const std::string one = T(texts::kCaseClash) + "G30.TXT" + T(texts::kNameClashAnd) + "g30.txt";
  const std::string other = T(texts::kCaseClash) + "g30.txt" + T(texts::kNameClashAnd) + "G30.TXT";
  EXPECT_TRUE(boxes[0].text == one || boxes[0].text == other) << boxes[0].text;
  EXPECT_EQ(boxes[0].title, std::optional<std::string>(kS));
  EXPECT_EQ(boxes[0].icon, Icon::kExclamation);
  // Refused before the tests of N1A.txt and X1.txt touch the folder.
  EXPECT_EQ(ws.Snapshot("c/OLD"), before);
  EXPECT_FALSE(ws.Exists("c/NEW"));
}

// ---------------------------------------------------------------------------
// CheckFolderPath on its own.

struct PathCase {
  // The path is changed in place, and the changed form matters on refusal too, since the run uses
  // it as the title of the path box.
  std::string in;
  bool accepted;
  std::string after;
  bool drive_box;
};

TEST_F(RunTest, CheckFolderPathTable) {
  ctx.Process.Files.Drives.Set('D', ws.Path("no-such-folder"));
  const std::string hyo = "\x95\x5C";  // 表, whose second byte is "\"
  const PathCase cases[] = {
      {"C:\\DATA", true, "C:\\DATA\\", false},
      {"  C:\\DATA  ", true, "C:\\DATA\\", false},
      {"c:\\data\\", true, "c:\\data\\", false},
      {"C:DATA", true, "C:\\DATA\\", false},
      {"C:", true, "C:\\", false},
      {"C:\\", true, "C:\\", false},
      {"C:\\" + hyo, true, "C:\\" + hyo + "\\", false},
      {"C:\\" + hyo + "\\", true, "C:\\" + hyo + "\\", false},
      {"C:\\A\\" + hyo + "\\B", true, "C:\\A\\" + hyo + "\\B\\", false},
      {"C:\\A\\\\B", false, "C:\\A\\\\B\\", false},
      {"C:\\\\", false, "C:\\\\", false},
      {"C:\\DA*TA", false, "C:\\DA*TA", false},
      {"C:DA?", false, "C:DA?", false},
      {"Q:\\DATA", false, "Q:\\DATA", false},
      {"Q:DATA", false, "Q:\\DATA", false},
      {"D:\\DATA", false, "D:\\DATA", false},
      {"1:\\DATA", false, "1:\\DATA", false},
      {"", false, "", true},
      {"   ", false, "", true},
      {"C", false, "C", true},
      {"\\DATA", false, "\\DATA", true},
      {hyo + ":", false, hyo + ":", true},
  };
  for (const PathCase& c : cases) {
    RecordingUi box_ui;
    std::string path = c.in;
    EXPECT_EQ(CheckFolderPath(ctx.Process.Files, box_ui, path), c.accepted) << c.in;
    EXPECT_EQ(path, c.after) << c.in;
    if (c.drive_box) {
      ExpectBoxes(box_ui, {DriveNameBox()});
    } else {
      EXPECT_TRUE(box_ui.Boxes().empty()) << c.in;
    }
  }
}

// ---------------------------------------------------------------------------
// Completed runs.

TEST_F(RunTest, CompletedRunShowsItsStagesAndCopiesTheSource) {
  ui.AnswerWith(Answer::kYes);
  ctx.Run.MessageShown = 0;
  Tree source_before = ws.Snapshot("c/OLD");

  EXPECT_EQ(Run("C:\\OLD\\B-1", "C:\\NEW\\B-1"), RunOutcome::kCompleted);

  ExpectBoxes(ui, {QuestionBox()});
  // Working message, painted once, under the hourglass; then the completion.
  std::vector<UiEvent::Kind> kinds;
  for (const UiEvent& e : ui.events) kinds.push_back(e.kind);
  const std::vector<UiEvent::Kind> expected = {UiEvent::kMessageBox,    UiEvent::kMessageLine,
                                               UiEvent::kPendingEvents, UiEvent::kBusyCursor,
                                               UiEvent::kBusyCursor,    UiEvent::kMessageLine};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(ui.events[1].text, T(texts::kConverting));
  EXPECT_TRUE(ui.events[3].busy);
  EXPECT_FALSE(ui.events[4].busy);
  EXPECT_EQ(ui.message_line, T(texts::kCompleted));
  EXPECT_EQ(ctx.Run.MessageShown, 1);
  EXPECT_EQ(ctx.Run.TargetFolder, "C:\\NEW\\B-1");

  // The source keeps its data and gains the empty X1.txt of the test.
  source_before["B-1/X1.txt"] = "";
  EXPECT_EQ(ws.Snapshot("c/OLD"), source_before);
  // The copy: files no converter touches arrive as they were; G100.TXT has
  // become K100.TXT.
  EXPECT_EQ(ws.Get("c/NEW/B-1/memo.doc"), "notes\r\n");
  EXPECT_EQ(ws.Get("c/NEW/B-1/K100.TXT"), std::string("bin\0\x1a\xff", 6));
  EXPECT_FALSE(ws.Exists("c/NEW/B-1/G100.TXT"));

  // An empty X1.txt does not count as converted: the same source runs again.
  RecordingUi again;
  again.SetTexts("C:\\OLD\\B-1", "C:\\NEW\\B-1");
  EXPECT_EQ(RunConversion(ctx.Process, ctx.Run, again), RunOutcome::kCompleted);
  EXPECT_TRUE(again.Boxes().empty());
}

TEST_F(RunTest, DestinationSpellings) {
  ws.MapDrive(ctx.Process.Files.Drives, 'D', "d");
  ws.MakeFolder("c/NEW");
  struct Spelling {
    std::string typed;
    std::string target;
    std::string host_folder;
  };
  const Spelling spellings[] = {
      {"D:", "D:", "d"},
      {"C:NEW", "C:\\NEW", "c/NEW"},
      {"  C:\\NEW  ", "C:\\NEW", "c/NEW"},
      {"c:\\new", "c:\\new", "c/NEW"},
  };
  for (const Spelling& s : spellings) {
    RecordingUi run_ui;
    run_ui.SetTexts("C:\\OLD\\B-1", s.typed);
    EXPECT_EQ(RunConversion(ctx.Process, ctx.Run, run_ui), RunOutcome::kCompleted) << s.typed;
    EXPECT_TRUE(run_ui.Boxes().empty()) << s.typed;  // every level exists: no question
    EXPECT_EQ(ctx.Run.TargetFolder, s.target);
    EXPECT_EQ(ws.Get(s.host_folder + "/memo.doc"), "notes\r\n") << s.typed;
    ws.Remove(s.host_folder + "/memo.doc");
  }
}

// Two levels are missing, A and B inside it, yet a single Yes covers both.
TEST_F(RunTest, OneQuestionCreatesEveryMissingLevel) {
  ws.MakeFolder("c/NEW");
  ui.AnswerWith(Answer::kYes);
  EXPECT_EQ(Run("C:\\OLD\\B-1", "C:\\NEW\\A\\B"), RunOutcome::kCompleted);
  ExpectBoxes(ui, {QuestionBox()});
  EXPECT_TRUE(ws.IsFolder("c/NEW/A/B"));
  EXPECT_EQ(ws.Get("c/NEW/A/B/memo.doc"), "notes\r\n");
}

TEST_F(RunTest, CopyTakesEveryPlainFileAndNothingElse) {
  // 300 files, beyond the 256 names of the old file list.
  for (int i = 0; i < 300; ++i)
    ws.Put("c/OLD/B-1/F" + std::to_string(i) + ".DAT", "#" + std::to_string(i));
  ws.Put("c/OLD/B-1/.hidden", "h");
  ws.Put("c/OLD/B-1/SUB/inner.txt", "i");
  ws.MakeFolder("c/ELSEWHERE");
  std::filesystem::create_directory_symlink(ws.Path("c/ELSEWHERE"), ws.Path("c/OLD/B-1/DIRLINK"));
  ws.Put("c/OLD/B-1/MEMO2.txt", "new memo");
  // The destination already holds files: a file of the same name in other
  // letter case is replaced, the others stay.
  ws.Put("c/NEW/memo2.TXT", "old memo");
  ws.Put("c/NEW/keep.txt", "keep");
  Tree source_before = ws.Snapshot("c/OLD");

  EXPECT_EQ(Run("C:\\OLD\\B-1", "C:\\NEW"), RunOutcome::kCompleted);

  Tree dest = ws.Snapshot("c/NEW");
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(dest["F" + std::to_string(i) + ".DAT"], "#" + std::to_string(i));
  }
  EXPECT_EQ(dest.count(".hidden"), 0u);
  EXPECT_EQ(dest.count("SUB/"), 0u);
  EXPECT_EQ(dest.count("DIRLINK/"), 0u);
  EXPECT_EQ(dest.count("DIRLINK@"), 0u);
  EXPECT_EQ(dest["keep.txt"], "keep");
  EXPECT_EQ(dest["memo2.TXT"], "new memo");
  EXPECT_EQ(dest.count("MEMO2.txt"), 0u);
  source_before["B-1/X1.txt"] = "";
  EXPECT_EQ(ws.Snapshot("c/OLD"), source_before);
}

// The host's own bytes of the name must reach the destination. A passage through code page 932
// would lose these characters and change the name or drop the file.
TEST_F(RunTest, FileWithoutCodePage932NameIsCopiedUnchanged) {
  const std::string name =
      "\xED\x95\x9C-\xF0\x9F\x98\x80.dat";  // Hangul and an emoji: no cp932 form
  ws.Put("c/OLD/B-1/" + name, "kept as is");
  ws.MakeFolder("c/NEW");
  EXPECT_EQ(Run("C:\\OLD\\B-1", "C:\\NEW"), RunOutcome::kCompleted);
  EXPECT_EQ(ws.Get("c/NEW/" + name), "kept as is");
}

// ---------------------------------------------------------------------------
// A source folder that cannot be written converts all the same.

TEST_F(RunTest, ReadOnlySourceConvertsWithoutLeavingX1) {
  ScriptedFaultFs fs;
  fs.ReadOnlyBelow(ws.Path("c/OLD"));
  ctx.Process.Files.Fs = &fs;
  ws.MakeFolder("c/NEW");
  Tree before = ws.Snapshot("c/OLD");
  EXPECT_EQ(Run("C:\\OLD\\B-1", "C:\\NEW"), RunOutcome::kCompleted);
  EXPECT_TRUE(ui.Boxes().empty());
  EXPECT_EQ(ws.Snapshot("c/OLD"), before);
  EXPECT_EQ(ws.Get("c/NEW/memo.doc"), "notes\r\n");
}

TEST_F(RunTest, ReadOnlySourceWithEmptyN1AIsRefusedAndKeepsIt) {
  ws.Put("c/OLD/B-2/N1A.TXT", "");
  ScriptedFaultFs fs;
  fs.ReadOnlyBelow(ws.Path("c/OLD"));
  ctx.Process.Files.Fs = &fs;
  EXPECT_EQ(Run("C:\\OLD\\B-2", "C:\\NEW"), RunOutcome::kRefused);
  ExpectBoxes(ui, {Refusal(texts::kNoData, "C:\\OLD\\B-2\\")});
  EXPECT_TRUE(ws.Exists("c/OLD/B-2/N1A.TXT"));
}

// ---------------------------------------------------------------------------
// Failures from the destination on: one box with the application's title that
// names the file, the normal cursor, the message line cleared, no completion,
// and the source folder as it was.

struct FailureCase {
  const char* name;
  // Called without a test for null, so each row has to supply a function, even if it leaves one of
  // the two arguments unused.
  std::function<void(Workspace&, ScriptedFaultFs&)> prepare;
  std::string destination;
  // Searched for as a part of the text, so the wording around the path is free to change.
  std::string named;  // what the box must name
  bool asked;         // the destination question came first
};

class FailureTest : public RunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, OneBoxNamingTheFile) {
  const FailureCase& c = GetParam();
  ScriptedFaultFs fs;
  c.prepare(ws, fs);
  ctx.Process.Files.Fs = &fs;
  ui.AnswerWith(Answer::kYes);
  Tree source_before = ws.Snapshot("c/OLD");
  const Tree destination_before = ws.Snapshot("c/NEW");

  EXPECT_EQ(Run("C:\\OLD\\B-1", c.destination), RunOutcome::kFailed);

  std::vector<UiEvent> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), c.asked ? 2u : 1u);
  const UiEvent& box = boxes.back();
  EXPECT_NE(box.text.find(c.named), std::string::npos) << box.text;
  EXPECT_EQ(box.title, std::nullopt);
  EXPECT_EQ(box.buttons, Buttons::kOk);
  EXPECT_EQ(box.icon, Icon::kExclamation);
  EXPECT_FALSE(ui.busy);
  EXPECT_EQ(ui.message_line, "");
  source_before["B-1/X1.txt"] = "";
  EXPECT_EQ(ws.Snapshot("c/OLD"), source_before);
  // The destination as it was: nothing of the run reached it.
  EXPECT_EQ(ws.Snapshot("c/NEW"), destination_before);
}

INSTANTIATE_TEST_SUITE_P(
    FromTheDestinationOn, FailureTest,
    ::testing::Values(FailureCase{"LevelIsAPlainFile",
                                  [](Workspace& ws, ScriptedFaultFs&) {
                                    // A plain file stands where the folder C:\NEW should be. The
                                    // run fails on it before asking anything, and the box names
                                    // that level and not the B-1 below it.
                                    ws.Put("c/NEW", "a file");
                                  },
                                  "C:\\NEW\\B-1", "C:\\NEW", false},
                      FailureCase{"FolderCannotBeCreated",
                                  [](Workspace&, ScriptedFaultFs& fs) { fs.FailFolderCreation(); },
                                  "C:\\NEW\\B-1", "C:\\NEW", true},
                      FailureCase{"FileCannotBeCopied",
                                  [](Workspace& ws, ScriptedFaultFs& fs) {
                                    ws.MakeFolder("c/NEW");
                                    fs.FailWritesTo("/memo.doc");
                                  },
                                  "C:\\NEW", "C:\\NEW\\memo.doc", false},
                      FailureCase{"ReadOnlyFileInTheDestination",
                                  [](Workspace& ws, ScriptedFaultFs&) {
                                    // Replacing this file by renaming a new one over it could
                                    // succeed on many hosts despite its mode, so the read-only
                                    // state has to be noticed for its own sake.
                                    ws.Put("c/NEW/memo.doc", "frozen");
                                    std::filesystem::permissions(
                                        ws.Path("c/NEW/memo.doc"),
                                        std::filesystem::perms::owner_read);
                                  },
                                  "C:\\NEW", "C:\\NEW\\memo.doc", false},
                      FailureCase{"ConverterCannotWrite",
                                  [](Workspace& ws, ScriptedFaultFs& fs) {
                                    ws.MakeFolder("c/NEW");
                                    // K100.TXT is the name that G100.TXT takes during conversion,
                                    // so this fault strikes after the source has been read and
                                    // copied. The destination must be untouched even at this late
                                    // point.
                                    fs.FailWritesTo("/K100.TXT");
                                  },
                                  "C:\\NEW", "C:\\NEW\\K100.TXT", false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The source folder linked into the staging folder, not copied: the source
// never changes through a link, no file of the destination is one of the
// source's, and where links are refused the files are copied.

// The hard links of the file at path, and its inode.
struct Links {
  uint64_t count = 0;
  uint64_t ino = 0;
};
Links LinksOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_nlink), static_cast<uint64_t>(st.st_ino)};
}

TEST_F(RunTest, SourceLinkedIntoStagingNeverSharesAFileWithTheDestination) {
  // A destination that holds a file of the source's name: it is replaced.
  ws.Put("c/NEW/memo.doc", "older notes\r\n");
  ui.AnswerWith(Answer::kYes);
  testing::FaultyHostFs fs;
  ctx.Process.Files.Fs = &fs;
  Tree source_before = ws.Snapshot("c/OLD");
  EXPECT_EQ(Run("C:\\OLD\\B-1", "C:\\NEW"), RunOutcome::kCompleted);
  // Each of the three source files linked, none copied byte by byte.
  EXPECT_GE(fs.Count(testing::FsOp::kLink), 3u);
  source_before["B-1/X1.txt"] = "";
  EXPECT_EQ(ws.Snapshot("c/OLD"), source_before);
  EXPECT_EQ(ws.Get("c/NEW/memo.doc"), "notes\r\n");
  // The file carried over as it was is a file of its own, with the source's
  // permission bits; the source's files have one name each again.
  const Links kept = LinksOf(ws.Path("c/NEW/memo.doc"));
  EXPECT_EQ(kept.count, 1u);
  EXPECT_NE(kept.ino, LinksOf(ws.Path("c/OLD/B-1/memo.doc")).ino);
  for (const char* name : {"N1A.TXT", "memo.doc", "G100.TXT"}) {
    EXPECT_EQ(LinksOf(ws.Path(std::string("c/OLD/B-1/") + name)).count, 1u) << name;
  }
  EXPECT_EQ(std::filesystem::status(ws.Path("c/NEW/memo.doc")).permissions(),
            std::filesystem::status(ws.Path("c/OLD/B-1/memo.doc")).permissions());
}

TEST_F(RunTest, WhereLinksAreRefusedTheSourceIsCopied) {
  // Another file system, links not allowed there, too many links.
  for (const int err : {-EXDEV, -EPERM, -EMLINK}) {
    SCOPED_TRACE(err);
    std::filesystem::remove_all(ws.Path("c/NEW"));
    std::filesystem::remove_all(ws.Path("c/REF"));
    ws.MakeFolder("c/NEW");
    ws.MakeFolder("c/REF");
    ctx.Process.Files.Fs = &RealHostFs();
    ASSERT_EQ(Run("C:\\OLD\\B-1", "C:\\REF"), RunOutcome::kCompleted);
    testing::FaultyHostFs fs;
    fs.FailNth(testing::FsOp::kLink, 1, err, /*sticky=*/true);
    ctx.Process.Files.Fs = &fs;
    const Tree source_before = ws.Snapshot("c/OLD");
    EXPECT_EQ(Run("C:\\OLD\\B-1", "C:\\NEW"), RunOutcome::kCompleted);
    EXPECT_EQ(ws.Snapshot("c/NEW"), ws.Snapshot("c/REF"));
    EXPECT_EQ(ws.Snapshot("c/OLD"), source_before);
    EXPECT_EQ(LinksOf(ws.Path("c/NEW/memo.doc")).count, 1u);
  }
}

}  // namespace
}  // namespace ver4
