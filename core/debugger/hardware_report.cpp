/*
 * Builds the multi-section text of the hardware status from a read-only Machine.
 * hardware_status_report appends the gate array and memory, CRTC, PPI, PSG, timing, FDC and tape
 * sections in that fixed order into one string, adding the keyboard matrix only when its flag is
 * non-zero. Sections align values in one column through padded labels and CONTINUATION, and
 * crtc_frame_lines is shared by the CRTC and timing sections. The FDC and tape are read through
 * their access() handles, each held for the length of its section.
 */
#include "core/debugger/hardware_report.h"

#include <cmath>

#include "base/text_format.h"
#include "core/chips/keyboard.h"
#include "core/chips/sound.h"
#include "core/machine/machine.h"

namespace corvina {
namespace {

// Labels are padded to 19 columns and followed by ": ", so values start at
// column 23; continuation lines of a register list are indented to match.
constexpr std::string_view CONTINUATION = "                       ";
// Fails the build if CONTINUATION is edited to a width that no longer lines up with the values.
static_assert(CONTINUATION.size() == 23);

// Both strings are five characters wide so the column after a flag stays aligned.
std::string_view truth(bool value) { return value ? "true " : "false"; }

const char* upper_rom_name(const Memory& memory, uint8_t slot) {
  // Slots 0, 7 and 15 get names only when a ROM is present in them; any other present slot is
  // "unrecognized ROM".
  if (!memory.rom_slot_present[slot]) return "unassigned";
  switch (slot) {
    case 0: return "BASIC";
    case 7: return "AMSDOS";
    case 15: return "Diagnostic";
    default: return "unrecognized ROM";
  }
}

template <size_t N>
void append_registers(std::string& text, const std::array<uint8_t, N>& registers, size_t first, size_t end) {
  // Prints registers[first] up to but not including registers[end], each value padded to three
  // characters.
  for (size_t r = first; r < end; ++r) text += format("R{}={:3} ", r, registers[r]);
}

void append_gate_array(std::string& text, const Machine& machine) {
  const Memory& memory = machine.memory;
  text += "[Gate Array & Memory]\n";
  text += format("  Video Mode         : {}\n", machine.screen_mode);
  text += format("  Selected Pen       : {}\n", machine.selected_pen);
  text += format("  HSYNC Counter      : {}/52\n", machine.interrupt_line_counter);
  text += format("  Interrupt Requested: {}\n", truth(machine.interrupt_requested != 0));
  text += format("  Low ROM Enabled    : {}\n", truth(memory.lower_rom_enabled != 0));
  text += format("  High ROM Enabled   : {}\n", truth(memory.upper_rom_enabled != 0));
  text += format("  Selected High ROM  : {} ({})\n", memory.upper_rom_select,
                 upper_rom_name(memory, memory.upper_rom_select));
  // The mask keeps the configuration index within 0-7 whatever higher bits ram_config holds; the
  // four entries are printed against the 0000, 4000, 8000 and C000 quarters.
  const auto& pages = RAM_CONFIG_PAGES[memory.ram_config & 7];
  text += format("  RAM Configuration  : Bank Config {} (0000:{} 4000:{} 8000:{} C000:{})\n", memory.ram_config,
                 pages[0], pages[1], pages[2], pages[3]);
  if (memory.extra_bank_mapped) {
    text += format("  Extended RAM       : bank {} mapped at 4000-7FFF\n", memory.extra_page);
  } else {
    text += "  Extended RAM       : none (standard paging)\n";
  }
  text += "  Palette (HW index) : ";
  for (size_t pen = 0; pen < machine.inks.size(); ++pen) text += format("Inks[{}]={} ", pen, machine.inks[pen]);
  text += format("Border:{} \n", machine.border);
}

void append_crtc(std::string& text, const Machine& machine) {
  const Crtc& crtc = machine.crtc;
  text += "\n[CRTC 6845]\n";
  text += format("  Selected Register  : R{}\n", crtc.selected_register);
  text += format("  Scanline           : {}/{} (char row {}, raster {})\n", crtc.line, crtc_frame_lines(machine),
                 crtc.char_row, crtc.raster);
  text += format("  VSYNC              : {}\n", truth(crtc.vsync_active != 0));
  text += "  Registers          : ";
  // Registers 0-8 go on the first line and the rest on a continuation line indented to the value
  // column.
  append_registers(text, crtc.registers, 0, 9);
  text += format("\n{}", CONTINUATION);
  append_registers(text, crtc.registers, 9, CRTC_REGISTER_COUNT);
  text += '\n';
}

void append_ppi(std::string& text, const Machine& machine) {
  const Ppi& ppi = machine.ppi;
  text += "\n[PPI 8255]\n";
  text += format("  Port A (PSG Data)  : 0x{:02X}\n", ppi.port_a);
  // Only bit 0 of port B is decoded, shown as VSYNC.
  text += format("  Port B (System)    : 0x{:02X} (VSYNC: {})\n", ppi.port_b, truth((ppi.port_b & 1) != 0));
  // The top two bits of port C are shown as the PSG control and the low four as the keyboard line.
  text += format("  Port C (Control)   : 0x{:02X} (PSG Control: 0x{:02X}, KB Line: {})\n", ppi.port_c,
                 ppi.port_c & 0xC0, ppi.port_c & 0x0F);
  text += format("  Control Register   : 0x{:02X}\n", ppi.control);
}

// The AY's tone frequency, 1 MHz / (16 x period), in whole hertz (the
// fraction dropped); a period of 0 shows 0 Hz rather than dividing by zero.
uint32_t tone_frequency_hz(uint32_t period) {
  if (period == 0) return 0;
  // The divisor is formed in 64 bits and the division truncates: with the 1 MHz given above,
  // period 62 gives 1008.06, shown as 1008.
  return static_cast<uint32_t>(AY_CLOCK_HZ / (16 * uint64_t{period}));
}

void append_psg(std::string& text, const Machine& machine) {
  const Psg& psg = machine.psg;
  const auto& regs = psg.registers;
  text += "\n[PSG AY-3-8912]\n";
  text += format("  Selected Register  : R{}\n", psg.selected_register);
  text += "  Registers          : ";
  append_registers(text, regs, 0, 8);
  text += format("\n{}", CONTINUATION);
  append_registers(text, regs, 8, regs.size());
  text += '\n';

  const uint8_t mixer = regs[7];
  constexpr std::array<char, 3> CHANNELS = {'A', 'B', 'C'};
  for (size_t ch = 0; ch < CHANNELS.size(); ++ch) {
    // The 12-bit period is the fine register plus the low nibble of the coarse one: R0 = 0x3E and
    // R1 = 0x01 give 62 + 256 = 318.
    const uint32_t period = regs[2 * ch] + 256U * (regs[2 * ch + 1] & 0x0F);
    // R7 bits 0-2 switch the tones off, bits 3-5 the noise, one per channel.
    const bool tone_on = ((mixer >> ch) & 1) == 0;
    const bool noise_on = ((mixer >> (ch + 3)) & 1) == 0;
    const uint8_t amplitude = regs[8 + ch];
    // Bit 4 of the amplitude register hands the channel to the envelope, whose current volume is
    // shown instead of the fixed level in bits 0-3.
    const std::string volume = (amplitude & 0x10) != 0
                                   ? format("env ({})", psg.sound.envelope_volume)
                                   : format("{}", amplitude & 0x0F);
    text += format("  Channel {}          : period {:4} ({:>5} Hz)  tone {}  noise {}  volume {}\n", CHANNELS[ch],
                   period, tone_frequency_hz(period), tone_on ? "on " : "off", noise_on ? "on " : "off", volume);
  }
  // Only the low five bits of R6 form the noise period.
  text += format("  Noise period       : {}\n", regs[6] & 0x1F);
  // The envelope period is R11 plus 256 times R12, a full 16-bit value.
  text += format("  Envelope           : shape 0x{:02X}  period {}  volume {}\n", regs[13],
                 regs[11] + 256U * regs[12], psg.sound.envelope_volume);
  // The queue only: T-states batched in sound_pending_tstates are not samples
  // yet, and the report must not run the generator to find out.
  text += format("  Pending samples    : {}\n", queued_sample_count(psg.sound));
}

void append_timing(std::string& text, const Machine& machine) {
  text += "\n[Timing]\n";
  text += format("  Emulation speed    : {:.0f} %\n", machine.speed_percent);
  if (machine.cpu.unimplemented_ops != 0) {
    text += format("  Unimplemented ops  : {}\n", machine.cpu.unimplemented_ops);
  }
  text += format("  Late frames        : {} / s\n", machine.late_frames);
  // One scan line is 64 us.
  const double frame_hz =
      machine.lines_per_frame == 0 ? 0.0 : 1'000'000.0 / (static_cast<double>(machine.lines_per_frame) * 64.0);
  text += format("  Frame (measured)   : {} scanlines ({:.1f} Hz)\n", machine.lines_per_frame, frame_hz);
  text += format("  Frame (registers)  : {} scanlines\n", crtc_frame_lines(machine));
  text += format("  Interrupts / frame : {}\n", machine.interrupts_per_frame);
}

// The path of the image in a drive, or "None" when the drive is empty.
std::string_view drive_text(const Drive& drive) {
  // A drive counts as loaded when it holds track data; the path is not consulted for that.
  return drive.tracks.has_value() ? std::string_view(drive.path) : std::string_view("None");
}

void append_fdc(std::string& text, const Machine& machine) {
  // The access handle is held while the whole section is built, so every field comes from the same
  // handle.
  const auto fdc = machine.fdc.access();
  text += "\n[FDC]\n";
  text += format("  Motor On           : {}\n", truth(fdc->motor_on != 0));
  const bool transferring = fdc->phase == FdcPhase::ExecutionRead || fdc->phase == FdcPhase::ExecutionWrite;
  // Shows a dot only during the read or write execution phase, blank otherwise.
  text += format("  Disk access        : {}\n", transferring ? "●" : " ");
  text += format("  Drive A            : {}\n", drive_text(fdc->drive_a));
  if (fdc->drive_b_enabled) {
    text += format("  Drive B            : {}\n", drive_text(fdc->drive_b));
  } else {
    text += "  Drive B            : disabled (config.toml)\n";
  }
}

void append_tape(std::string& text, const Machine& machine) {
  const auto deck = machine.tape.access();
  text += "\n[TAPE]\n";
  text += format("  Motor On           : {}\n", truth(deck->motor != 0));
  text += format("  Tape               : {}\n", deck->path ? std::string_view(*deck->path) : "None");
}

void append_keyboard(std::string& text, const Machine& machine) {
  const Psg& psg = machine.psg;
  text += "\n[Keyboard Matrix (Negative Logic: 0 = Pressed, 1 = Released)]\n";
  text += format("  Selected Keyboard Line: {}\n", psg.keyboard_line);
  for (size_t line = 0; line < KEYBOARD_LINES; ++line) {
    const uint8_t bits = psg.keyboard_matrix[line];
    text += format("  Line {}: {:08b} (0x{:02X})", line, bits, bits);
    // A line of 0xFF has no key down, so the pressed-key list is skipped.
    if (bits != 0xFF) {
      text += "  -> Pressed: ";
      const char* separator = "";
      for (unsigned bit = 0; bit < 8; ++bit) {
        if (((bits >> bit) & 1) != 0) continue;  // active low
        text += separator;
        text += MATRIX_KEY_NAMES[line][bit];
        separator = ", ";
      }
    }
    text += '\n';
  }
}

}  // namespace

uint32_t crtc_frame_lines(const Machine& machine) {
  const auto& r = machine.crtc.registers;
  // Character rows times raster lines per row plus the vertical adjust: R9 = 7, R4 = 38, R5 = 0
  // gives 8 × 39 + 0 = 312.
  return ((r[9] & 0x1FU) + 1) * (r[4] + 1U) + (r[5] & 0x1FU);
}

std::string hardware_status_report(const Machine& machine, uint8_t keyboard) {
  std::string text = "=== CPC HARDWARE STATUS ===\n\n";
  append_gate_array(text, machine);
  append_crtc(text, machine);
  append_ppi(text, machine);
  append_psg(text, machine);
  append_timing(text, machine);
  append_fdc(text, machine);
  append_tape(text, machine);
  // The keyboard section is the only optional one, appended last.
  if (keyboard != 0) append_keyboard(text, machine);
  return text;
}

}  // namespace corvina
