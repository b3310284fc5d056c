// User files that are not regular files: a FIFO whose writer stays open but
// never writes would block a reader for ever. Every loader refuses it at
// once. (Should a loader block, the test closes the writer after a few
// seconds so the run still ends, and reports the hang.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "base/file_read.h"
#include "config/file_io.h"
#include "core/chips/drive.h"
#include "core/machine/machine.h"
#include "core/machine/tape.h"
#include "core/media/snapshot.h"
#include "support/temp_dir.h"

namespace corvina {
namespace {

struct Loader {
  const char* name;
  std::function<std::string(const std::filesystem::path&)> load;  // the error text, "" on success
};

template <typename R>
std::string error_text(const R& result) {
  return result.ok() ? std::string() : result.error().message;
}

TEST(FifoMedia, LoadersRefuseAFifoWithoutBlocking) {
  const std::vector<Loader> loaders = {
      {"DSK", [](const std::filesystem::path& p) {
         Drive drive;
         return error_text(load_dsk_file(drive, p.string()));
       }},
      {"CDT", [](const std::filesystem::path& p) {
         TapeDeck deck;
         return error_text(load_tape_file(deck, p.string()));
       }},
      {"SNA", [](const std::filesystem::path& p) {
         Machine machine = build_machine_from_config(Config{});
         return error_text(read_snapshot_file(machine, p));
       }},
      {"configuration", [](const std::filesystem::path& p) {
         return read_whole_file(p).outcome == ReadOutcome::Failed ? std::string(NOT_A_REGULAR_FILE_MESSAGE)
                                                                  : std::string("read");
       }},
  };
  for (const Loader& loader : loaders) {
    SCOPED_TRACE(loader.name);
    test::TempDir dir;
    const std::filesystem::path fifo = dir.path() / "media";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A writer that stays open and never writes.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::future<std::string> result = std::async(std::launch::async, loader.load, fifo);
    const bool finished = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ::close(writer);
    EXPECT_TRUE(finished) << "the loader blocked on the FIFO";
    EXPECT_EQ(result.get(), NOT_A_REGULAR_FILE_MESSAGE);
  }
}

}  // namespace
}  // namespace corvina
