#include "support/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace corvina::test {

pid_t spawn_tied_child(const std::vector<std::string>& argv_text, const ChildOptions& options) {
  if (argv_text.empty()) return -1;
  // Everything the child needs is made before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (const std::string& arg : argv_text) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child != 0) return child < 0 ? -1 : child;

  // The parent may have died between fork and prctl: then nobody would
  // kill us, so give up at once.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  if (options.stdin_fd >= 0) dup2(options.stdin_fd, STDIN_FILENO);
  if (options.stdout_fd >= 0) dup2(options.stdout_fd, STDOUT_FILENO);
  if (options.stderr_fd >= 0) dup2(options.stderr_fd, STDERR_FILENO);
  if (options.inherit_fd >= 0) {
    const int flags = fcntl(options.inherit_fd, F_GETFD);
    if (flags >= 0) fcntl(options.inherit_fd, F_SETFD, flags & ~FD_CLOEXEC);
  }
  sigprocmask(SIG_SETMASK, &options.blocked, nullptr);
  for (int signal_number : options.pending) kill(getpid(), signal_number);
  if (options.search_path) {
    execvp(argv[0], argv.data());
  } else {
    execv(argv[0], argv.data());
  }
  _exit(127);
}

}  // namespace corvina::test
