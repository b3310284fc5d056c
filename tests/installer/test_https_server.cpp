/*
 * Starts the Python HTTPS server as a child process, learns its port from the first line the child
 * writes to a pipe, and stops and reaps the child on destruction. Each failure leaves the port at
 * 0 or below and sets error_, which ok() and error() then report.
 */
#include "test_https_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "support/child_process.h"

namespace corvina::test {

TestHttpsServer::TestHttpsServer(bool wrong_host) {
  std::filesystem::create_directories(files_dir());
  const std::string script = std::string(CORVINA_INSTALLER_TEST_DIR) + "/https_server.py";
  const std::string work = work_.path().string();
  std::vector<std::string> args = {"python3", script, "--work", work};
  if (wrong_host) args.push_back("--wrong-host");
  int pipe_fds[2];
  // Returning here leaves pid_ at -1, so the destructor sends no signal.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  ChildOptions options;
  options.search_path = true;
  options.stdout_fd = pipe_fds[1];
  pid_ = spawn_tied_child(args, options);
  ::close(pipe_fds[1]);
  const bool spawned = pid_ > 0;
  if (!spawned) {
    pid_ = -1;
    ::close(pipe_fds[0]);
    error_ = "python3 could not be started";
    return;
  }

  // The server prints its port once its certificates are made and it listens.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{pipe_fds[0], POLLIN, 0};
    // The 200 ms poll timeout lets the loop recheck the 60 second deadline; a timeout or a poll
    // error just loops again.
    if (::poll(&wait, 1, 200) <= 0) continue;
    char buffer[64];
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_fds[0]);
  // atoi stops at the newline, so "41234\n" gives 41234; an empty or non-numeric line gives 0 and
  // marks the server as failed.
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) error_ = "the test server did not start (openssl or python3 failed)";
}

TestHttpsServer::~TestHttpsServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // waitpid is retried only when a signal interrupts it, so the child is reaped before the
  // members, work_ among them, are destroyed.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string TestHttpsServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
}

}  // namespace corvina::test
