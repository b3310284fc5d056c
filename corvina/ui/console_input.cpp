#include "corvina/ui/console_input.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cstdint>
#include <utility>

#include "base/text_format.h"
#include "core/debugger/console_parse.h"
#include "corvina/ui/ui_colours.h"
#include "corvina/ui/ui_fonts.h"
#include "corvina/ui/ui_scale.h"

namespace corvina {
namespace {

// Decodes one UTF-8 sequence at `pos`; a malformed byte decodes as itself
// (never white space) and advances by one.
char32_t next_code_point(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  int length = 1;
  char32_t value = lead;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    value = lead & 0x07;
  }
  if (length == 1 || pos + length > text.size()) {
    ++pos;
    return lead;
  }
  for (int i = 1; i < length; ++i) {
    const uint8_t continuation = byte(pos + i);
    if ((continuation & 0xC0) != 0x80) {
      ++pos;
      return lead;
    }
    value = (value << 6) | (continuation & 0x3F);
  }
  pos += length;
  return value;
}

// The White_Space property of Unicode.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

void draw_input_row(ConsoleInput& input, std::vector<std::string>& history,
                    const CommandSender& sender, const char* id, const char* hint) {
  ImGui::PushFont(ui_font(UiFont::Mono));
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, kConsoleText);
  ImGui::TextUnformatted(">");
  ImGui::PopStyleColor();
  ImGui::SameLine();
  if (input.focus_requested) {
    ImGui::SetKeyboardFocusHere();
  }
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint(id, hint, &input.text);
  // The request stands until the field has the focus: a pass in which the
  // field cannot take it (a window just shown, still without its size)
  // would otherwise lose it.
  if (input.focus_requested && ImGui::IsItemActive()) {
    input.focus_requested = false;
  }
  // A single-line field gives up focus on Enter; only that submits. Keypad
  // Enter reaches ImGui as Return (the event routing rewrites it).
  const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
  if (ImGui::IsItemDeactivated() && enter) {
    submit_console_line(input, history, sender);
    // The toolkit keeps the field's edit state, horizontal scroll included,
    // for the focus it gets back next frame: after a line wider than the
    // field, the empty field would be drawn scrolled away, hint and caret
    // out of sight until the next key.
    if (ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetItemID())) {
      state->ScrollX = 0.0f;
    }
  }
  ImGui::PopFont();
}

}  // namespace

bool is_blank_line(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (!is_unicode_space(next_code_point(text, pos))) {
      return false;
    }
  }
  return true;
}

void submit_console_line(ConsoleInput& input, std::vector<std::string>& history,
                         const CommandSender& sender) {
  const std::string line = std::exchange(input.text, std::string());
  if (!is_blank_line(line)) {
    history.push_back(fmt::format("> {}", line));
    sender.send(parse_console_command(line));
  }
  input.focus_requested = true;
}

void draw_console_input(ConsoleInput& input, std::vector<std::string>& history,
                        const CommandSender& sender) {
  draw_input_row(input, history, sender, "##console_input", "command (h for help)");
}

void draw_quick_command_input(ConsoleInput& input, std::vector<std::string>& history,
                              const CommandSender& sender) {
  draw_input_row(input, history, sender, "##quick_command_input",
                 "quick command \xE2\x80\x94 F11 for the full console");
}

void draw_console_window_ui(ConsoleInput& input, std::vector<std::string>& history,
                            const CommandSender& sender) {
  draw_console_input(input, history, sender);
}

void draw_quick_command_bar(float scale, std::vector<std::string>& history, ConsoleInput& input,
                            const CommandSender& sender) {
  ScopedUiScale scaled(scale);
  if (!history.empty()) {
    ImGui::PushFont(ui_font(UiFont::Mono));
    ImGui::PushStyleColor(ImGuiCol_Text, kLastLineText);
    ImGui::TextUnformatted(history.back().c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  draw_quick_command_input(input, history, sender);
}

}  // namespace corvina
