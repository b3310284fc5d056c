/*
 * Lowers CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH in the calling thread's effective set while a
 * FilePermissionsEnforced lives, so file mode bits are checked even for a test holding them. The
 * constructor saves the capabilities, clears both bits with capset and sets ok_ only once a fresh
 * capget shows them off; the destructor restores the saved set only if it dropped them.
 */
#include "support/file_permissions.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace corvina::test {
namespace {

// glibc has no wrapper for capget/capset; pid 0 is the calling thread.
bool get_capabilities(__user_cap_data_struct* data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool set_capabilities(const __user_cap_data_struct* data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

constexpr unsigned OVERRIDE_BITS = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

FilePermissionsEnforced::FilePermissionsEnforced() {
  if (!get_capabilities(saved_)) return;
  // Neither bit effective: nothing to lower, and dropped_ stays false so nothing is restored.
  if ((saved_[0].effective & OVERRIDE_BITS) == 0) {
    ok_ = true;
    return;
  }
  __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
  for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) lowered[i] = saved_[i];
  lowered[0].effective &= ~OVERRIDE_BITS;
  if (!set_capabilities(lowered)) return;
  dropped_ = true;
  __user_cap_data_struct now[_LINUX_CAPABILITY_U32S_3]{};
  ok_ = get_capabilities(now) && (now[0].effective & OVERRIDE_BITS) == 0;
}

FilePermissionsEnforced::~FilePermissionsEnforced() {
  if (dropped_) (void)set_capabilities(saved_);
}

}  // namespace corvina::test
