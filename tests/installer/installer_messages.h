// Collecting what an installer run sent, for the tests.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "installer/installer_channel.h"

namespace corvina::test {

// Every message until the channel closes (every sender gone); polls, as the
// user interface does.
inline std::vector<InstallerMessage> drain_until_closed(InstallerReceiver& receiver) {
  std::vector<InstallerMessage> messages;
  for (;;) {
    auto taken = receiver.try_receive();
    if (auto* message = std::get_if<InstallerMessage>(&taken)) {
      messages.push_back(std::move(*message));
    } else if (std::holds_alternative<InstallerReceiver::Closed>(taken)) {
      return messages;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

inline InstallerMessage progress(std::string line) { return {InstallerMessage::Progress{std::move(line)}}; }
inline InstallerMessage failed(std::string error) { return {InstallerMessage::Failed{std::move(error)}}; }
inline InstallerMessage done(std::vector<InstalledRom> roms, std::string skipped_line = {}) {
  return {InstallerMessage::Done{std::move(roms), std::move(skipped_line)}};
}

}  // namespace corvina::test
