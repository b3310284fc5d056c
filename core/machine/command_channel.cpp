/*
 * Both ends share one mutex-guarded queue: send appends at the back and try_receive takes from the
 * front, so commands arrive in the order they were sent.
 */
#include "core/machine/command_channel.h"

#include <utility>

namespace corvina {

void CommandSender::send(ConsoleCommand command) const {
  std::lock_guard<std::mutex> guard(queue_->lock);
  queue_->commands.push_back(std::move(command));
}

std::optional<ConsoleCommand> CommandReceiver::try_receive() {
  std::lock_guard<std::mutex> guard(queue_->lock);
  if (queue_->commands.empty()) return std::nullopt;
  // Moved out before pop_front, which destroys the front element.
  ConsoleCommand command = std::move(queue_->commands.front());
  queue_->commands.pop_front();
  return command;
}

CommandChannel new_command_channel() {
  auto queue = std::make_shared<CommandQueue>();
  return CommandChannel{CommandSender(queue), CommandReceiver(queue)};
}

}  // namespace corvina
