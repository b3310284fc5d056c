/*
 * Draws the General tab and saves its defaults. Each frame, draw_general_tab copies the drive,
 * tape and mouse state out of the machine through with() and draws the rows from those copies.
 * Every user action on machine state becomes a ConsoleCommand through send, while the machine
 * itself is only read. Zoom, the disk-access dot and the keyboard size are written into the
 * frame's fields. "Save as defaults" gathers the values in force with general_defaults and hands
 * them to save_general_defaults, which writes six tables and logs one message.
 */
#include "corvina/panels/general_tab.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cmath>
#include <string>
#include <utility>

#include "base/applog.h"
#include "base/text_format.h"
#include "config/config_save.h"
#include "config/paths.h"
#include "corvina/panels/clamped_slider.h"
#include "corvina/panels/config_text.h"
#include "corvina/panels/file_dialog.h"
#include "corvina/ui/ui_fonts.h"

namespace corvina {
namespace {

void send(const ConfigPanelFrame& frame, CommandCode code, std::string first = {},
          std::string second = {}) {
  // ConsoleCommand takes the first argument before the code, so the order here differs from send's
  // parameters; unused arguments stay empty strings.
  frame.command_sender.send(ConsoleCommand{std::move(first), code, std::move(second)});
}

void heading(const char* text) {
  ImGui::PushFont(ui_font(UiFont::Heading));
  ImGui::TextUnformatted(text);
  ImGui::PopFont();
}

// A chosen file, or nothing (cancelled, or no dialog).
std::optional<std::string> choose_file(const ConfigPanelFrame& frame, const char* filter_name,
                                       const char* extension,
                                       const std::optional<std::string>& start_folder) {
  // Without a dialog, the Insert buttons do nothing.
  if (frame.file_dialog == nullptr) {
    return std::nullopt;
  }
  FileDialogRequest request{filter_name, extension, std::nullopt};
  if (start_folder) {
    // The configured folder may start with a tilde; an expansion that comes out empty leaves the
    // start folder unset.
    std::filesystem::path folder = expand_tilde(*start_folder);
    if (!folder.empty()) {
      request.start_folder = std::move(folder);
    }
  }
  std::optional<std::filesystem::path> chosen = frame.file_dialog->open_file(request);
  if (!chosen) {
    return std::nullopt;
  }
  // The path goes out as a command argument, so invalid UTF-8 is replaced here first.
  return path_text(*chosen);
}

float button_width(const char* label) {
  // Gives the width ImGui would give the button: the label's text, with the true argument hiding
  // anything after "##", plus the frame padding on both sides.
  return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

// A media row's "{caption}: {name}" label, level with the buttons' text that
// follows it. A name too long for the room the "Insert…" and "Eject"
// buttons leave (archived images often have names of 80 characters) is
// shortened in the middle, so the buttons stay in the window; hovering the
// label shows the whole path.
void draw_media_label(const char* caption, std::string_view path, bool has_media) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Both buttons plus the two item gaps in front of them; the tape row's "##tape" suffixes are
  // hidden text and add no width.
  const float buttons = button_width("Insert\xE2\x80\xA6") + button_width("Eject") + spacing * 2.0f;
  const std::string prefix = format("{}: ", caption);
  // In a narrow window room can reach zero or below, and shorten_middle then returns the ellipsis
  // alone.
  const float room = ImGui::GetContentRegionAvail().x - buttons - ImGui::CalcTextSize(prefix.c_str()).x;
  // The measure passes an explicit end pointer because a string_view need not end in a null byte.
  const std::string name = shorten_middle(media_shown_name(path), room, [](std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
  });
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted((prefix + name).c_str());
  if (has_media && ImGui::IsItemHovered()) {
    // Wrapped (a long path is broken inside its words): a tooltip is cut
    // off at the main window's edge.
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
    ImGui::TextUnformatted(path.data(), path.data() + path.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

void draw_disk_row(const ConfigPanelFrame& frame, const char* label, const std::string& path,
                   bool drive_b) {
  // The machine gives the word "None" as the path of an empty drive.
  const bool has_disk = path != "None";
  // Both drive rows use the same button labels, so this ID scope keeps Drive A's buttons apart
  // from Drive B's.
  ImGui::PushID(label);
  draw_media_label(label, path, has_disk);
  ImGui::SameLine();
  if (ImGui::Button("Insert\xE2\x80\xA6")) {
    if (std::optional<std::string> chosen =
            choose_file(frame, "Disk image", "dsk", frame.machine.config.file.dsk_path)) {
      // Drive B's row sends "b" as the second argument; Drive A's row sends it empty.
      send(frame, CommandCode::Disk, *chosen, drive_b ? "b" : "");
    }
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(!has_disk);
  if (ImGui::Button("Eject")) {
    send(frame, CommandCode::Disk, "eject", drive_b ? "b" : "");
  }
  ImGui::EndDisabled();
  ImGui::PopID();
}

void draw_blank_disk_row(ConfigPanelState& state, const ConfigPanelFrame& frame) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("New blank disk:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(160.0f * frame.scale);
  ImGui::InputText("##blank_disk_path", &state.blank_disk_path);
  ImGui::SameLine();
  ImGui::Checkbox("drive B", &state.blank_disk_drive_b);
  ImGui::SameLine();
  ImGui::BeginDisabled(state.blank_disk_path.empty());
  if (ImGui::Button("Create")) {
    // Takes the text out of the box, so the box empties on Create, and moves it into the command.
    std::string name = std::exchange(state.blank_disk_path, std::string());
    send(frame, CommandCode::Blank, std::move(name), state.blank_disk_drive_b ? "b" : "");
  }
  ImGui::EndDisabled();
}

void draw_tape_row(const ConfigPanelFrame& frame, const std::optional<std::string>& path) {
  // An absent tape is passed as "None" so its label reads like an empty drive's; has_value decides
  // the tooltip, since "None" is not a path.
  draw_media_label("Tape", path.value_or("None"), path.has_value());
  ImGui::SameLine();
  // This row has no PushID, so the "##tape" suffix keeps these IDs apart from the disk rows'
  // buttons.
  if (ImGui::Button("Insert\xE2\x80\xA6##tape")) {
    if (std::optional<std::string> chosen =
            choose_file(frame, "Tape image", "cdt", frame.machine.config.file.cdt_path)) {
      send(frame, CommandCode::Tape, *chosen);
    }
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(!path.has_value());
  if (ImGui::Button("Eject##tape")) {
    send(frame, CommandCode::Tape, "eject");
  }
  ImGui::EndDisabled();
}

// A box over a copy of the machine's switch: a click sends the command.
void switch_box(const ConfigPanelFrame& frame, const char* label, bool value, CommandCode code) {
  // The box edits a copy, so from the next frame on it shows the machine's state, which changes
  // only once the command has been carried out.
  if (ImGui::Checkbox(label, &value)) {
    send(frame, code, value ? "on" : "off");
  }
}

void level_slider(const ConfigPanelFrame& frame, const char* label, const char* id, float level,
                  CommandCode code) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
  ImGui::SameLine();
  // The machine's level is shown as a whole percent, so 0.374 shows 37; only a moved slider sends
  // a value, written in its shortest form, so 40 sends "40".
  float shown = static_cast<float>(percent_shown(level));
  if (clamped_slider_float(id, &shown, 0.0f, 100.0f, "%.0f %%")) {
    send(frame, code, shortest_decimal(shown));
  }
}

}  // namespace

// std::round rounds halves away from zero: 0.125 times 100 is 12.5, which gives 13.
int percent_shown(float value) { return static_cast<int>(std::round(value * 100.0f)); }

GeneralDefaults general_defaults(const Machine& machine, ZoomLevel zoom, bool disk_indicator_enabled,
                                 float keyboard_size) {
  GeneralDefaults defaults;
  defaults.drive_b = machine.fdc.with([](const Fdc& fdc) { return fdc.drive_b_enabled != 0; });
  defaults.mouse = machine.mouse.with([](const MouseState& mouse) { return mouse.enabled != 0; });
  defaults.extra_ram_banks = machine.config.memory.extra_ram_banks;
  defaults.audio.volume = machine.volume;
  defaults.audio.tape_amplitude = machine.psg.sound.tape_amplitude;
  defaults.display.default_zoom = zoom_config_text(zoom);
  defaults.display.show_disk_access_indicator = disk_indicator_enabled;
  // Only a size the slider can show is saved, whatever reached the copy.
  defaults.keyboard.default_size_percent =
      clamp_to_range(keyboard_size, KEYBOARD_SIZE_RANGE, KEYBOARD_SIZE_DEFAULT);
  return defaults;
}

void save_general_defaults(const GeneralDefaults& defaults, const GeneralTableSaves& saves) {
  // Every table is written even after a failure, in this order (braced
  // initialisers are evaluated left to right).
  const ConfigResult<void> results[] = {
      saves.drives(defaults.drive_b),        saves.mouse(defaults.mouse),
      saves.memory(defaults.extra_ram_banks), saves.audio(defaults.audio),
      saves.display(defaults.display),       saves.keyboard(defaults.keyboard),
  };
  // Only the first failure is logged, although all six saves have already been attempted; the
  // success message needs all six to succeed.
  for (const ConfigResult<void>& result : results) {
    if (!result.ok()) {
      log_message(format("Could not save general settings: {}", config_error_message(result.error())));
      return;
    }
  }
  log_message("General settings saved to config.toml");
}

void draw_general_tab(ConfigPanelState& state, const ConfigPanelFrame& frame) {
  const Machine& machine = frame.machine;
  struct Media {
    std::string drive_a;
    std::string drive_b;
    bool drive_b_enabled;
  };
  // Copies the fields out inside with(), so the rest of the frame draws from a snapshot.
  const Media media = machine.fdc.with([](const Fdc& fdc) {
    return Media{fdc.drive_a.path, fdc.drive_b.path, fdc.drive_b_enabled != 0};
  });
  const std::optional<std::string> tape =
      machine.tape.with([](const TapeDeck& deck) { return deck.path; });
  const bool mouse = machine.mouse.with([](const MouseState& m) { return m.enabled != 0; });

  heading("Media");
  draw_disk_row(frame, "Drive A", media.drive_a, false);
  if (media.drive_b_enabled) {
    draw_disk_row(frame, "Drive B", media.drive_b, true);
  } else {
    ImGui::TextUnformatted("Drive B is disabled (see Hardware below).");
  }
  draw_blank_disk_row(state, frame);
  ImGui::Separator();
  draw_tape_row(frame, tape);
  ImGui::Separator();

  heading("Hardware");
  switch_box(frame, "Enable drive B", media.drive_b_enabled, CommandCode::DriveB);
  switch_box(frame, "Enable mouse interface", mouse, CommandCode::Mouse);
  switch_box(frame, "Diagnostic ROM at slot 0F", machine.diag_rom_enabled != 0, CommandCode::Diag);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Extra RAM banks:");
  ImGui::SameLine();
  // The count shown is capped at 56, so a larger configured value shows as 56 and is replaced only
  // if the slider moves.
  int banks = static_cast<int>(std::min<uint32_t>(machine.config.memory.extra_ram_banks, 56));
  // AlwaysClamp keeps a typed value within 0 to 56 before it is sent as decimal text.
  if (ImGui::SliderInt("##extra_ram_banks", &banks, 0, 56, "%d", ImGuiSliderFlags_AlwaysClamp)) {
    send(frame, CommandCode::Ram, std::to_string(banks));
  }
  if (ImGui::IsItemHovered()) {
    // Wrapped: on one line it would be about 1,000 pixels wide, and a
    // tooltip is cut off at the main window's edge.
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
    ImGui::TextUnformatted(
        "On top of the 6128's standard 128 KB, which is already included and not affected by this "
        "setting. Only for a third-party expansion (Dk'tronics and the like) \xE2\x80\x94 0, the "
        "default, is a plain, unexpanded 6128.");
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  // Wrapped, with the button below: the row is wider than the window's
  // default width.
  ImGui::TextWrapped("Extra RAM banks and the Diagnostic ROM only apply at the next power cycle:");
  if (ImGui::Button("Power cycle now")) {
    send(frame, CommandCode::PowerCycle);
  }
  ImGui::Separator();

  heading("Display");
  const std::pair<const char*, ZoomLevel> zooms[] = {{"x1", ZoomLevel::X1},
                                                    {"x2", ZoomLevel::X2},
                                                    {"x3", ZoomLevel::X3},
                                                    {"Fullscreen", ZoomLevel::Fullscreen}};
  for (size_t i = 0; i < std::size(zooms); ++i) {
    if (i > 0) ImGui::SameLine();
    if (ImGui::Button(zooms[i].first)) {
      // Only records the requested zoom; the line below shows frame.zoom, not this request.
      frame.pending_zoom = zooms[i].second;
    }
  }
  ImGui::Checkbox("Show a red dot on the emulator screen during disk access",
                  &frame.disk_indicator_enabled);
  ImGui::Text("Current zoom: %s", zoom_config_text(frame.zoom));
  // The slider works in percent over a fraction: 0.33 shows 33, and a moved slider writes the
  // percent divided by 100 back.
  float size_percent = frame.keyboard_size * 100.0f;
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10.0f);
  if (clamped_slider_float("##keyboard_size", &size_percent, KEYBOARD_SIZE_RANGE.min * 100.0f,
                           KEYBOARD_SIZE_RANGE.max * 100.0f, "%.0f %%")) {
    frame.keyboard_size = size_percent / 100.0f;
  }
  ImGui::SameLine();
  ImGui::TextUnformatted("Virtual keyboard (F7) default size");
  ImGui::Separator();

  heading("Audio");
  level_slider(frame, "Volume:", "##volume", machine.volume, CommandCode::Volume);
  level_slider(frame, "Tape signal in mix:", "##tape_level", machine.psg.sound.tape_amplitude,
               CommandCode::TapeVolume);
  ImGui::Separator();
  if (ImGui::Button("Save as defaults")) {
    // general_defaults reads the machine and the frame at the moment of the click.
    save_general_defaults(general_defaults(machine, frame.zoom, frame.disk_indicator_enabled,
                                           frame.keyboard_size));
  }
}

}  // namespace corvina
