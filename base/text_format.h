// The project's text formatting: libfmt, whose template syntax is the one our
// message texts are written in ("{}", "{:04X}", "{:<14}", ...).
//
// Two spellings differ from the message templates as they are documented and
// must be written out when porting a template:
// - "{:#04X}" / "{:#06X}" (a lower-case "0x" then upper-case digits) is
//   written "0x{:02X}" / "0x{:04X}": libfmt would print "0X".
// - "{:.1}" (one decimal) is written "{:.1f}": libfmt's bare precision counts
//   significant digits, not decimals.
#pragma once

#include <fmt/format.h>

namespace corvina {
using fmt::format;
}
