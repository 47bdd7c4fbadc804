#pragma once
// For the test programs that draw: the fonts are released when the tests end,
// so that the leak checker of the sanitizer build sees nothing that fontconfig
// keeps for the life of the process. Include it in one file of the program.

#include <gtest/gtest.h>

#include "render/canvas.h"

namespace ver4::testing {

class ReleaseFontsAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { ReleaseFonts(); }
};

inline ::testing::Environment* const kReleaseFontsAtEnd =
    ::testing::AddGlobalTestEnvironment(new ReleaseFontsAtEnd);

}  // namespace ver4::testing
