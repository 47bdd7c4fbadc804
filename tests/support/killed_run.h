#pragma once
// A piece of work run in a child process that is killed (SIGKILL, no clean-up)
// just before its kill_at-th change of the disk, for the tests of what a kill
// leaves behind.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "support/faulty_host_fs.h"

namespace ver4::testing {

// Runs work through a FaultyHostFs over inner in a child process, killed just
// before its kill_at-th change of the disk (0: never); a hang ends it after
// timeout_seconds. work returns whether it succeeded; a failure is a test
// failure. True when the child was killed.
inline bool RunKilledAt(uint64_t kill_at, HostFs& inner, const std::function<bool(HostFs&)>& work,
                        unsigned timeout_seconds = 30) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(timeout_seconds);
    FaultyHostFs fs(inner);
    uint64_t changes = 0;
    fs.SetHook([&](const FsCall& call) {
      if (IsMutating(call.op, call.flags) && ++changes == kill_at) ::raise(SIGKILL);
      return 0;
    });
    ::_exit(work(fs) ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the work failed";
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace ver4::testing
