/*
 * Checks the process-wide log queue: log_message appends a line, and take_log_messages returns
 * every queued line oldest first and empties the queue. Each test drains the queue first so lines
 * left by earlier tests do not show up in its results.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/applog.h"

namespace corvina {
namespace {

TEST(AppLog, ReturnsLinesOldestFirstAndClears) {
  take_log_messages();
  log_message("first");
  log_message("second");
  EXPECT_EQ(take_log_messages(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(take_log_messages().empty());
}

TEST(AppLog, ConcurrentWritersLoseNothing) {
  take_log_messages();
  constexpr int kThreads = 8;
  constexpr int kLinesPerThread = 2000;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < kLinesPerThread; ++i) log_message(std::to_string(t) + ":" + std::to_string(i));
    });
  }
  for (auto& writer : writers) writer.join();
  std::vector<std::string> lines = take_log_messages();
  // 8 writers of 2000 lines each must yield exactly 16000 lines, so no append may be lost when
  // threads log at the same time.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesPerThread));
  // Each writer's own lines keep their order.
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    // Each line reads "thread:index", so splitting at the colon recovers the writer and its
    // counter.
    int thread = std::stoi(line.substr(0, line.find(':')));
    int index = std::stoi(line.substr(line.find(':') + 1));
    EXPECT_EQ(index, next[thread]++);
  }
}

}  // namespace
}  // namespace corvina
