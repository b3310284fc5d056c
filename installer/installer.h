// The ROM installer's job, run on a worker thread: download the system ROM
// archive and the diagnostic ROM archive, install their members into the ROM
// directory (~/.corvina/ROM, whatever the `rom` table says), and report
// progress and the result as InstallerMessages.
//
// Message order of one run: "Downloading {}..." and "Extracting and
// installing..." for the system archive; then Failed, or the same two lines
// for the diagnostic archive, possibly "Diagnostic ROM install failed
// (optional, skipped): {}", and Done, which carries that line again so the
// user interface can keep it under the installed files. A run that stops any
// other way (an exception) releases its sending ends without a final
// message, which the receiver sees as a closed channel.
//
// A whole run has INSTALLATION_TIME_LIMIT: a download still going when it
// runs out fails. For the system archive that ends the run with nothing
// written; the diagnostic archive is skipped like any of its failures.
#pragma once

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "installer/https_get.h"
#include "installer/installer_channel.h"
#include "installer/rom_archive.h"

namespace corvina {

// Where progress lines go: a sending end of the installer channel. A failed
// send (nobody listening any more) is ignored; the work goes on.
struct ProgressSink {
  InstallerSender sender;
};

void send_progress(const ProgressSink& sink, std::string_view line);
// The same, then the sink's sending end is released.
void send_progress_once(ProgressSink&& sink, std::string_view line);

// Ample for the two archives of a few tens of kilobytes on any working
// connection; past it the user is told, instead of waiting on a server that
// sends a few bytes a second for hours.
inline constexpr std::chrono::seconds INSTALLATION_TIME_LIMIT = std::chrono::minutes(3);

// What a run fetches and how. The program uses the defaults; tests point the
// archives at a local server, trust its authority and shorten the time limit.
struct InstallerSettings {
  RomArchive main_archive = main_rom_archive();
  RomArchive diagnostic_archive = diagnostic_rom_archive();
  HttpsOptions https;
  std::chrono::seconds time_limit = INSTALLATION_TIME_LIMIT;
};

// Downloads one archive and installs its members into `rom_dir`: the list of
// files written, or the error text ("Download failed ({}): {}", "Failed to
// read response ({}): {}", "Download timed out ({}): the installation took
// longer than {}" when `https.deadline` came first, or extraction's own
// texts).
Result<std::vector<InstalledRom>> download_and_install(const RomArchive& archive, const ProgressSink& sink,
                                                       const std::filesystem::path& rom_dir,
                                                       const HttpsOptions& https = {},
                                                       std::stop_token stop = {});

// The worker thread's whole job; the results are the messages and the files.
void install_roms(InstallerSender sender, const InstallerSettings& settings = {}, std::stop_token stop = {});

}  // namespace corvina
