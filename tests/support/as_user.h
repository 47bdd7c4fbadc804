#pragma once
// Two members of one team, for the tests of what a shared folder does when
// several users work in it. The tests run as the super-user: a member is a
// child process that has given up the super-user's rights for a user id and a
// group of its own (ids that need no entry in the system's user list). Where
// the tests do not run as the super-user, the tests that need two users are
// skipped with that reason.

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace ver4::testing {

struct TeamMember {
  uid_t uid = 0;
  gid_t gid = 0;              // primary group
  std::vector<gid_t> groups;  // supplementary groups
  mode_t umask = 022;
};

// The group the members share, and two members: each also has a primary group
// of their own, as a user of a file server has.
inline constexpr gid_t kTeamGroup = 47110;
inline TeamMember MemberA(mode_t umask = 022) {
  return {47111, 47111, {kTeamGroup}, umask};
}
inline TeamMember MemberB(mode_t umask = 077) {
  return {47112, 47112, {kTeamGroup}, umask};
}
// Someone outside the team.
inline TeamMember Outsider(mode_t umask = 022) {
  return {47113, 47113, {}, umask};
}

inline bool CanActAsOtherUsers() {
  return ::geteuid() == 0;
}

// Runs fn in a child process as member and returns what fn returned (0 to
// 255), or -1 when the child could not become the member or died of a signal.
inline int RunAs(const TeamMember& member, const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::setgroups(member.groups.size(), member.groups.data()) != 0 || ::setgid(member.gid) != 0 ||
        ::setuid(member.uid) != 0) {
      ::_exit(254);
    }
    ::umask(member.umask);
    ::_exit(fn() & 0xff);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 254) return -1;
  return WEXITSTATUS(status);
}

}  // namespace ver4::testing
