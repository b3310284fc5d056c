// The machine's command channel: the user-interface panels and the console
// send ConsoleCommands, the main loop takes them one per frame. Unbounded and
// multi-producer; sending never blocks for longer than one list append and
// never fails, even after the machine (the receiver) is gone.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "core/machine/console_command.h"

namespace corvina {

struct CommandQueue {
  std::mutex lock;
  std::deque<ConsoleCommand> commands;  // oldest first
};

// A sending end; copies share the same channel.
class CommandSender {
 public:
  explicit CommandSender(std::shared_ptr<CommandQueue> queue) : queue_(std::move(queue)) {}
  void send(ConsoleCommand command) const;

 private:
  std::shared_ptr<CommandQueue> queue_;
};

class CommandReceiver {
 public:
  explicit CommandReceiver(std::shared_ptr<CommandQueue> queue) : queue_(std::move(queue)) {}
  // The oldest command, or nothing when the channel is empty.
  std::optional<ConsoleCommand> try_receive();

 private:
  std::shared_ptr<CommandQueue> queue_;
};

struct CommandChannel {
  CommandSender sender;
  CommandReceiver receiver;
};

CommandChannel new_command_channel();

}  // namespace corvina
