/*
 * Builds the console's help text: a "Version" line made from CORVINA_VERSION, followed by the
 * fixed command list in HELP_TEXT. The list is plain text and is not derived from the dispatch in
 * execute_console_command, so a command that is added or renamed there appears here only if this
 * text is edited by hand. execute_console_command returns this text for Help and for any code
 * outside its switch.
 */
#include "core/debugger/console.h"

#include "base/text_format.h"

namespace corvina {
namespace {

// The content starts with a line break right after the opening delimiter, so the output has an
// empty line between the version line and "Emulator commands:". It has no line break after the
// last entry; the caller adds that one. Leading spaces and the column where each description
// starts are printed exactly as written, so new entries must keep that alignment, and continuation
// lines must sit under the description column.
constexpr std::string_view HELP_TEXT = R"(
Emulator commands:
    disk d.dsk          Loads the d.dsk disk image on drive A
    disk d.dsk b        Loads the d.dsk disk image on drive B (if enabled in config.toml)
    disk eject          Ejects the disk image from drive A
    disk eject b        Ejects the disk image from drive B
    blank d.dsk         Creates a blank formatted disk image and inserts it in drive A
    blank d.dsk b       Creates a blank formatted disk image and inserts it in drive B
    tape f.cdt          Loads the f.cdt tape image into the tape reader
    tape eject          Ejects the tape image
    snap f.sna          Saves a .SNA snapshot (readable by other CPC emulators)
    snapload f.sna      Loads a .SNA snapshot and resumes from it
    pc                  Performs a power cycle
    vol                 Displays the audio output volume
    vol 30              Sets the audio output volume to 30 %
    driveb on           Enables drive B (immediate, unlike config.toml's
                        [drives] drive_b, which only applies at startup)
    driveb off          Disables drive B
    ram 16              Sets extra RAM banks to 16 (applied at the next
                        power cycle, "pc" — RAM is sized at construction)
    tapevol 10          Sets the tape signal level in the audio mix to 10 %
    diag on             Enables the Diagnostic ROM at slot 0F (applied at
                        the next power cycle, "pc")
    diag off            Disables it

Monitor commands:
    d 0x0000            disassembles code at 0x0000 and the 20 next
                        instructions
    m 0xeeee            displays memory content at address 0xeeee
    m 0xeeee 0xaa       sets memory address 0xeeee to the 0xaa value
    mr 0x1000           dumps 256 raw RAM bytes from 0x1000, ignoring any ROM
    mr 0x1000 0x1100    dumps the raw RAM range 0x1000..0x1100
    s 0xaa              searches for a byte in memory
    n                   steps to next Z80 instruction
    l                   steps to next video line
    j 0x0000            jumps to 0x0000 address
    b                   displays set breakpoints
    b 0x0002            sets a breakpoint at address 0x0002
    f 0x0002            "frees" (deletes) breakpoint at address 0x0002
    w                   displays set watchpoints
    w 0xeeee            adds a write watchpoint at address 0xeeee
    fw 0xeeee           removes watchpoint at address 0xeeee
    p                   pause execution
    g                   resume execution after the "p" command, or a breakpoint,
                        has been used to halt execution
    hw                  displays Gate Array and CRTC status
    hw kb               keyboard test
    r                   displays the contents of flags, registers and interrupts
    t                   displays trace status
    t on                records every executed instruction in a ring buffer
    t calls             records only jumps, calls and returns (far longer reach)
    t off               stops recording, keeping what has been captured
    t dump 100          displays the last 100 recorded instructions
    t save f.txt        writes the whole buffer to a file)";

}  // namespace

std::string console_help_text() {
  // With version 2.1.0 the result begins "Version 2.1.0\n\nEmulator commands:" and ends "writes
  // the whole buffer to a file\n", so every line ends with '\n', as the console's output rule
  // requires.
  return format("Version {}\n", CORVINA_VERSION) + std::string(HELP_TEXT) + "\n";
}

}  // namespace corvina
