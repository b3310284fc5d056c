#include "core/machine/autotype.h"

#include <cstddef>
#include <string>
#include <vector>

#include "base/applog.h"
#include "base/text_format.h"
#include "base/utf8.h"
#include "core/chips/keyboard.h"

namespace corvina {

namespace {

// The scalar values of well-formed UTF-8 text (utf8_lossy's output).
std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<uint8_t>(text[pos]);
    size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xF0) {
      length = 4;
      value = lead & 0x07U;
    } else if (lead >= 0xE0) {
      length = 3;
      value = lead & 0x0FU;
    } else if (lead >= 0xC0) {
      length = 2;
      value = lead & 0x1FU;
    }
    for (size_t i = 1; i < length && pos + i < text.size(); ++i) {
      value = (value << 6) | (static_cast<uint8_t>(text[pos + i]) & 0x3FU);
    }
    out.push_back(value);
    pos += length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Characters that would be invisible or break the log line: the C0 and C1
// controls, DEL, and the common invisible format characters.
bool needs_unicode_escape(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// One skipped character in single quotes, escaped so the line shows exactly
// what was left out: \t, \r, \n, \0, \\, \' or \u{hex}.
std::string quoted_character(char32_t c) {
  std::string out = "'";
  switch (c) {
    case U'\t': out += "\\t"; break;
    case U'\r': out += "\\r"; break;
    case U'\n': out += "\\n"; break;
    case U'\0': out += "\\0"; break;
    case U'\\': out += "\\\\"; break;
    case U'\'': out += "\\'"; break;
    default:
      if (needs_unicode_escape(c)) {
        out += format("\\u{{{:x}}}", static_cast<uint32_t>(c));
      } else {
        append_utf8(out, c);
      }
      break;
  }
  out += '\'';
  return out;
}

void press(Psg& psg, uint64_t row, uint8_t bit) {
  psg.keyboard_matrix[row] &= static_cast<uint8_t>(~(1U << bit));
}

void release(Psg& psg, uint64_t row, uint8_t bit) {
  psg.keyboard_matrix[row] |= static_cast<uint8_t>(1U << bit);
}

}  // namespace

std::optional<AutotypeKey> find_autotype_key(char32_t character) {
  if (character >= U'a' && character <= U'z') character -= U'a' - U'A';
  for (const AutotypeTableEntry& entry : AUTOTYPE_KEYS) {
    if (entry.character == character) return entry.key;
  }
  return std::nullopt;
}

Autotype parse_autotype_text(std::string_view text) {
  Autotype autotype;
  std::vector<char32_t> skipped;
  for (char32_t c : decode_utf8(utf8_lossy(text))) {
    if (const std::optional<AutotypeKey> key = find_autotype_key(c)) {
      autotype.keys.push_back(*key);
    } else {
      skipped.push_back(c);
    }
  }
  if (!skipped.empty()) {
    std::string list = "[";
    for (size_t i = 0; i < skipped.size(); ++i) {
      if (i > 0) list += ", ";
      list += quoted_character(skipped[i]);
    }
    list += "]";
    log_message("Autocmd: character(s) skipped, no keyboard equivalent: " + list);
  }
  return autotype;
}

void autotype_tick(Autotype& autotype, Psg& psg, uint32_t tstates) {
  if (autotype.state == AutotypeState::Done) return;
  if (autotype.timer > tstates) {
    autotype.timer -= tstates;
    return;
  }
  // One step may cover several transitions (a long step, or a zero timer).
  uint32_t remaining = tstates;
  for (;;) {
    remaining -= autotype.timer;
    switch (autotype.state) {
      case AutotypeState::Waiting:
        autotype.state = AutotypeState::KeyUp;
        autotype.timer = 0;  // the first key goes down at once
        break;
      case AutotypeState::KeyDown:
        release(psg, autotype.current_row, autotype.current_bit);
        if (autotype.current_shift == 1) {
          // Shift stays down a while after its key (see ShiftDown).
          autotype.state = AutotypeState::ShiftUp;
          autotype.timer = AUTOTYPE_SHIFT_LEAD_TSTATES;
        } else {
          autotype.state = AutotypeState::KeyUp;
          autotype.timer = AUTOTYPE_KEY_UP_TSTATES;
        }
        break;
      case AutotypeState::ShiftUp:
        release(psg, CPC_SHIFT.row, CPC_SHIFT.bit);
        autotype.state = AutotypeState::KeyUp;
        autotype.timer = AUTOTYPE_KEY_UP_TSTATES;
        break;
      case AutotypeState::KeyUp: {
        if (autotype.keys.empty()) {
          autotype.state = AutotypeState::Done;
          autotype.timer = 0;
          return;
        }
        const AutotypeKey key = autotype.keys.front();
        autotype.keys.pop_front();
        autotype.current_row = key.row;
        autotype.current_bit = key.bit;
        autotype.current_shift = key.shift;
        if (key.shift == 1) {
          // The firmware reads the matrix line by line over several hundred
          // T-states; Shift (line 2) pressed in the same instant as a key on
          // a later line could be read up, the key down. Shift goes down a
          // full scan period ahead.
          press(psg, CPC_SHIFT.row, CPC_SHIFT.bit);
          autotype.state = AutotypeState::ShiftDown;
          autotype.timer = AUTOTYPE_SHIFT_LEAD_TSTATES;
        } else {
          press(psg, key.row, key.bit);
          autotype.state = AutotypeState::KeyDown;
          autotype.timer = AUTOTYPE_KEY_DOWN_TSTATES;
        }
        break;
      }
      case AutotypeState::ShiftDown:
        press(psg, autotype.current_row, autotype.current_bit);
        autotype.state = AutotypeState::KeyDown;
        autotype.timer = AUTOTYPE_KEY_DOWN_TSTATES;
        break;
      case AutotypeState::Done:
        return;
    }
    if (autotype.timer > remaining) {
      autotype.timer -= remaining;
      return;
    }
  }
}

}  // namespace corvina
