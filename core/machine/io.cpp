#include "core/machine/io.h"

#include <algorithm>

#include "core/chips/fdc.h"
#include "core/chips/memory.h"
#include "core/chips/mouse.h"
#include "core/chips/ppi.h"
#include "core/machine/machine.h"
#include "core/machine/tape.h"

namespace corvina {
namespace {

constexpr uint8_t BORDER_PEN = 16;

// The gate array's four functions, chosen by the value's bits 7-6.
void gate_array_write(Machine& machine, uint16_t port, uint8_t value) {
  switch (value >> 6) {
    case 0:  // pen select; bit 4 picks the border over pens 0-15
      machine.selected_pen = (value & 0x10) != 0 ? BORDER_PEN : static_cast<uint8_t>(value & 0x0F);
      break;
    case 1: {  // colour of the selected pen
      const auto colour = static_cast<uint8_t>(value & 0x1F);
      if (machine.selected_pen == BORDER_PEN) {
        machine.border = colour;
      } else {
        machine.inks[machine.selected_pen & 0x0F] = colour;
      }
      break;
    }
    case 2:  // screen mode, ROM enables (bits 2 and 3 set = disabled), interrupt reset
      machine.screen_mode = static_cast<uint8_t>(value & 3);
      memory_set_rom_enables(machine.memory, (value & 0x04) == 0, (value & 0x08) == 0);
      if ((value & 0x10) != 0) {
        // The reset also withdraws a request the CPU has not taken yet; the
        // step drops it after this instruction.
        machine.interrupt_line_counter = 0;
        machine.interrupt_requested = 0;
        machine.interrupt_cancel = 1;
      }
      break;
    default:  // RAM configuration; ports 7800-7EFF also map expansion banks
      memory_select_ram(machine.memory, port, value);
      break;
  }
}

void crtc_write(Crtc& crtc, uint16_t port, uint8_t value) {
  switch ((port >> 8) & 3) {
    case 0:  // BCxx: register select
      crtc.selected_register = static_cast<uint8_t>(value & 0x1F);
      break;
    case 1:  // BDxx: register write, all eight bits kept
      if (crtc.selected_register < CRTC_REGISTER_COUNT) crtc.registers[crtc.selected_register] = value;
      break;
    default:  // BExx, BFxx: the 6845's read ports ignore writes
      break;
  }
}

// A movement count as the mouse interface hands it out: clamped to a signed
// byte, then reset for the next read.
uint8_t take_mouse_delta(int32_t& delta) {
  const int32_t clamped = std::clamp(delta, -128, 127);
  delta = 0;
  return static_cast<uint8_t>(clamped);
}

uint8_t mouse_read(MouseState& mouse, uint16_t port) {
  if (mouse.enabled == 0) return 0xFF;
  switch (port & 0xFF) {
    case 0x00: return take_mouse_delta(mouse.dx);
    case 0x01: return take_mouse_delta(mouse.dy);
    case 0x02: return mouse.buttons;
    default: return 0xFF;
  }
}

}  // namespace

// Every decoder sees every OUT: the CPC decodes partially, and a port with
// several select bits low (OUT 0000, say) reaches several devices at once.
void machine_port_out(Machine& machine, uint16_t port, uint8_t value) {
  // Gate array: A15 = 0, A14 = 1 (7Fxx, and 78xx-7Exx for expansion RAM).
  if ((port & 0xC000) == 0x4000) gate_array_write(machine, port, value);
  // CRTC: A14 = 0; A9-A8 choose the function (BCxx-BFxx).
  if ((port & 0x4000) == 0) crtc_write(machine.crtc, port, value);
  // PPI: A11 = 0; A9-A8 choose port A, B, C or the control word (F4xx-F7xx).
  if ((port & 0x0800) == 0) {
    ppi_write(machine.ppi, port, value, machine.psg);
    const uint8_t motor = (machine.ppi.port_c >> 4) & 1;
    machine.tape.with([&](TapeDeck& deck) { deck.motor = motor; });
  }
  // Upper ROM select: A13 = 0 (DFxx).
  if ((port & 0x2000) == 0) memory_select_upper_rom(machine.memory, value);
  // Floppy controller: A10 = 0 and A7 = 0; A8 = 0 the motor latch (FA7E),
  // A8 = 1 with A0 = 1 the data register (FB7F), A0 = 0 the read-only status.
  if ((port & 0x0480) == 0) {
    machine.fdc.with([&](Fdc& fdc) {
      if ((port & 0x0100) == 0) {
        fdc.motor_on = value & 1;
      } else if ((port & 0x0001) != 0) {
        fdc_write_data(fdc, value);
      }
    });
  }
}

// The first decoder that answers wins; nothing driving the bus reads 0xFF.
uint8_t machine_port_in(Machine& machine, uint16_t port) {
  // PPI: A11 = 0 (F4xx port A, F5xx port B, F6xx port C, F7xx control).
  if ((port & 0x0800) == 0) {
    const bool tape_high = machine.tape.with([](const TapeDeck& deck) { return tape_signal_high(deck); });
    return ppi_read(machine.ppi, machine.psg, port, tape_high);
  }
  // CRTC: A14 = 0; A9-A8 = 10 is the status port (type 0: reads 0), 11 reads
  // R12-R17 and 0 for the write-only registers. 00 and 01 do not drive the
  // bus, so the decoders below may still answer.
  if ((port & 0x4000) == 0) {
    const Crtc& crtc = machine.crtc;
    switch ((port >> 8) & 3) {
      case 2:
        return 0;
      case 3:
        return crtc.selected_register >= 12 && crtc.selected_register < CRTC_REGISTER_COUNT
                   ? crtc.registers[crtc.selected_register]
                   : 0;
      default:
        break;
    }
  }
  // Floppy controller: A10 = 0, A8 = 1, A7 = 0; A0 = 0 the main status
  // register (FB7E), A0 = 1 the data register (FB7F).
  if ((port & 0x0580) == 0x0100) {
    return machine.fdc.with([&](Fdc& fdc) {
      return (port & 0x0001) == 0 ? fdc_main_status(fdc) : fdc_read_data(fdc);
    });
  }
  // Mouse interface: the whole high byte FC (FC00 X, FC01 Y, FC02 buttons).
  if ((port & 0xFF00) == 0xFC00) {
    return machine.mouse.with([&](MouseState& mouse) { return mouse_read(mouse, port); });
  }
  return 0xFF;
}

}  // namespace corvina
