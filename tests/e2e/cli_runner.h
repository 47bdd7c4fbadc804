#pragma once
// Runs the built ver4conv binary as a user would: given arguments, a clean
// environment, standard input from a pipe (never a terminal), and standard
// output and error captured.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/texts.h"

namespace ver4::testing {

// One value of the line that counts a run's alterations on standard error.
struct AlteredValue {
  std::string file;  // with the folder before it in a batch ("D:\\old\\B-1 X1.txt")
  int line = 0;
  std::string before, after;
};

// That line (UTF-8) as the command line prints it: the count, the first of
// the values (three at most), and where all of them are.
inline std::string AlteredLine(std::size_t count, const std::vector<AlteredValue>& first,
                               bool reported = false) {
  const auto u = [](std::u8string_view t) { return std::string(t.begin(), t.end()); };
  std::string line = u(texts::kWarning) + u(texts::kAlteredCount) + std::to_string(count) +
                     u(texts::kAlteredCountUnit);
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (i > 0) line += u(texts::kAlteredSeparator);
    line += first[i].file + " " + std::to_string(first[i].line) + u(texts::kAlteredLine) +
            first[i].before + u(texts::kAlteredArrow) + first[i].after + u(texts::kAlteredClose);
  }
  if (count > first.size()) line += u(texts::kAlteredMore);
  line += u(texts::kAlteredCountEnd);
  line += u(reported ? texts::kAlteredSeeReport : texts::kAlteredAskReport);
  return line + "\n";
}

// The line of a run of the CLI fixture's folder B-1, whose first layer has
// no soil and so no pattern code.
inline std::string UncodedLayerLine() {
  return AlteredLine(1, {{"X1.txt", 1, "0,0,0,0,0,0", ""}});
}

struct CliResult {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// env: extra variables; HOME is set to home (so no real configuration is
// read), VER4CONV_SYSTEM_DIR and XDG_CONFIG_HOME are not set unless given.
// The program runs in cwd, or in home when cwd is empty. With stdout_to and
// stderr_to, standard output and error go to those files instead (such as
// /dev/full) and are not captured.
inline CliResult RunCli(const std::vector<std::string>& args, const std::string& home,
                        const std::map<std::string, std::string>& env = {},
                        const std::string& input = "", const std::string& cwd = "",
                        const std::string& stdout_to = "", const std::string& stderr_to = "") {
  const std::string out_path = home + "/.cli-stdout";
  const std::string err_path = home + "/.cli-stderr";
  const std::string in_path = home + "/.cli-stdin";
  {
    std::ofstream in(in_path, std::ios::binary | std::ios::trunc);
    in << input;
  }
  std::map<std::string, std::string> vars = {
      {"HOME", home}, {"LC_ALL", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
  for (const auto& [name, value] : env) vars[name] = value;  // may replace LC_ALL
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : vars) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = {VER4CONV_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  CliResult result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in_fd = ::open(in_path.c_str(), O_RDONLY);
    const std::string& out_file = stdout_to.empty() ? out_path : stdout_to;
    const std::string& err_file = stderr_to.empty() ? err_path : stderr_to;
    const int out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (::chdir((cwd.empty() ? home : cwd).c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  }
  auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  ::unlink(in_path.c_str());
  return result;
}

}  // namespace ver4::testing
