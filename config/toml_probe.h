// What the save needs to know about a composed file before writing it: whether
// the two tables every loadable file must hold are there with their keys.
#pragma once

#include <optional>
#include <string_view>

namespace corvina {

enum class RequiredTable {
  Absent,         // no top-level key of that name
  WithKey,        // a table holding the required key
  WithoutKey,     // a table lacking it
  NotATable,      // the name holds some other value
};

struct RequiredTables {
  RequiredTable drives = RequiredTable::Absent;    // key drive_b
  RequiredTable debugger = RequiredTable::Absent;  // key keyboard
};

// Nothing when `text` is not a TOML document.
std::optional<RequiredTables> probe_required_tables(std::string_view text);

}  // namespace corvina
