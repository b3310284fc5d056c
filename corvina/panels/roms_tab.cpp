/*
 * Draws the ROMs tab and drives the ROM installer from the user-interface thread. draw_roms_tab
 * checks the files on disk only while the status is Idle; once an installation has started, the
 * installer view stays. start_rom_installation opens a new channel, sets Running and starts the
 * job on the owned worker. drain_installer_channel, called each frame, appends progress, then
 * moves Running to Done or Failed and drops the receiver, sending one PowerCycle on Done.
 * installed_rom_line formats each installed file for the Done view.
 */
#include "corvina/panels/roms_tab.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "base/text_format.h"
#include "core/machine/console_command.h"
#include "core/machine/roms.h"
#include "installer/installer.h"

namespace corvina {
namespace {

// Components are 0-255 values divided down to ImGui's 0-1 range.
const ImVec4 SUCCESS_COLOUR(120.0f / 255.0f, 220.0f / 255.0f, 120.0f / 255.0f, 1.0f);
const ImVec4 FAILURE_COLOUR(230.0f / 255.0f, 90.0f / 255.0f, 90.0f / 255.0f, 1.0f);

// Fixed gaps between the parts of the installer view, in points: not scaled
// with the window's text.
constexpr float GAP_POINTS = 6.0f;

// Zero width, so only vertical space is added.
void gap() { ImGui::Dummy(ImVec2(0.0f, GAP_POINTS)); }

// The begin/end form needs no terminating zero and reads no format directives.
void text(std::string_view line) { ImGui::TextUnformatted(line.data(), line.data() + line.size()); }

void wrapped_text(std::string_view line) {
  // A wrap position of 0 wraps at the window's content edge.
  ImGui::PushTextWrapPos(0.0f);
  text(line);
  ImGui::PopTextWrapPos();
}

// Dear ImGui has no busy indicator: a three-quarter ring in the text colour,
// one line high, turning once a second.
void draw_busy_spinner() {
  const float size = ImGui::GetTextLineHeight();
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  // Reserves the square first, so the cursor moves past it and SameLine can place text to its
  // right.
  ImGui::Dummy(ImVec2(size, size));
  const float radius = size * 0.4f;
  const ImVec2 centre(corner.x + size * 0.5f, corner.y + size * 0.5f);
  // Seconds times 2 pi radians: one full turn per second; the arc spans 1.5 pi, three quarters of
  // a ring.
  const float start = static_cast<float>(ImGui::GetTime()) * 2.0f * 3.14159265f;
  ImDrawList* draw_list = ImGui::GetWindowDrawList();
  draw_list->PathArcTo(centre, radius, start, start + 1.5f * 3.14159265f, 24);
  // For a 16-pixel line: radius 6.4, stroke max(1.5, 1.92) = 1.92 pixels.
  draw_list->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, std::max(1.5f, size * 0.12f));
}

void draw_installer_view(RomsTabState& state) {
  wrapped_text(
      "Amstrad has neither granted nor refused permission to redistribute these ROM images. Their use for "
      "emulation is widely tolerated within the retro-computing community, but their legal status has not "
      "been formally clarified.");
  gap();
  ImGui::Checkbox("I understand and accept the above before installing these ROMs.", &state.rom_consent);
  gap();
  const bool running = std::holds_alternative<InstallerStatus::Running>(state.installer_status.value);
  // Disabled until consent is ticked and while Running, so a second installation cannot start over
  // one under way.
  ImGui::BeginDisabled(!state.rom_consent || running);
  const bool clicked = ImGui::Button("Install ROMs");
  ImGui::EndDisabled();
  gap();
  // start sets Running before the status below is drawn, so "Starting..." shows in the click's own
  // frame.
  if (clicked) start_rom_installation(state);

  std::visit(
      [](const auto& status) {
        using Status = std::decay_t<decltype(status)>;
        if constexpr (std::is_same_v<Status, InstallerStatus::Running>) {
          draw_installer_status(status.lines);
        } else if constexpr (std::is_same_v<Status, InstallerStatus::Done>) {
          draw_green_label("Installation complete — the machine has been power-cycled.");
          for (const InstalledRom& rom : status.roms) wrapped_text(installed_rom_line(rom));
          // Arrives with Done, in the same frame as the success: without
          // this the user never learns why the optional ROM is missing.
          if (!status.skipped_line.empty()) wrapped_text(status.skipped_line);
        } else if constexpr (std::is_same_v<Status, InstallerStatus::Failed>) {
          ImGui::PushStyleColor(ImGuiCol_Text, FAILURE_COLOUR);
          wrapped_text(format("Installation failed: {}", status.error));
          ImGui::PopStyleColor();
        }
      },
      state.installer_status.value);
}

}  // namespace

// The installer's lines are wrapped at the window's edge: a download
// address or a file's note ("replaced a DIFFERENT file...") runs past the
// window's default width.
void draw_green_label(std::string_view line) {
  ImGui::PushStyleColor(ImGuiCol_Text, SUCCESS_COLOUR);
  wrapped_text(line);
  ImGui::PopStyleColor();
}

void draw_installer_status(const std::vector<std::string>& lines) {
  draw_busy_spinner();
  ImGui::SameLine();
  // Wrapped lines stay right of the spinner.
  wrapped_text(lines.empty() ? std::string_view("Starting...") : std::string_view(lines.back()));
}

void draw_roms_tab(RomsTabState& state, const RomConfig& rom) {
  // The disk is checked only while Idle; after any start the tab keeps showing the installer and
  // its result.
  if (std::holds_alternative<InstallerStatus::Idle>(state.installer_status.value)) {
    const uint8_t presence = check_rom_files(rom);
    // ROM_SET_COMPLETE adds the note about the optional diagnostic ROM; any other value but
    // ROM_SET_MISSING shows the label alone.
    if (presence != ROM_SET_MISSING) {
      draw_green_label("ROMs installed.");
      if (presence == ROM_SET_COMPLETE) {
        wrapped_text("(Diagnostic ROM not installed — optional, only used in diagnostic mode.)");
      }
      return;
    }
  }
  draw_installer_view(state);
}

void start_rom_installation(RomsTabState& state) {
  InstallerChannel channel = new_installer_channel();
  state.installer_receiver = std::move(channel.receiver);
  state.installer_status.value = InstallerStatus::Running{};
  // An empty job falls back to rom_installer_job with default settings.
  InstallerJob job = state.installer_job ? state.installer_job : rom_installer_job(InstallerSettings{});
  state.installer_worker.start(std::move(job), std::move(channel.sender));
}

void drain_installer_channel(RomsTabState& state, const CommandSender& commands) {
  // Ends on an empty channel, a closed one or a final message; each end but Empty drops the
  // receiver, so later calls do nothing until the next start.
  while (state.installer_receiver) {
    auto taken = state.installer_receiver->try_receive();
    if (std::holds_alternative<InstallerReceiver::Empty>(taken)) return;
    if (std::holds_alternative<InstallerReceiver::Closed>(taken)) {
      // Only a Running installation becomes Failed; a status already set is kept.
      if (std::holds_alternative<InstallerStatus::Running>(state.installer_status.value)) {
        state.installer_status.value = InstallerStatus::Failed{std::string(INSTALLER_INTERRUPTED)};
      }
      state.installer_receiver.reset();
      return;
    }
    InstallerMessage& message = std::get<InstallerMessage>(taken);
    if (auto* progress = std::get_if<InstallerMessage::Progress>(&message.value)) {
      if (auto* running = std::get_if<InstallerStatus::Running>(&state.installer_status.value)) {
        // Progress arriving while not Running is dropped.
        running->lines.push_back(std::move(progress->line));
      }
    } else if (auto* done = std::get_if<InstallerMessage::Done>(&message.value)) {
      state.installer_status.value = InstallerStatus::Done{std::move(done->roms), std::move(done->skipped_line)};
      state.installer_receiver.reset();
      // Sent once: the receiver is dropped just above and the loop returns.
      commands.send(ConsoleCommand{"", CommandCode::PowerCycle, ""});
      return;
    } else if (auto* failed = std::get_if<InstallerMessage::Failed>(&message.value)) {
      state.installer_status.value = InstallerStatus::Failed{std::move(failed->error)};
      state.installer_receiver.reset();
      return;
    }
  }
}

std::string installed_rom_line(const InstalledRom& rom) {
  std::string_view note;
  // The note appears only when a file was already there; equal CRC32s mean it matched.
  if (rom.had_previous) {
    note = rom.previous_crc32 == rom.crc32 ? " (matches the file already there)"
                                           : " (replaced a DIFFERENT file that was already there)";
  }
  // The width 10 counts the 0x prefix: a CRC32 of 0x1a2b prints as 0x00001a2b.
  return format("  {} — {} bytes, CRC32 {:#010x}{}", rom.file_name, rom.size, rom.crc32, note);
}

}  // namespace corvina
