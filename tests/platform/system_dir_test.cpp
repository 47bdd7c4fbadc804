/*
 * Checks how ChooseSystemDir picks a directory from an optional flag and three environment
 * variables. The fixture records those variables before a test and puts them back after it, so a
 * test body may overwrite them through Set. The table sets all three again for each row, so no row
 * depends on what the row before it left.
 */
#include "platform/system_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ver4 {
namespace {

// Sets the variables that choose the system directory for one test and puts
// them back afterwards.
class SystemDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      // getenv returns a pointer into the environment, which a later setenv may change, so the
      // value is copied. nullopt keeps an unset variable apart from an empty one.
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  // A null value removes the variable, while "" sets it to an empty text; the table needs both.
  static void Set(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that a test changes must be listed here, or its new value leaks into later tests.
  static constexpr const char* kNames[] = {"VER4CONV_SYSTEM_DIR", "XDG_CONFIG_HOME", "HOME"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(SystemDirTest, ChoosesInOrderFlagVariableXdgHome) {
  struct Case {
    std::optional<std::string> flag;
    const char* system_dir;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/flag/dir/", "/env", "/xdg", "/home/u", "/flag/dir"},
      {std::nullopt, "/env/sys", "/xdg", "/home/u", "/env/sys"},
      {std::nullopt, nullptr, "/xdg", "/home/u", "/xdg/ver4conv"},
      {std::nullopt, "", "/xdg/", "/home/u", "/xdg/ver4conv"},  // empty counts as unset
      {std::nullopt, nullptr, nullptr, "/home/u", "/home/u/.config/ver4conv"},
      {std::nullopt, nullptr, "", "/home/u/", "/home/u/.config/ver4conv"},
      {std::nullopt, nullptr, "relative", "/home/u", "/home/u/.config/ver4conv"},
      {std::string(), nullptr, nullptr, "/home/u", "/home/u/.config/ver4conv"},  // empty flag
  };
  for (const auto& c : cases) {
    Set("VER4CONV_SYSTEM_DIR", c.system_dir);
    Set("XDG_CONFIG_HOME", c.xdg);
    Set("HOME", c.home);
    EXPECT_EQ(ChooseSystemDir(c.flag), c.expected) << c.expected;
  }
}

TEST_F(SystemDirTest, RelativeFlagIsTakenFromTheWorkingDirectory) {
  const std::string dir = ChooseSystemDir(std::string("conf"));
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_TRUE(dir.ends_with("/conf")) << dir;
}

}  // namespace
}  // namespace ver4
