// The ROM installer's job, run on a worker thread: download the system ROM
// archive and the diagnostic ROM archive, install their members into the ROM
// directory (~/.corvina/ROM, whatever the `rom` table says), and report
// progress and the result as InstallerMessages.
//
// Message order of one run: "Downloading {}..." and "Extracting and
// installing..." for the system archive; then Failed, or the same two lines
// for the diagnostic archive, possibly "Diagnostic ROM install failed
// (optional, skipped): {}", and Done. A run that stops any other way (an
// exception) releases its sending ends without a final message, which the
// receiver sees as a closed channel.
#pragma once

#include <filesystem>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/result.h"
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

// What a run fetches and how. The program uses the defaults; tests point the
// archives at a local server and trust its authority.
struct InstallerSettings {
  RomArchive main_archive = main_rom_archive();
  RomArchive diagnostic_archive = diagnostic_rom_archive();
  HttpsOptions https;
};

// Downloads one archive and installs its members into `rom_dir`: the list of
// files written, or the error text ("Download failed ({}): {}", "Failed to
// read response ({}): {}", or extraction's own texts).
Result<std::vector<InstalledRom>> download_and_install(const RomArchive& archive, const ProgressSink& sink,
                                                       const std::filesystem::path& rom_dir,
                                                       const HttpsOptions& https = {},
                                                       std::stop_token stop = {});

// The worker thread's whole job; the results are the messages and the files.
void install_roms(InstallerSender sender, const InstallerSettings& settings = {}, std::stop_token stop = {});

}  // namespace corvina
