// One debugger-console or panel command: the code of its command word and up
// to two text arguments. The console parses typed lines into it; the panels
// build it directly; both send it over the machine's command channel.
#pragma once

#include <cstdint>
#include <string>

namespace corvina {

enum class CommandCode : uint8_t {
  Help = 0,             // "h", "help"
  Unknown = 1,          // any other word, and an empty line
  ShowMemory = 2,       // "m" addr
  SetMemory = 3,        // "m" addr value
  SearchByte = 4,       // "s"
  Jump = 5,             // "j"
  Next = 6,             // "n"
  NextLine = 7,         // "l"
  ListBreakpoints = 8,  // "b"
  SetBreakpoint = 9,    // "b" addr
  FreeBreakpoint = 10,  // "f"
  Registers = 11,       // "r"
  Hardware = 12,        // "hw"
  Go = 13,              // "g"
  Pause = 14,           // "p"
  Disassemble = 15,     // "d"
  SetWatchpoint = 16,   // "w" addr
  ListWatchpoints = 17, // "w"
  FreeWatchpoint = 18,  // "fw"
  Disk = 19,            // "disk"
  Blank = 20,           // "blank"
  Tape = 21,            // "tape"
  Snap = 22,            // "snap"
  SnapLoad = 23,        // "snapload"
  PowerCycle = 24,      // "pc"
  Trace = 25,           // "t"
  RawMemory = 26,       // "mr"
  Volume = 27,          // "vol", "volume"
  DriveB = 28,          // "driveb"
  Mouse = 29,           // "mouse"
  Ram = 30,             // "ram"
  TapeVolume = 31,      // "tapevol"
  Diag = 32,            // "diag"
};

struct ConsoleCommand {
  std::string first_arg;  // empty when absent
  CommandCode code = CommandCode::Unknown;
  std::string second_arg;  // empty when absent

  friend bool operator==(const ConsoleCommand&, const ConsoleCommand&) = default;
};

}  // namespace corvina
