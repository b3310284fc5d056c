/*
 * Implements the channel as one InstallerQueue shared through a shared_ptr, guarded by its mutex.
 * Each live sending end counts once in senders, and the receiver reads that count to tell Empty
 * from Closed. Detaching the receiver marks the queue dead and drops pending messages, so later
 * sends return false.
 */
#include "installer/installer_channel.h"

#include <utility>

namespace corvina {

// Unlike the copy constructor, this dereferences queue without a null check, so queue must not be
// null.
InstallerSender::InstallerSender(std::shared_ptr<InstallerQueue> queue) : queue_(std::move(queue)) {
  std::lock_guard<std::mutex> guard(queue_->lock);
  ++queue_->senders;
}

InstallerSender::InstallerSender(const InstallerSender& other) : queue_(other.queue_) {
  if (!queue_) return;
  std::lock_guard<std::mutex> guard(queue_->lock);
  ++queue_->senders;
}

InstallerSender& InstallerSender::operator=(const InstallerSender& other) {
  if (this != &other) {
    // The copy counts itself first. The move assignment then releases this end's old count and
    // takes over the copy's, so other's queue ends one sender higher.
    InstallerSender copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// The pointer carries the count with it, so no lock is needed; the moved-from end's release and
// destructor then do nothing.
InstallerSender::InstallerSender(InstallerSender&& other) noexcept : queue_(std::move(other.queue_)) {}

InstallerSender& InstallerSender::operator=(InstallerSender&& other) noexcept {
  if (this != &other) {
    release();
    queue_ = std::move(other.queue_);
  }
  return *this;
}

InstallerSender::~InstallerSender() { release(); }

bool InstallerSender::send(InstallerMessage message) const {
  if (!queue_) return false;
  std::lock_guard<std::mutex> guard(queue_->lock);
  if (!queue_->receiver_alive) return false;
  queue_->messages.push_back(std::move(message));
  return true;
}

void InstallerSender::release() {
  if (!queue_) return;
  {
    std::lock_guard<std::mutex> guard(queue_->lock);
    --queue_->senders;
  }
  // Clearing the pointer makes a second release or the destructor return early, so each end
  // decrements only once.
  queue_.reset();
}

InstallerReceiver::InstallerReceiver(std::shared_ptr<InstallerQueue> queue) : queue_(std::move(queue)) {}

InstallerReceiver& InstallerReceiver::operator=(InstallerReceiver&& other) noexcept {
  if (this != &other) {
    detach();
    queue_ = std::move(other.queue_);
  }
  return *this;
}

InstallerReceiver::~InstallerReceiver() { detach(); }

void InstallerReceiver::detach() {
  if (!queue_) return;
  std::lock_guard<std::mutex> guard(queue_->lock);
  queue_->receiver_alive = false;
  queue_->messages.clear();
}

InstallerReceiver::Taken InstallerReceiver::try_receive() {
  if (!queue_) return Closed{};
  std::lock_guard<std::mutex> guard(queue_->lock);
  if (!queue_->messages.empty()) {
    InstallerMessage message = std::move(queue_->messages.front());
    queue_->messages.pop_front();
    return message;
  }
  // Messages are checked before the count, so a Done sent just before the last release is still
  // delivered and Closed comes only after draining.
  if (queue_->senders == 0) return Closed{};
  return Empty{};
}

InstallerChannel new_installer_channel() {
  auto queue = std::make_shared<InstallerQueue>();
  // Braced members initialise left to right, so the sender copies queue before it is moved into
  // the receiver.
  return InstallerChannel{InstallerSender(queue), InstallerReceiver(std::move(queue))};
}

}  // namespace corvina
