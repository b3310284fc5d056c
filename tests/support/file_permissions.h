// File permission bits that hold for the calling thread even when it runs as
// root: tests of a file its owner may not read must not depend on whether the
// suite runs as root (CI does) or as a user.
#pragma once

#include <linux/capability.h>

namespace corvina::test {

// Takes CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH out of the calling thread's
// effective capabilities for the life of the object and puts them back
// afterwards (they stay permitted, so they can be raised again). Capabilities
// are per thread on Linux: other threads of the test keep theirs. For a user
// without those capabilities it changes nothing.
class FilePermissionsEnforced {
 public:
  FilePermissionsEnforced();
  FilePermissionsEnforced(const FilePermissionsEnforced&) = delete;
  FilePermissionsEnforced& operator=(const FilePermissionsEnforced&) = delete;
  ~FilePermissionsEnforced();

  // False when the capabilities could not be read or dropped.
  bool ok() const { return ok_; }

 private:
  __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
  bool dropped_ = false;
  bool ok_ = false;
};

}  // namespace corvina::test
