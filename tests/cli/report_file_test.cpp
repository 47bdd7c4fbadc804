// The report file: replaced whole, with its permissions, never through a link
// left at its name; a report to a device or a pipe is written as it is.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/run_report.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Workspace;

TEST(ReportFileTest, ReplacedWholeKeepingItsModeAndNothingLeftBeside) {
  Workspace ws;
  ws.Put("out/report.json", "an earlier report, longer than the new one");
  ::chmod(ws.Path("out/report.json").c_str(), 0640);
  ws.Put("elsewhere.txt", "not a report");
  std::filesystem::create_symlink(ws.Path("elsewhere.txt"), ws.Path("out/link.json"));

  ASSERT_TRUE(WriteReportFile(ws.Path("out/report.json"), "{}\n"));
  ASSERT_TRUE(WriteReportFile(ws.Path("out/new.json"), "{\"new\": 1}\n"));
  ASSERT_TRUE(WriteReportFile(ws.Path("out/link.json"), "{\"linked\": 1}\n"));
  EXPECT_EQ(ws.Get("out/report.json"), "{}\n");
  EXPECT_EQ(ws.Get("out/new.json"), "{\"new\": 1}\n");
  struct stat st;
  ASSERT_EQ(::stat(ws.Path("out/report.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The link at the report's name is replaced, the file it named is not written.
  EXPECT_EQ(ws.Get("elsewhere.txt"), "not a report");
  EXPECT_FALSE(std::filesystem::is_symlink(ws.Path("out/link.json")));
  EXPECT_EQ(ws.Get("out/link.json"), "{\"linked\": 1}\n");
  EXPECT_EQ(ws.Names("out").size(), 3u);

  EXPECT_TRUE(WriteReportFile("/dev/null", "{}\n"));
  EXPECT_FALSE(WriteReportFile(ws.Path("missing/report.json"), "{}\n"));
}

}  // namespace
}  // namespace ver4
