// A broken invariant is a bug, not an input error: report where and stop at
// once instead of limping on with corrupt state.
#pragma once

namespace corvina {
[[noreturn]] void check_failed(const char* condition, const char* file, int line);
}

#define CHECK(condition)                                          \
  do {                                                            \
    if (!(condition)) {                                           \
      ::corvina::check_failed(#condition, __FILE__, __LINE__);    \
    }                                                             \
  } while (false)
