// The local HTTPS server of the installer's tests (https_server.py): its own
// certificate authority and certificate, made per run with openssl, a port
// chosen at run time on 127.0.0.1, stopped by its process id when the object
// goes. Files put in files_dir() are served under /files/NAME. While it
// lives, no_proxy names 127.0.0.1: a machine behind a proxy (https_proxy set)
// would otherwise send the downloads of the tests and of the program they
// start to the proxy.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace corvina::test {

class TestHttpsServer {
 public:
  // With `wrong_host`, the certificate names another host than 127.0.0.1.
  explicit TestHttpsServer(bool wrong_host = false);
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;
  ~TestHttpsServer();

  bool ok() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // "https://127.0.0.1:PORT/" followed by `path`.
  std::string url(std::string_view path) const;
  // The authority that signed the server's certificate (PEM).
  std::filesystem::path ca_file() const { return work_.path() / "ca.pem"; }
  std::filesystem::path files_dir() const { return work_.path() / "files"; }

 private:
  ScopedEnv no_proxy_{"no_proxy", "127.0.0.1,localhost"};
  ScopedEnv no_proxy_upper_{"NO_PROXY", "127.0.0.1,localhost"};
  TempDir work_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace corvina::test
