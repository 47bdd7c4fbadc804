// The checks before a run writes anything: each refusal shows one box that
// names what to fix, and leaves the destination and both pattern-data folders
// byte for byte as they were (the command line ends such a run with status 1).

#include "run/preflight.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/cp932.h"
#include "platform/texts.h"
#include "run/run_fixture.h"
#include "support/forwarding_host_fs.h"
#include "tables/pattern_files.h"

namespace ver4 {
namespace {

using testing::ForwardingHostFs;
using testing::RunFixture;
using testing::Workspace;
namespace fs = std::filesystem;

// Turns a UTF-8 message constant into CP932 bytes, the encoding of the box texts, so that the
// expected parts below can be searched for byte by byte.
std::string T(std::u8string_view text) {
  return Cp932Text(text);
}

// A disk with little room left.
class NearlyFullFs : public ForwardingHostFs {
 public:
  // The path is ignored, so whichever folder is asked about has the same 65536 bytes left. This is
  // the one call overridden; the rest keeps the behaviour of the base class.
  [[nodiscard]] int FreeSpace(const std::string&, uint64_t& bytes) override {
    bytes = 64 * 1024;
    return 0;
  }
};

// The case that uses this stores only the address in Files.Fs, so the object has to outlive the
// lambda that sets it. A function-local static does, and since it holds no state of its own it can
// be shared between runs.
HostFs& NearlyFull() {
  static NearlyFullFs fs;
  return fs;
}

// One way to make the checks refuse. The source is C:\OLD\B-1 in each case; what varies is the
// change made to the fixture's layout or context, the destination, or both.
struct RefusalCase {
  const char* name;
  // Runs on the finished fixture, before the snapshots. It is null where the choice of destination
  // alone provokes the refusal.
  std::function<void(RunFixture&)> prepare;
  // As a user would type it, without the closing backslash. A bare drive such as "S:" stands for
  // the folder the drive is mapped to.
  std::string destination;
  // Every one of these is in the box.
  std::vector<std::string> named;
};

class PreflightRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The snapshots are taken between prepare and the run, so the comparison at the end covers just
// what the run itself did. A new check is covered by adding a case to the list below; the body
// holds for each of them unchanged.
TEST_P(PreflightRefusalTest, OneBoxNamingWhatToFixAndNothingWritten) {
  const RefusalCase& c = GetParam();
  RunFixture f;
  // A case given nullptr holds an empty std::function, and calling that would throw.
  if (c.prepare) c.prepare(f);
  // Has to follow prepare: some cases put files into c/NEW or c/PAT themselves, and these count as
  // the state before the run. The snapshot of c/PAT takes in both c/PAT/OLD and c/PAT/NEW.
  const auto destination_before = f.ws.Snapshot("c/NEW");
  const auto patterns_before = f.ws.Snapshot("c/PAT");
  // Becomes the expected state of the source, not a plain copy of it. The assignment below adds
  // the entry if X1.txt was not there, so an empty X1.txt must exist after the run either way.
  auto source_after = f.ws.Snapshot("c/OLD");
  source_after["B-1/X1.txt"] = "";  // the one effect of the test of X1.txt

  EXPECT_EQ(f.Run("C:\\OLD\\B-1", c.destination), RunOutcome::kRefused);

  const auto boxes = f.ui.Boxes();
  // Fatal, because boxes[0] is read below. It also rules out a second box for the same refusal.
  ASSERT_EQ(boxes.size(), 1u);
  for (const std::string& part : c.named) {
    // A search for a part, not a comparison of the whole text: the box may say more, and the order
    // of the parts is not checked.
    EXPECT_NE(boxes[0].text.find(part), std::string::npos)
        << Cp932ToUtf8Lossy(part) << " in " << Cp932ToUtf8Lossy(boxes[0].text);
  }
  // The title is the source with a closing backslash, though the run was given it without one.
  // Comparing with a filled optional makes a box without a title fail too.
  EXPECT_EQ(boxes[0].title, std::optional<std::string>("C:\\OLD\\B-1\\"));
  EXPECT_EQ(boxes[0].icon, Icon::kExclamation);
  // With the empty message line, this shows that the refusal came before the run gave any sign of
  // work in progress.
  EXPECT_FALSE(f.ui.Happened(testing::UiEvent::kBusyCursor));
  EXPECT_EQ(f.ui.message_line, "");
  EXPECT_EQ(f.ws.Snapshot("c/NEW"), destination_before);
  EXPECT_EQ(f.ws.Snapshot("c/PAT"), patterns_before);
  EXPECT_EQ(f.ws.Snapshot("c/OLD"), source_after);
  // Staging for C:\NEW would lie beside that folder, in c/, where none of the snapshots would see
  // it. For C:\NEW\B-9 or C:\PAT\NEW it would lie inside c/NEW or c/PAT, which the comparisons
  // above cover.
  EXPECT_FALSE(f.ws.Exists("c/.NEW.ver4conv-staging"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryCheck, PreflightRefusalTest,
    ::testing::Values(
        RefusalCase{"PatternFolderOnAnUnmappedDrive",
                    [](RunFixture& f) { f.ctx.Process.Patterns.PatternFolder = "Q:\\PAT\\"; },
                    "C:\\NEW",
                    {T(texts::kPatternFolderRole) + T(texts::kRoleDriveUnmapped) + "Q:\\PAT\\",
                     "drives.ini"}},
        RefusalCase{"PatternFolderOnADriveNotReady",
                    [](RunFixture& f) {
                      // Unlike the case before, Q: does have a mapping here, but to a host folder
                      // that was never made, so a different message is due.
                      f.ctx.Process.Files.Drives.Set('Q', f.ws.Path("gone"));
                      f.ctx.Process.Patterns.PatternFolder = "Q:\\PAT\\";
                    },
                    "C:\\NEW",
                    {T(texts::kPatternFolderRole) + T(texts::kDriveTargetMissing) + "Q:\\PAT\\"}},
        RefusalCase{
            "PatternFolderMissing",
            [](RunFixture& f) { f.ctx.Process.Patterns.PatternFolder = "C:\\PAT\\NONE\\"; },
            "C:\\NEW",
            {T(texts::kPatternFolderRole) + T(texts::kSettingFolderMissing) + "C:\\PAT\\NONE\\",
             "Dozozi32.ini"}},
        RefusalCase{
            "PatternFolderReadOnly",
            [](RunFixture& f) {
              // Takes away only the write bits. The folder can still be listed and its tables
              // read, so the refusal has to come from the missing right to write.
              fs::permissions(
                  f.ws.Path("c/PAT/NEW"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
            },
            "C:\\NEW",
            {T(texts::kPatternFolderRole) + T(texts::kFolderNotWritable) + "C:\\PAT\\NEW\\"}},
        RefusalCase{"DestinationIsThePatternFolder",
                    nullptr,
                    "C:\\PAT\\NEW",
                    {T(texts::kFoldersOverlap), T(texts::kDestinationRole) + " C:\\PAT\\NEW\\",
                     T(texts::kPatternFolderRole) + " C:\\PAT\\NEW\\"}},
        RefusalCase{"PatternFolderIsTheSource",
                    [](RunFixture& f) { f.ctx.Process.Patterns.PatternFolder = "C:\\OLD\\B-1\\"; },
                    "C:\\NEW",
                    {T(texts::kFoldersOverlap), T(texts::kSourceRole) + " C:\\OLD\\B-1\\"}},
        RefusalCase{"DestinationHoldsTheSource",
                    nullptr,
                    "C:\\OLD",
                    {T(texts::kFoldersOverlap), T(texts::kDestinationRole) + " C:\\OLD\\"}},
        RefusalCase{
            "OldPatternFolderInsideTheDestination",
            [](RunFixture& f) { f.ws.Put("sys/Dozozi.ini", "[Dozozi]\r\n\"C:\\NEW\\SUB\\\"\r\n"); },
            "C:\\NEW",
            {T(texts::kFoldersOverlap), T(texts::kOldPatternFolderRole) + " C:\\NEW\\SUB\\"}},
        RefusalCase{"DestinationIsTheSystemDirectory",
                    [](RunFixture& f) { f.ctx.Process.Files.Drives.Set('S', f.ws.Path("sys")); },
                    "S:",
                    {T(texts::kFoldersOverlap), T(texts::kSystemDirRole)}},
        RefusalCase{"MissingTableOfN11",
                    [](RunFixture& f) { fs::remove(f.ws.Path("c/PAT/NEW/l10.txt")); },
                    "C:\\NEW",
                    {T(texts::kMissingTable) + "C:\\PAT\\NEW\\l10.txt"}},
        RefusalCase{"MissingTableOfG72",
                    [](RunFixture& f) { fs::remove(f.ws.Path("c/PAT/NEW/L18b.txt")); },
                    "C:\\NEW",
                    {T(texts::kMissingTable) + "C:\\PAT\\NEW\\L18b.txt"}},
        RefusalCase{"MissingItemTableOfN6",
                    [](RunFixture& f) { fs::remove(f.ws.Path("c/PAT/NEW/L100.txt")); },
                    "C:\\NEW",
                    {T(texts::kMissingTable) + "C:\\PAT\\NEW\\L100.txt"}},
        RefusalCase{"MissingOldFlagTableOfN6",
                    [](RunFixture& f) { fs::remove(f.ws.Path("c/PAT/OLD/L9.txt")); },
                    "C:\\NEW",
                    {T(texts::kMissingTable) + "C:\\PAT\\OLD\\L9.txt"}},
        RefusalCase{"MissingOldCodeTableOfN7",
                    [](RunFixture& f) { fs::remove(f.ws.Path("c/PAT/OLD/L8.txt")); },
                    "C:\\NEW",
                    {T(texts::kMissingTable) + "C:\\PAT\\OLD\\L8.txt"}},
        RefusalCase{
            "OldPatternFolderOnAnUnmappedDrive",
            [](RunFixture& f) { f.ws.Put("sys/Dozozi.ini", "[Dozozi]\r\n\"Q:\\OLD\\\"\r\n"); },
            "C:\\NEW",
            {T(texts::kOldPatternFolderRole) + T(texts::kRoleDriveUnmapped) + "Q:\\OLD\\"}},
        RefusalCase{"DamagedPatternControlFile",
                    [](RunFixture& f) {
                      // A pattern numbered 4000 whose records lie beyond the data file.
                      f.ws.Put("c/PAT/NEW/KSPCNTL.DAT",
                               EncodeControlRecords({NewControlRecord(5, 10, 4000)}));
                    },
                    "C:\\NEW",
                    {T(texts::kDamagedPatternFile) + "C:\\PAT\\NEW\\KSPCNTL.DAT"}},
        // Pattern files whose length is mostly a hole: read whole and rewritten,
        // the hole would become records of zeros on the disk.
        RefusalCase{"SparsePatternDataFile",
                    [](RunFixture& f) {
                      // Emptied first, so that the 8 MiB set by the next line are a hole from
                      // start to end.
                      f.ws.Put("c/PAT/NEW/KSPAT.DAT", "");
                      fs::resize_file(f.ws.Path("c/PAT/NEW/KSPAT.DAT"), 8 * 1024 * 1024);
                    },
                    "C:\\NEW",
                    {T(texts::kFileSparse) + "C:\\PAT\\NEW\\KSPAT.DAT"}},
        RefusalCase{"SparseOldPatternFile",
                    [](RunFixture& f) {
                      // Grown in place: what the file already held stays at its start and only the
                      // added length is a hole, so the check must also catch a file that is partly
                      // real data.
                      fs::resize_file(f.ws.Path("c/PAT/OLD/SIPAT.DAT"), 8 * 1024 * 1024);
                    },
                    "C:\\NEW",
                    {T(texts::kFileSparse) + "C:\\PAT\\OLD\\SIPAT.DAT"}},
        RefusalCase{"ReadOnlyTableTheRegistrationChanges",
                    [](RunFixture& f) {
                      // Without a perm_options argument the mode is replaced, here by 0440. The
                      // folder around the table stays writable, so the refusal must come from the
                      // mode of the file itself.
                      fs::permissions(f.ws.Path("c/PAT/NEW/XKISHITU.TXT"),
                                      fs::perms::owner_read | fs::perms::group_read);
                    },
                    "C:\\NEW",
                    {T(texts::kReadOnlyTable) + "C:\\PAT\\NEW\\XKISHITU.TXT"}},
        RefusalCase{"DepthHeldTwice",
                    [](RunFixture& f) {
                      // The two rows differ in their first field and in their last three; what
                      // they share as a depth is the third field, 1.00, which the box quotes in
                      // parentheses after the file name.
                      f.ws.Put("c/OLD/B-1/G9053.txt", "1,1.0,1.00,1,2,3\r\n2,1.0,1.00,4,5,6\r\n");
                    },
                    "C:\\NEW",
                    {T(texts::kRepeatedDepth) + "C:\\OLD\\B-1\\G9053.txt (1.00)"}},
        RefusalCase{"DepthHeldTwiceInTheDestinationsOwnFile",
                    [](RunFixture& f) {
                      // The source is left as the fixture made it; the repeated 5.00 is in a file
                      // already at the destination. The box must therefore give the path below
                      // C:\NEW, and the file must stay as it is.
                      f.ws.Put("c/NEW/G9051.txt", "1,1.0,5.00,1,2,3\r\n2,1.0,5.00,4,5,6\r\n");
                    },
                    "C:\\NEW",
                    {T(texts::kRepeatedDepth) + "C:\\NEW\\G9051.txt (5.00)"}},
        RefusalCase{"DestinationReadOnly",
                    [](RunFixture& f) {
                      // Mode 0500 leaves reading and searching, so the folder can still be listed
                      // for the snapshot taken after this.
                      fs::permissions(f.ws.Path("c/NEW"),
                                      fs::perms::owner_read | fs::perms::owner_exec);
                    },
                    "C:\\NEW",
                    {T(texts::kDestinationRole) + T(texts::kFolderNotWritable) + "C:\\NEW"}},
        // A link among the source's plain files: never copied, never read
        // through, wherever it points.
        RefusalCase{"LinkOutOfTheSource",
                    [](RunFixture& f) {
                      // Lies beside c, outside the folder that C: is mapped to. Mode 0600 still
                      // lets the owner read it, so the refusal cannot be put down to a failed read
                      // of the target.
                      f.ws.Put("secret/shadow", "root:secret");
                      fs::permissions(f.ws.Path("secret/shadow"), fs::perms(0600));
                      fs::create_symlink(f.ws.Path("secret/shadow"),
                                         f.ws.Path("c/OLD/B-1/passwd.txt"));
                    },
                    "C:\\NEW",
                    {T(texts::kSourceLink) + "C:\\OLD\\B-1\\passwd.txt"}},
        RefusalCase{"LinkToAFileOfTheSourceItself",
                    [](RunFixture& f) {
                      // A relative target is resolved from the folder of the link, so this one
                      // stays inside B-1. It is refused all the same, and the box names the link,
                      // not its target.
                      fs::create_symlink("memo.doc", f.ws.Path("c/OLD/B-1/MEMO2.DOC"));
                    },
                    "C:\\NEW",
                    {T(texts::kSourceLink) + "C:\\OLD\\B-1\\MEMO2.DOC"}},
        RefusalCase{"LinkInPlaceOfTheLayerFile",
                    [](RunFixture& f) {
                      f.ws.Put("elsewhere/layers.txt", "1,1.50,0,0,1,0,0,0\r\n");
                      // The plain file has to go first, since create_symlink fails on a name that
                      // is taken.
                      fs::remove(f.ws.Path("c/OLD/B-1/N1A.TXT"));
                      fs::create_symlink(f.ws.Path("elsewhere/layers.txt"),
                                         f.ws.Path("c/OLD/B-1/N1A.TXT"));
                    },
                    "C:\\NEW\\B-9",
                    {T(texts::kSourceLink) + "C:\\OLD\\B-1\\N1A.TXT"}},
        RefusalCase{"NotEnoughSpace",
                    [](RunFixture& f) { f.ctx.Process.Files.Fs = &NearlyFull(); },
                    "C:\\NEW",
                    {T(texts::kNotEnoughSpace) + "C:\\NEW" + T(texts::kSpaceNeeded)}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The fixture itself passes every check, and a table that no record needs is
// not asked for: G72.TXT without a code reads no L18b.txt.
TEST(Preflight, PassesWhatTheRunDoesNotNeed) {
  // The counterpart of the case MissingTableOfG72: the same table is removed, but here G72.TXT has
  // no code to look up in it.
  RunFixture f;
  f.ws.Put("c/OLD/B-1/G72.TXT", "1,1.00,1,2,0,x\r\n");
  fs::remove(f.ws.Path("c/PAT/NEW/L18b.txt"));
  PreflightResult result;
  // The check is called by itself first, to see its status and warnings, and then the whole run is
  // made on the same fixture. Called directly, it is given both folders with their closing
  // backslash.
  Status checked = RunPreflight(f.ctx.Process, "C:\\OLD\\B-1\\", "C:\\NEW\\", result);
  EXPECT_TRUE(checked) << Cp932ToUtf8Lossy(checked.text);
  EXPECT_TRUE(result.warnings.empty());
  // The streamed text is evaluated only if the expectation fails; it shows the first box, or
  // nothing when there was none.
  EXPECT_EQ(f.Run(), RunOutcome::kCompleted)
      << Cp932ToUtf8Lossy(f.ui.Boxes().empty() ? std::string() : f.ui.Boxes()[0].text);
}

// Without Dozozi.ini the run goes on, and says which old files it leaves and
// that the layers have no soil names.
TEST(Preflight, WarnsOfWhatStaysUnconvertedWithoutAnOldFolder) {
  RunFixture f;
  fs::remove(f.ws.Path("sys/Dozozi.ini"));
  // The file and the values held in the context are both cleared, so that neither can supply an
  // old folder.
  f.ctx.Process.Patterns.OldPatternFolder.clear();
  f.ctx.Process.Patterns.OldKishituTable.clear();
  // The mixed case of the name is deliberate input: the warning must list the file as it is
  // spelled on disk.
  f.ws.Put("c/OLD/B-1/g40.TXT", "1,2.00,1,2.00,2.00,1,1,1\r\n");
  PreflightResult result;
  // Fatal, since the warnings of a refused run would say nothing about one that goes on.
  ASSERT_TRUE(RunPreflight(f.ctx.Process, "C:\\OLD\\B-1\\", "C:\\NEW\\", result));
  // Compares the whole list, so the number of warnings and their order count too. Only g40.TXT was
  // added here; N6.txt and N7.txt come from the fixture, and the three names are joined by spaces
  // in one warning.
  EXPECT_EQ(result.warnings,
            (std::vector<std::string>{T(texts::kLeftUnconverted) + "N6.txt g40.TXT N7.txt",
                                      T(texts::kNoSoilNames)}));
}

}  // namespace
}  // namespace ver4
