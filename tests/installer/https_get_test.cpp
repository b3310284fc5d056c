// The HTTPS client against a local server: only https, verified certificates,
// at most 10 redirects, statuses 400-599 as errors, bounded bodies and
// stalls, and a stop request that ends a transfer at once.
#include "installer/https_get.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "test_files.h"
#include "test_https_server.h"
#include "zip_builder.h"

namespace corvina {
namespace {

using Stage = HttpsError::Stage;

class HttpsGet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.error();
    test::put_file(server.files_dir() / "good.zip", archive);
    options.ca_file = server.ca_file().string();
  }
  test::TestHttpsServer server;
  std::vector<uint8_t> archive = test::build_zip({{"CPC6128.ROM", test::made_up_rom(32768, 1)}});
  HttpsOptions options;
};

TEST_F(HttpsGet, ReturnsTheWholeBody) {
  for (const char* path : {"files/good.zip", "redirect/0/good.zip", "redirect/9/good.zip"}) {
    SCOPED_TRACE(path);
    auto body = https_get(server.url(path), options);
    ASSERT_TRUE(body.ok()) << body.error().message;
    EXPECT_EQ(body.value(), archive);
  }
  // Status 200 with a page that is no archive is still a body; the zip
  // reader refuses it later.
  auto page = https_get(server.url("html"), options);
  ASSERT_TRUE(page.ok()) << page.error().message;
  EXPECT_EQ(std::string(page.value().begin(), page.value().end()).substr(0, 15), "<!DOCTYPE html>");
}

TEST_F(HttpsGet, RequestFailures) {
  struct Case {
    std::string url;
    std::string text;  // exact when `exact`, else a part of the client's text
    bool exact;
  };
  const std::vector<Case> cases = {
      {server.url("status/404"), "http status: 404", true},
      {server.url("status/500"), "http status: 500", true},
      {server.url("status/599"), "http status: 599", true},
      {server.url("status/410"), "http status: 410", true},
      {server.url("redirect/10/good.zip"), "Maximum (10) redirects followed", true},
      {server.url("loop"), "Maximum (10) redirects followed", true},
      // Plain http is refused for the request and for a redirect.
      {server.url("to-http/good.zip"), "http", false},
      {"http://127.0.0.1:" + std::to_string(server.port()) + "/files/good.zip", "http", false},
      {"ftp://127.0.0.1/good.zip", "ftp", false},
      {"https://127.0.0.1:1/files/good.zip", "connect", false},
      {"not an address", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto body = https_get(c.url, options);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().stage, Stage::Request);
    if (c.exact) {
      EXPECT_EQ(body.error().message, c.text);
    } else {
      EXPECT_NE(body.error().message.find(c.text), std::string::npos) << body.error().message;
      EXPECT_FALSE(body.error().message.empty());
    }
  }
}

TEST_F(HttpsGet, VerifiesTheCertificate) {
  // The system's store does not know the test authority.
  HttpsOptions system_store = options;
  system_store.ca_file.clear();
  auto untrusted = https_get(server.url("files/good.zip"), system_store);
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error().stage, Stage::Request);
  EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos) << untrusted.error().message;

  // A trusted authority's certificate for another host name.
  test::TestHttpsServer wrong_host(true);
  ASSERT_TRUE(wrong_host.ok()) << wrong_host.error();
  HttpsOptions trusting = options;
  trusting.ca_file = wrong_host.ca_file().string();
  auto mismatch = https_get(wrong_host.url("html"), trusting);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().stage, Stage::Request);
  EXPECT_NE(mismatch.error().message.find("certificate"), std::string::npos) << mismatch.error().message;
}

TEST_F(HttpsGet, BodyFailures) {
  options.low_speed_time_seconds = 2;  // short, yet safe from a loaded machine's delays
  struct Case {
    const char* path;
    Stage stage;
    std::string text;  // a part of the message
  };
  const std::vector<Case> cases = {
      {"short/good.zip", Stage::Body, "transfer closed"},
      {"stall", Stage::Body, "Operation too slow"},
      {"stall-headers", Stage::Request, "Operation too slow"},
      {"big", Stage::Body, "response too large"},
      {"big-announced", Stage::Body, "response too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto body = https_get(server.url(c.path), options);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().stage, c.stage);
    EXPECT_NE(body.error().message.find(c.text), std::string::npos) << body.error().message;
  }
}

TEST_F(HttpsGet, DeadlineEndsASlowTransfer) {
  // With the program's 60 s low-speed time: a trickle that keeps above it,
  // and servers that never send the body or never answer, all end at the
  // deadline, which the error says.
  struct Case {
    const char* path;
    Stage stage;
  };
  const std::vector<Case> cases = {
      {"trickle/good.zip", Stage::Body},
      {"stall", Stage::Body},
      {"stall-headers", Stage::Request},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpsOptions bounded = options;
    bounded.deadline = {std::chrono::steady_clock::now() + std::chrono::seconds(1), std::chrono::seconds(1)};
    auto body = https_get(server.url(c.path), bounded);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().stage, c.stage);
    EXPECT_TRUE(body.error().deadline_passed);
    EXPECT_EQ(body.error().message, "deadline passed");
  }
  // A deadline that does not come changes nothing.
  HttpsOptions far = options;
  far.deadline = {std::chrono::steady_clock::now() + std::chrono::hours(1), std::chrono::hours(1)};
  auto body = https_get(server.url("files/good.zip"), far);
  ASSERT_TRUE(body.ok()) << body.error().message;
  EXPECT_EQ(body.value(), archive);
}

TEST_F(HttpsGet, StopRequestEndsAStalledTransfer) {
  // With the program's 60 s low-speed time, only the stop request can end
  // this transfer early.
  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  auto body = https_get(server.url("stall"), options, stop.get_token());
  const auto waited = std::chrono::steady_clock::now() - started;
  stopper.join();
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().message, "cancelled");
  EXPECT_LT(waited, std::chrono::seconds(30));  // far below the low-speed time: the stop did it
}

}  // namespace
}  // namespace corvina
