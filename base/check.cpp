/*
 * Prints a failed CHECK's condition, file and line on stderr, then aborts the process.
 */
#include "base/check.h"

#include <cstdio>
#include <cstdlib>

namespace corvina {

void check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "Internal error: check failed: %s at %s:%d\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace corvina
