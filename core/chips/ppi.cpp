#include "core/chips/ppi.h"

namespace corvina {

namespace {

constexpr uint8_t AY_BUS_MASK = 0xC0;
constexpr uint8_t AY_BUS_READ = 0x40;
constexpr uint8_t AY_BUS_WRITE = 0x80;
constexpr uint8_t AY_BUS_LATCH = 0xC0;
constexpr uint8_t KEYBOARD_LINE_MASK = 0x0F;
constexpr uint8_t TAPE_SIGNAL_BIT = 0x80;

// Address bits 9-8 choose the 8255 port.
enum class PpiPort : uint8_t { A = 0, B = 1, C = 2, Control = 3 };

PpiPort decode_port(uint16_t port) { return static_cast<PpiPort>((port >> 8) & 0x03); }

// BC1/BDIR from port C bits 7-6 act on the AY as soon as either side of the
// bus changes: the firmware writes port A first and then pulses port C, but
// a program may just as well set the function first and then change port A.
void ay_bus_action(const Ppi& ppi, Psg& psg) {
  switch (ppi.port_c & AY_BUS_MASK) {
    case AY_BUS_WRITE:
      if (psg.selected_register < psg.registers.size()) {
        psg_write_register(psg, psg.selected_register, ppi.port_a);
      }
      break;
    case AY_BUS_LATCH:
      // The whole byte is kept: a number above 15 selects no register, so
      // later reads float high and writes go nowhere.
      psg.selected_register = ppi.port_a;
      break;
    default:  // inactive, or a read (served by ppi_read)
      break;
  }
}

}  // namespace

void ppi_write(Ppi& ppi, uint16_t port, uint8_t value, Psg& psg) {
  switch (decode_port(port)) {
    case PpiPort::A:
      ppi.port_a = value;
      ay_bus_action(ppi, psg);
      break;
    case PpiPort::B:
      break;  // an input on the CPC
    case PpiPort::C:
      ppi.port_c = value;
      psg.keyboard_line = value & KEYBOARD_LINE_MASK;
      ay_bus_action(ppi, psg);
      break;
    case PpiPort::Control:
      if ((value & 0x80) != 0) {
        // A mode word resets every output latch of the 8255, which also
        // stops the cassette motor and deselects the AY bus.
        ppi.control = value;
        ppi.port_a = 0;
        ppi.port_c = 0;
        psg.keyboard_line = 0;
      } else {
        const uint8_t bit = (value >> 1) & 0x07;
        const auto mask = static_cast<uint8_t>(1U << bit);
        ppi.port_c = (value & 0x01) != 0 ? (ppi.port_c | mask) : (ppi.port_c & static_cast<uint8_t>(~mask));
        psg.keyboard_line = ppi.port_c & KEYBOARD_LINE_MASK;
        ay_bus_action(ppi, psg);
      }
      break;
  }
}

uint8_t ppi_read(const Ppi& ppi, const Psg& psg, uint16_t port, bool tape_signal_high) {
  switch (decode_port(port)) {
    case PpiPort::A:
      if ((ppi.port_c & AY_BUS_MASK) != AY_BUS_READ) return ppi.port_a;
      // Register 14 is the AY's I/O port, wired to the keyboard's columns:
      // whatever was written to it, a read returns the selected line.
      if (psg.selected_register == 14) {
        return psg.keyboard_line < KEYBOARD_LINES ? psg.keyboard_matrix[psg.keyboard_line] : 0xFF;
      }
      if (psg.selected_register < psg.registers.size()) return psg.registers[psg.selected_register];
      return 0xFF;
    case PpiPort::B:
      return static_cast<uint8_t>((ppi.port_b & ~TAPE_SIGNAL_BIT) | (tape_signal_high ? TAPE_SIGNAL_BIT : 0));
    case PpiPort::C:
      return ppi.port_c;
    case PpiPort::Control:
      break;
  }
  return 0xFF;  // the control register cannot be read back
}

}  // namespace corvina
