#include "core/drive.h"

namespace corvina {

// TODO: the DSK reader is not written yet, so no disk can be inserted: a
// power cycle re-inserting a disk leaves the drive empty.
Result<void> load_dsk_file(Drive& /*drive*/, const std::string& path) {
  return make_error("Disk images are not supported yet: " + path);
}

}  // namespace corvina
