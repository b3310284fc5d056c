// libFuzzer calls LLVMFuzzerInitialize before it reads its own flags, so this
// is where the targets that work inside a private folder can still make the
// corpus folders and artifact paths of the command line absolute: after the
// change of working folder a relative corpus path would no longer read (every
// seed but the first is read lazily) and a finding would be written into the
// private folder instead of where it was asked for.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace {

// libFuzzer keeps pointers into argv for the whole run.
std::vector<std::string> absolute_arguments;
std::vector<char*> argument_pointers;

// Flags whose value is a path (the rest are numbers or names).
constexpr std::string_view PATH_FLAGS[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                           "-seed_inputs=", "-merge_control_file=", "-features_dir="};

// A prefix such as "findings/dsk-" (a folder plus the start of a name) stays
// a prefix: only the working folder is put in front.
std::string absolute(std::string_view path) {
  if (path.empty()) return {};
  return std::filesystem::absolute(std::filesystem::path(path)).string();
}

std::string with_absolute_paths(std::string_view argument) {
  if (argument.empty()) return std::string(argument);
  if (argument[0] != '-') return absolute(argument);  // a corpus folder or an input file
  for (const std::string_view flag : PATH_FLAGS) {
    if (argument.starts_with(flag)) {
      return std::string(flag) + absolute(argument.substr(flag.size()));
    }
  }
  return std::string(argument);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  absolute_arguments.reserve(static_cast<size_t>(*argc));
  for (int i = 0; i < *argc; ++i) {
    const std::string_view argument((*argv)[i]);
    absolute_arguments.push_back(i == 0 ? std::string(argument) : with_absolute_paths(argument));
  }
  for (std::string& argument : absolute_arguments) argument_pointers.push_back(argument.data());
  argument_pointers.push_back(nullptr);
  *argv = argument_pointers.data();
  corvina::fuzz::enter_private_folder();
  return 0;
}
