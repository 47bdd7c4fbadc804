#pragma once
// What a fuzz target holds true of every input: a check that fails stops the
// run at once, so that the fuzzer keeps the input.

#include <cstdlib>

namespace ver4::fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace ver4::fuzz
