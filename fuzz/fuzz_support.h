// Shared pieces of the fuzz targets: a check that makes libFuzzer report the
// input, and a private working folder so that nothing an input names can
// touch files outside it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "base/applog.h"

namespace corvina::fuzz {

// An invariant the code under test promises; a broken one is a finding.
#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "%s:%d: FUZZ_CHECK failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

// Points HOME and the working folder at a fresh private folder, once per
// process: configuration saves, trace dumps and relative media names land
// there. Left behind on exit (under the system's temporary folder). Every
// target enters it from LLVMFuzzerInitialize (fuzz_support.cpp).
inline void enter_private_folder() {
  static const bool done = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvina-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    ::setenv("HOME", pattern.c_str(), 1);
    std::filesystem::current_path(pattern);
    return true;
  }();
  (void)done;
}

// Removes whatever the last input left in the private folder (blank disks,
// snapshots, a saved configuration), so files neither pile up nor carry over.
inline void empty_private_folder() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path(), error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
}

// The application log grows with every input; each run empties it.
inline void drop_log() { (void)take_log_messages(); }

inline std::span<const uint8_t> bytes_of(const uint8_t* data, size_t size) { return {data, size}; }

}  // namespace corvina::fuzz
