// A plain HTTPS GET of a whole response body, through libcurl.
//
// Only https is spoken, for the request and for every redirect (at most 10
// followed); the server's certificate and host name are verified against
// the system's certificate store. A final status from 400 to 599 fails with
// "http status: {}". Bounded: the connection must open within the connect
// time-out, a transfer slower than 1 byte/s for the low-speed time is
// aborted, and a body above `max_body_bytes` fails with "response too large"
// without being read further. A stop request, or the passing of `deadline`,
// aborts the transfer within about a second (curl's progress callback).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "base/result.h"

namespace corvina {

struct HttpsOptions {
  // A PEM file of trusted authorities used instead of the system's store.
  // Empty in the program; tests point it at their own authority.
  std::string ca_file;
  long connect_timeout_seconds = 30;
  long low_speed_time_seconds = 60;
  size_t max_body_bytes = 32 * 1024 * 1024;
  // When the request must be over at the latest: a server that trickles a
  // few bytes a second stays above the low-speed limit, and only this ends
  // it. `limit` is the time allowed from which `at` was set, for messages.
  struct Deadline {
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point::max();
    std::chrono::seconds limit{0};
  };
  Deadline deadline;
};

struct HttpsError {
  enum class Stage {
    Request,  // anything up to the final response's status: address, DNS, TLS, redirects, status
    Body,     // reading the body of a response that was accepted
  };
  Stage stage = Stage::Request;
  std::string message;  // curl's error text, "http status: {}", "response too large" or "deadline passed"
  bool deadline_passed = false;  // aborted because HttpsOptions::deadline came
};

Result<std::vector<uint8_t>, HttpsError> https_get(const std::string& url, const HttpsOptions& options,
                                                   std::stop_token stop = {});

}  // namespace corvina
