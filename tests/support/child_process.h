// Child processes of a test that cannot outlive it: each is started with
// PR_SET_PDEATHSIG, so the kernel kills it when the test binary ends in any
// way (a crash, kill -9, ctest's timeout), and no X server or program of a
// killed test is left running on the machine.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace corvina::test {

struct ChildOptions {
  int stdout_fd = -1;  // -1: the test's own
  int stderr_fd = -1;
  int stdin_fd = -1;
  // Extra descriptor kept open across exec (for example Xvfb's -displayfd).
  int inherit_fd = -1;
  // Looks the program up in PATH (execvp) instead of taking argv[0] as a path.
  bool search_path = false;
  // Signals blocked when the program starts (value-initialised: none).
  sigset_t blocked{};
  // Signals already pending when the program starts (they must also be
  // blocked to stay pending across exec).
  std::vector<int> pending;
};

// Starts argv[0] with the arguments; the child's process id, or -1. The
// child is killed with SIGKILL when the calling thread ends, which for a
// test is when the test binary ends.
pid_t spawn_tied_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

}  // namespace corvina::test
