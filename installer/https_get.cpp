#include "installer/https_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/check.h"
#include "base/text_format.h"

namespace corvina {
namespace {

// curl_global_init must run once before any handle is made; libcurl 7.88 on
// Debian is built thread-safe, so running it from the installer thread is
// fine, and it is never undone (curl_global_cleanup at exit buys nothing).
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { CHECK(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK); });
}

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

// What the callbacks learn during one transfer.
struct Transfer {
  const HttpsOptions* options = nullptr;
  std::stop_token stop;
  std::vector<uint8_t> body;
  // The header block being received: its status and Location/Content-Length.
  long block_status = 0;
  bool block_has_location = false;
  long long block_content_length = -1;
  bool final_headers_seen = false;  // the response whose body we read has begun
  long error_status = 0;            // a final status from 400 to 599
  bool too_large = false;
  bool deadline_passed = false;
};

bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Called once per header line, status line and closing blank line included,
// for every response of the redirect chain.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    transfer.block_status = 0;
    transfer.block_has_location = false;
    transfer.block_content_length = -1;
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      const std::string_view rest = line.substr(space + 1);
      std::from_chars(rest.data(), rest.data() + rest.size(), transfer.block_status);
    }
    return length;
  }
  if (starts_with_no_case(line, "location:")) {
    transfer.block_has_location = true;
    return length;
  }
  if (starts_with_no_case(line, "content-length:")) {
    const std::string_view value = trim(line.substr(15));
    long long parsed = -1;
    if (std::from_chars(value.data(), value.data() + value.size(), parsed).ec == std::errc{}) {
      transfer.block_content_length = parsed;
    }
    return length;
  }
  if (!trim(line).empty()) return length;

  // The end of one response's headers. Interim (1xx) responses and redirects
  // that curl follows are not the response whose body we want.
  const long status = transfer.block_status;
  if (status >= 100 && status < 200) return length;
  if (status >= 300 && status < 400 && transfer.block_has_location) return length;
  transfer.final_headers_seen = true;
  if (status >= 400 && status <= 599) {
    transfer.error_status = status;
    return 0;  // no need to fetch an error page; curl stops with a write error
  }
  if (transfer.block_content_length > static_cast<long long>(transfer.options->max_body_bytes)) {
    transfer.too_large = true;
    return 0;
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (transfer.stop.stop_requested()) return 0;
  if (length > transfer.options->max_body_bytes - transfer.body.size()) {
    transfer.too_large = true;
    return 0;
  }
  transfer.body.insert(transfer.body.end(), data, data + length);
  return length;
}

// curl calls this at least once a second, also while resolving, connecting
// and waiting for a silent server: a nonzero return aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.stop.stop_requested()) return 1;
  if (std::chrono::steady_clock::now() >= transfer.options->deadline.at) {
    transfer.deadline_passed = true;
    return 1;
  }
  return 0;
}

template <class Value>
void set_option(CURL* handle, CURLoption option, Value value) {
  CHECK(curl_easy_setopt(handle, option, value) == CURLE_OK);
}

}  // namespace

Result<std::vector<uint8_t>, HttpsError> https_get(const std::string& url, const HttpsOptions& options,
                                                   std::stop_token stop) {
  using Stage = HttpsError::Stage;
  init_curl_once();
  EasyHandle easy(curl_easy_init());
  if (!easy) return HttpsError{Stage::Request, "curl_easy_init failed"};
  CURL* handle = easy.get();

  Transfer transfer;
  transfer.options = &options;
  transfer.stop = std::move(stop);
  char error_buffer[CURL_ERROR_SIZE] = {};

  set_option(handle, CURLOPT_URL, url.c_str());
  set_option(handle, CURLOPT_PROTOCOLS_STR, "https");
  set_option(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set_option(handle, CURLOPT_FOLLOWLOCATION, 1L);
  set_option(handle, CURLOPT_MAXREDIRS, 10L);
  set_option(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  set_option(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) set_option(handle, CURLOPT_CAINFO, options.ca_file.c_str());
  set_option(handle, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
  set_option(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set_option(handle, CURLOPT_LOW_SPEED_TIME, options.low_speed_time_seconds);
  // Time-outs by signal would hit whichever thread the signal lands on.
  set_option(handle, CURLOPT_NOSIGNAL, 1L);
  set_option(handle, CURLOPT_ERRORBUFFER, error_buffer);
  set_option(handle, CURLOPT_HEADERFUNCTION, on_header);
  set_option(handle, CURLOPT_HEADERDATA, &transfer);
  set_option(handle, CURLOPT_WRITEFUNCTION, on_body);
  set_option(handle, CURLOPT_WRITEDATA, &transfer);
  set_option(handle, CURLOPT_NOPROGRESS, 0L);
  set_option(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  set_option(handle, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(handle);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 && status <= 599) return HttpsError{Stage::Request, format("http status: {}", status)};
    return std::move(transfer.body);
  }
  if (transfer.error_status != 0) {
    return HttpsError{Stage::Request, format("http status: {}", transfer.error_status)};
  }
  const Stage stage = transfer.final_headers_seen ? Stage::Body : Stage::Request;
  if (transfer.too_large) return HttpsError{stage, "response too large"};
  if (transfer.stop.stop_requested()) return HttpsError{stage, "cancelled"};
  if (transfer.deadline_passed) return HttpsError{stage, "deadline passed", true};
  // Some of curl's texts end in a line feed; ours go inside a sentence.
  const std::string_view text =
      trim(error_buffer[0] != '\0' ? std::string_view(error_buffer) : std::string_view(curl_easy_strerror(code)));
  return HttpsError{stage, std::string(text)};
}

}  // namespace corvina
