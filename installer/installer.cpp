#include "installer/installer.h"

#include <utility>

#include "config/paths.h"
#include "core/text_format.h"
#include "installer/rom_extract.h"

namespace corvina {

void send_progress(const ProgressSink& sink, std::string_view line) {
  (void)sink.sender.send(InstallerMessage{InstallerMessage::Progress{std::string(line)}});
}

void send_progress_once(ProgressSink&& sink, std::string_view line) {
  ProgressSink consumed = std::move(sink);
  send_progress(consumed, line);
}

Result<std::vector<InstalledRom>> download_and_install(const RomArchive& archive, const ProgressSink& sink,
                                                       const std::filesystem::path& rom_dir,
                                                       const HttpsOptions& https, std::stop_token stop) {
  send_progress(sink, format("Downloading {}...", archive.url));
  auto body = https_get(archive.url, https, std::move(stop));
  if (!body.ok()) {
    const HttpsError& failure = body.error();
    if (failure.stage == HttpsError::Stage::Request) {
      return make_error(format("Download failed ({}): {}", archive.url, failure.message));
    }
    return make_error(format("Failed to read response ({}): {}", archive.url, failure.message));
  }
  send_progress(sink, "Extracting and installing...");
  return extract_rom_files(body.value(), archive.entries, rom_dir);
}

void install_roms(InstallerSender sender, const InstallerSettings& settings, std::stop_token stop) {
  ProgressSink sink{sender};
  const std::filesystem::path dir = home_data_dir("ROM");

  auto finish = [&](InstallerMessage final_message) {
    sink.sender.release();
    (void)sender.send(std::move(final_message));
    sender.release();
  };

  auto installed = download_and_install(settings.main_archive, sink, dir, settings.https, stop);
  if (!installed.ok()) {
    finish(InstallerMessage{InstallerMessage::Failed{installed.error().message}});
    return;
  }
  std::vector<InstalledRom> roms = std::move(installed).value();
  auto diagnostic = download_and_install(settings.diagnostic_archive, sink, dir, settings.https, stop);
  if (!diagnostic.ok()) {
    send_progress(sink, format("Diagnostic ROM install failed (optional, skipped): {}", diagnostic.error().message));
  } else {
    for (InstalledRom& rom : diagnostic.value()) roms.push_back(std::move(rom));
  }
  finish(InstallerMessage{InstallerMessage::Done{std::move(roms)}});
}

}  // namespace corvina
