// A value that one operation at a time may work on. The floppy controller,
// the tape deck and the mouse interface sit in these inside the Machine so
// that no device operation can reach a device another one is already working
// on: a nested access is a bug and ends the process at once (CHECK), rather
// than deadlocking or corrupting the device. Single-threaded: this is a
// re-entrancy guard, not a lock.
#pragma once

#include <utility>

#include "base/check.h"

namespace corvina {

template <class T>
class ExclusiveCell {
  template <class U>
  class BasicAccess;

 public:
  using Access = BasicAccess<T>;
  using ConstAccess = BasicAccess<const T>;

  ExclusiveCell() = default;
  explicit ExclusiveCell(T value) : value_(std::move(value)) {}
  ExclusiveCell(const ExclusiveCell&) = delete;
  ExclusiveCell& operator=(const ExclusiveCell&) = delete;
  ExclusiveCell(ExclusiveCell&& other) noexcept {
    CHECK(!other.in_use_);
    value_ = std::move(other.value_);
  }
  ExclusiveCell& operator=(ExclusiveCell&& other) noexcept {
    CHECK(!in_use_ && !other.in_use_);
    value_ = std::move(other.value_);
    return *this;
  }
  ~ExclusiveCell() { CHECK(!in_use_); }

  // Takes the device until the returned guard goes out of scope.
  Access access() { return Access(*this); }
  ConstAccess access() const { return ConstAccess(const_cast<ExclusiveCell&>(*this)); }

  // Runs `work` on the device and returns what it returns.
  template <class F>
  decltype(auto) with(F&& work) {
    Access device = access();
    return std::forward<F>(work)(*device);
  }
  template <class F>
  decltype(auto) with(F&& work) const {
    ConstAccess device = access();
    return std::forward<F>(work)(*device);
  }

  // Puts a new device in place (a power cycle); never while it is in use.
  void replace(T value) {
    CHECK(!in_use_);
    value_ = std::move(value);
  }

  bool in_use() const { return in_use_; }

 private:
  template <class U>
  class BasicAccess {
   public:
    BasicAccess(const BasicAccess&) = delete;
    BasicAccess& operator=(const BasicAccess&) = delete;
    ~BasicAccess() { cell_.in_use_ = false; }

    U& operator*() const { return cell_.value_; }
    U* operator->() const { return &cell_.value_; }

   private:
    friend class ExclusiveCell;
    explicit BasicAccess(ExclusiveCell& cell) : cell_(cell) {
      CHECK(!cell_.in_use_);  // a device operation reached a device already in use
      cell_.in_use_ = true;
    }
    ExclusiveCell& cell_;
  };

  T value_{};
  bool in_use_ = false;
};

}  // namespace corvina
