// The ROMs tab of the configuration window and the user-interface side of the
// ROM installer. The tab says whether the ROM images are installed and, when
// they are not (or once an installation has been started in this run),
// offers to download and install them after the user has ticked a box
// accepting a notice about their legal status.
//
// The installer runs on a thread that RomsTabState owns: it is stopped and
// joined when the state goes (at quit at the latest). Its messages are taken
// by drain_installer_channel, which the main window's user-interface pass
// calls in every frame in which the configuration window is open; the
// success message queues one power cycle, so an installation that ends while
// the window is closed takes effect when the window is next opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/config.h"
#include "core/machine/command_channel.h"
#include "installer/installer_channel.h"
#include "installer/installer_worker.h"
#include "installer/rom_archive.h"

namespace corvina {

struct InstallerStatus {
  struct Idle {  // no installation started in this run
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Running {  // the progress lines received so far
    std::vector<std::string> lines;
    friend bool operator==(const Running&, const Running&) = default;
  };
  struct Done {  // the last installation succeeded
    std::vector<InstalledRom> roms;
    std::string skipped_line;  // why the diagnostic ROM was skipped, or empty
    friend bool operator==(const Done&, const Done&) = default;
  };
  struct Failed {  // the last installation failed with this text
    std::string error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Idle, Running, Done, Failed> value;

  friend bool operator==(const InstallerStatus&, const InstallerStatus&) = default;
};

// The installer part of the configuration window's state.
struct RomsTabState {
  InstallerStatus installer_status;
  std::optional<InstallerReceiver> installer_receiver;  // the installation under way
  bool rom_consent = false;
  // What "Install ROMs" runs on the thread; empty means install_roms with the
  // default settings. The program sets rom_installer_job(
  // installer_settings_from_environment()) at start-up; tests script it.
  InstallerJob installer_job;
  // Declared last so it is destroyed first: the thread is joined while the
  // receiver still exists.
  InstallerWorker installer_worker;
};

inline constexpr std::string_view INSTALLER_INTERRUPTED = "Installation interrupted unexpectedly.";

// A label in the success colour RGB(120, 220, 120).
void draw_green_label(std::string_view text);

// The busy spinner, then the last progress line ("Starting..." before the
// first), in one row.
void draw_installer_status(const std::vector<std::string>& lines);

// The tab's body, inside the configuration window. `rom` is the machine's
// configured ROM paths, for the presence check.
void draw_roms_tab(RomsTabState& state, const RomConfig& rom);

// What the "Install ROMs" button does: a new channel (an earlier receiver is
// dropped), the status Running with no lines, the job on the owned thread.
void start_rom_installation(RomsTabState& state);

// Takes the installer's messages without waiting, by the rules of the
// channel: progress lines appended while Running; Done or Failed end the
// installation (Done also sends one PowerCycle command and keeps the
// diagnostic ROM's skip line for the finished view); a channel closed
// without a final message fails it with INSTALLER_INTERRUPTED.
void drain_installer_channel(RomsTabState& state, const CommandSender& commands);

// "  {file} — {size} bytes, CRC32 0x{crc:08x}{note}", the note saying
// whether a file was already there and whether it matched.
std::string installed_rom_line(const InstalledRom& rom);

}  // namespace corvina
