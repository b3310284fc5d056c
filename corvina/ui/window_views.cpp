#include "corvina/ui/window_views.h"

#include <algorithm>

#include "corvina/ui/status_rows.h"
#include "corvina/ui/ui_colours.h"
#include "corvina/ui/ui_fonts.h"

namespace corvina {
namespace {

constexpr const char* kActivityDotText = "\xE2\x97\x8F";  // "●"
constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus;

}  // namespace

PanelFrame window_panel_frame() {
  PanelFrame frame;
  frame.inner_margin = ImVec2(10.0f, 10.0f);
  frame.fill = kWindowPanelFill;
  return frame;
}

bool begin_panel(const char* id, ImVec2 min, ImVec2 size, const PanelFrame& frame,
                 ImGuiWindowFlags extra_flags) {
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(ImVec2(std::max(size.x, 0.0f), std::max(size.y, 0.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, frame.inner_margin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, frame.rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, frame.border);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, frame.fill);
  const bool open = ImGui::Begin(id, nullptr, kPanelFlags | extra_flags);
  // Begin has taken the frame; what is drawn inside keeps the usual style.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(4);
  return open;
}

void end_panel() { ImGui::End(); }

float console_input_panel_height() {
  const PanelFrame frame = window_panel_frame();
  const float row = ui_font(UiFont::Mono)->FontSize + 2.0f * ImGui::GetStyle().FramePadding.y;
  return std::max(20.0f, 2.0f * frame.inner_margin.y + row);
}

void status_view(std::string_view registers, std::string_view hardware) {
  std::string text;
  text.reserve(registers.size() + 1 + hardware.size());
  text.append(registers).append("\n").append(hardware);
  const std::vector<StatusRow> rows = split_status_rows(text);

  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (begin_panel("##status_panel", ImVec2(0.0f, 0.0f), display, window_panel_frame())) {
    ImGui::PushFont(ui_font(UiFont::Mono));
    for (const StatusRow& row : rows) {
      ImGui::PushStyleColor(ImGuiCol_Text, kConsoleText);
      ImGui::TextUnformatted(row.text.data(), row.text.data() + row.text.size());
      ImGui::PopStyleColor();
      if (row.activity_dot) {
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, kActivityDot);
        ImGui::TextUnformatted(kActivityDotText);
        ImGui::PopStyleColor();
      }
    }
    ImGui::PopFont();
  }
  end_panel();
}

void console_view(std::vector<std::string>& history, ConsoleInput& input,
                  const CommandSender& sender) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const PanelFrame frame = window_panel_frame();

  // The input row first, so the history gets whatever height it leaves.
  const float input_height = std::min(console_input_panel_height(), display.y);
  const ImVec2 input_min(0.0f, display.y - input_height);
  if (begin_panel("##console_input_panel", input_min, ImVec2(display.x, input_height), frame,
                  ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    ImGui::GetWindowDrawList()->AddLine(input_min, ImVec2(display.x, input_min.y),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    draw_console_window_ui(input, history, sender);
  }
  end_panel();

  if (begin_panel("##console_history_panel", ImVec2(0.0f, 0.0f),
                  ImVec2(display.x, display.y - input_height), frame,
                  ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    if (ImGui::BeginChild("##history_lines", ImVec2(0.0f, 0.0f), false)) {
      ImGui::PushFont(ui_font(UiFont::Mono));
      ImGui::PushStyleColor(ImGuiCol_Text, kConsoleText);
      ImGuiListClipper clipper;
      clipper.Begin(static_cast<int>(history.size()));
      while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
          const std::string& line = history[static_cast<size_t>(i)];
          ImGui::TextUnformatted(line.data(), line.data() + line.size());
        }
      }
      clipper.End();
      ImGui::PopStyleColor();
      ImGui::PopFont();
      // Follow new lines only while the view was at its end (as laid out in
      // the previous frame); a user who scrolled up stays where they are.
      if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) {
        ImGui::SetScrollHereY(1.0f);
      }
    }
    ImGui::EndChild();
  }
  end_panel();

  // A click that no control of the window takes (on the history, on the
  // panels' empty area) is the usual way to bring the window forward: the
  // input line keeps the keyboard, or gets it back, so the next keys go into
  // it. ImGui takes the focus from the field at such a press and gives it to
  // nothing; a release ends a drag of the scroll bar, after which nothing
  // holds it either.
  const bool pressed_or_released = ImGui::IsMouseClicked(ImGuiMouseButton_Left) ||
                                   ImGui::IsMouseReleased(ImGuiMouseButton_Left);
  if (pressed_or_released && !ImGui::IsAnyItemActive()) {
    input.focus_requested = true;
  }
}

}  // namespace corvina
