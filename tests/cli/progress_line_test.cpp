// The progress line of a batch: what it says, how it fits the terminal, and
// how it is redrawn and erased.

#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/texts.h"
#include "run/batch.h"
#include "support/test_text.h"

namespace ver4 {
namespace {

using std::chrono::seconds;
using testing::U;

// Checks the progress line first as a pure text function and then as drawn on a stream. Text()
// puts together the folder count, the folder name, the elapsed time and, if known, the remaining
// time. The second test sends batch events in the order start, folder start, folder end, and
// drives the clock by hand.
TEST(ProgressLineTest, FoldersTimesAndAFolderCutToTheTerminal) {
  const std::string folders = U(texts::kBatchProgressFolders);
  const std::string elapsed = U(texts::kBatchProgressElapsed);
  const std::string remaining = U(texts::kBatchProgressRemaining);
  struct Case {
    std::size_t done, total;
    std::string folder;
    long elapsed, remaining;  // remaining < 0: not known yet
    int columns;
    std::string text;
  };
  const Case cases[] = {
      {0, 12, "C:\\OLD\\B-1", 0, -1, 80, folders + "0/12  C:\\OLD\\B-1" + elapsed + "0:00"},
      {3, 12, "C:\\OLD\\B-1", 75, 225, 80,
       folders + "3/12  C:\\OLD\\B-1" + elapsed + "1:15" + remaining + "3:45"},
      {9, 12, "C:\\OLD\\B-1", 3725, 9, 80,
       folders + "9/12  C:\\OLD\\B-1" + elapsed + "1:02:05" + remaining + "0:09"},
      // The folder loses its beginning; a wide character takes two columns.
      {1, 2, "C:\\ARCHIVE\\表\\B-1", 0, 0, 45,
       folders + "1/2  …\\B-1" + elapsed + "0:00" + remaining + "0:00"},
  };
  for (const Case& c : cases) {
    std::optional<seconds> left;
    // Zero is a known remaining time and is shown as 0:00; only a negative value leaves the part
    // out.
    if (c.remaining >= 0) left = seconds(c.remaining);
    const std::string text =
        ProgressLine::Text(c.done, c.total, c.folder, seconds(c.elapsed), left, c.columns);
    EXPECT_EQ(text, c.text);
    // The text stays at least one column short of the terminal's width.
    EXPECT_LT(TerminalWidth(text), c.columns) << text;
  }
  // Three ASCII characters take 3 columns, 表 takes 2 and the half-width ｱ takes 1.
  EXPECT_EQ(TerminalWidth("C:\\表ｱ"), 6);
}

TEST(ProgressLineTest, RedrawnInPlaceAndErasedBeforeOtherLines) {
  std::ostringstream err;
  ProgressLine::Clock::time_point now{};
  // The clock reads the local variable, so adding to it moves time without waiting.
  ProgressLine line(err, 80, [&] { return now; });
  line.BatchStarted(2);
  BatchFolder folder{"C:\\OLD\\B-1", "C:\\NEW\\B-1", "B-1"};
  line.FolderStarted(0, folder);
  // One folder of two took 10 seconds, so the one left is estimated at 10 seconds too.
  now += seconds(10);
  line.FolderEnded(0, FolderOutcome{});
  line.Clear();
  line.Clear();  // erased once
  const std::string elapsed = U(texts::kBatchProgressElapsed);
  EXPECT_EQ(err.str(), "\r\x1b[K" + U(texts::kBatchProgressFolders) + "0/2  C:\\OLD\\B-1" +
                           elapsed + "0:00" + "\r\x1b[K" + U(texts::kBatchProgressFolders) +
                           "1/2  C:\\OLD\\B-1" + elapsed + "0:10" +
                           U(texts::kBatchProgressRemaining) + "0:10" + "\r\x1b[K");
}

// The time spent waiting for the answer to the destination question is no
// working time: the estimate of the time left leaves it out, the time since
// the start does not.
TEST(ProgressLineTest, TimeLeftCountsOnlyWorkingTime) {
  std::ostringstream err;
  ProgressLine::Clock::time_point now{};
  ProgressLine line(err, 80, [&] { return now; });
  line.BatchStarted(4);
  BatchFolder folder{"C:\\OLD\\B-1", "C:\\NEW\\B-1", "B-1"};
  line.FolderStarted(0, folder);
  now += seconds(5);
  line.AnswerAwaited(true);  // the question of the first folder
  now += seconds(100);
  line.AnswerAwaited(false);
  now += seconds(5);
  line.FolderEnded(0, FolderOutcome{});  // 10 s of work in 110 s
  const std::string remaining = U(texts::kBatchProgressRemaining);
  EXPECT_NE(err.str().find(U(texts::kBatchProgressElapsed) + "1:50" + remaining + "0:30"),
            std::string::npos)
      << err.str();
  // A line drawn while the answer is awaited leaves out the wait so far.
  line.FolderStarted(1, folder);
  now += seconds(10);
  line.AnswerAwaited(true);
  now += seconds(50);
  line.FolderEnded(1, FolderOutcome{});  // 20 s of work for two folders
  EXPECT_NE(err.str().find(U(texts::kBatchProgressElapsed) + "2:50" + remaining + "0:20"),
            std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace ver4
