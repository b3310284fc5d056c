// The installer thread: owned, stopped and joined by its owner, and an
// exception on it ends as a closed channel (an interrupted installation),
// never as a terminated process. The channel's closing rules with it.
#include "installer/installer_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "base/applog.h"
#include "installer_messages.h"
#include "support/temp_dir.h"
#include "test_https_server.h"

namespace corvina {
namespace {

using test::progress;

TEST(InstallerChannel, ClosesWhenEverySenderIsGone) {
  auto channel = new_installer_channel();
  EXPECT_TRUE(std::holds_alternative<InstallerReceiver::Empty>(channel.receiver.try_receive()));
  InstallerSender copy = channel.sender;
  channel.sender.release();
  EXPECT_TRUE(std::holds_alternative<InstallerReceiver::Empty>(channel.receiver.try_receive()));
  EXPECT_TRUE(copy.send(progress("last")));
  InstallerSender moved = std::move(copy);
  moved.release();
  EXPECT_FALSE(moved.send(progress("after release")));
  // What was sent before the close is still taken first.
  auto taken = channel.receiver.try_receive();
  ASSERT_TRUE(std::holds_alternative<InstallerMessage>(taken));
  EXPECT_EQ(std::get<InstallerMessage>(taken), progress("last"));
  EXPECT_TRUE(std::holds_alternative<InstallerReceiver::Closed>(channel.receiver.try_receive()));
}

TEST(InstallerChannel, SendFailsOnceTheReceiverIsGone) {
  auto channel = new_installer_channel();
  EXPECT_TRUE(channel.sender.send(progress("heard")));
  { InstallerReceiver gone = std::move(channel.receiver); }
  EXPECT_FALSE(channel.sender.send(progress("unheard")));
}

TEST(InstallerWorker, ExceptionEndsAsAClosedChannel) {
  (void)take_log_messages();
  auto channel = new_installer_channel();
  {
    InstallerWorker worker;
    worker.start(
        [](InstallerSender sender, std::stop_token) {
          (void)sender.send(progress("Downloading..."));
          throw std::runtime_error("out of memory");
        },
        std::move(channel.sender));
  }
  EXPECT_EQ(test::drain_until_closed(channel.receiver), std::vector<InstallerMessage>{progress("Downloading...")});
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"ROM installer stopped: out of memory"});
}

TEST(InstallerWorker, OwnerStopsAndJoinsAStalledInstallation) {
  // The program quits while the download hangs with the real 60 s low-speed
  // time: the owner's destructor ends the thread through the stop request.
  test::TempHome home;
  test::TestHttpsServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  InstallerSettings settings;
  settings.main_archive.url = server.url("stall");
  settings.https.ca_file = server.ca_file().string();
  auto channel = new_installer_channel();
  const auto started = std::chrono::steady_clock::now();
  {
    InstallerWorker worker;
    worker.start(rom_installer_job(settings), std::move(channel.sender));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const auto waited = std::chrono::steady_clock::now() - started;
  const auto messages = test::drain_until_closed(channel.receiver);
  ASSERT_EQ(messages.size(), 2u);
  // Under load the stop may come before the response headers: either stage.
  const auto* failure = std::get_if<InstallerMessage::Failed>(&messages[1].value);
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->error == "Failed to read response (" + settings.main_archive.url + "): cancelled" ||
              failure->error == "Download failed (" + settings.main_archive.url + "): cancelled")
      << failure->error;
  EXPECT_LT(waited, std::chrono::seconds(30));  // far below the low-speed time: the stop did it
}

TEST(InstallerWorker, StartingAgainReplacesAFinishedThread) {
  InstallerWorker worker;
  for (int run = 0; run < 3; ++run) {
    auto channel = new_installer_channel();
    worker.start([](InstallerSender sender, std::stop_token) { (void)sender.send(progress("ran")); },
                 std::move(channel.sender));
    EXPECT_EQ(test::drain_until_closed(channel.receiver), std::vector<InstallerMessage>{progress("ran")});
  }
}

}  // namespace
}  // namespace corvina
