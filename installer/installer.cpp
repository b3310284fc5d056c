/*
 * Runs one installation. For each archive, https_get fetches it, any failure becomes a user-facing
 * line, and the body goes to extract_rom_files. install_roms does this for the system archive and
 * then the diagnostic archive, under one shared deadline. A system failure ends the run with
 * Failed. A diagnostic failure only becomes a skipped line, which is sent as progress and also
 * carried in Done.
 */
#include "installer/installer.h"

#include <chrono>
#include <string>
#include <utility>

#include "base/text_format.h"
#include "config/paths.h"
#include "installer/rom_extract.h"

namespace corvina {
namespace {

// "3 minutes", "1 minute", "90 seconds", "1 second".
std::string time_limit_text(std::chrono::seconds limit) {
  // A whole number of minutes, zero excluded: 180 gives "3 minutes", 90 gives "90 seconds" and 0
  // gives "0 seconds".
  const long long seconds = limit.count();
  if (seconds != 0 && seconds % 60 == 0) {
    const long long minutes = seconds / 60;
    return format("{} minute{}", minutes, minutes == 1 ? "" : "s");
  }
  return format("{} second{}", seconds, seconds == 1 ? "" : "s");
}

std::string diagnostic_skipped_line(std::string_view error) {
  return format("Diagnostic ROM install failed (optional, skipped): {}", error);
}

}  // namespace

void send_progress(const ProgressSink& sink, std::string_view line) {
  (void)sink.sender.send(InstallerMessage{InstallerMessage::Progress{std::string(line)}});
}

void send_progress_once(ProgressSink&& sink, std::string_view line) {
  // Moving into a local means the sending end is released when this function returns, whatever the
  // caller does with its moved-from sink.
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
    // The deadline is checked before the stage because it can abort either stage, and the
    // time-limit text replaces both stage wordings.
    if (failure.deadline_passed) {
      return make_error(format("Download timed out ({}): the installation took longer than {}", archive.url,
                               time_limit_text(https.deadline.limit)));
    }
    // The stage picks the wording: "Download failed" before the final response was accepted,
    // "Failed to read response" while its body was being read.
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
  // One deadline for the whole run: the diagnostic archive gets what the
  // system archive left.
  HttpsOptions https = settings.https;
  // Set once here rather than per download, so a single time point bounds both archives; the limit
  // is kept only for the message.
  https.deadline = {std::chrono::steady_clock::now() + settings.time_limit, settings.time_limit};

  // The sink's copy is released first and the function's own end last, so after the final message
  // neither end still holds the channel.
  auto finish = [&](InstallerMessage final_message) {
    sink.sender.release();
    (void)sender.send(std::move(final_message));
    sender.release();
  };

  // stop is passed as an lvalue, so the callee gets a copy and the same token stays usable for the
  // diagnostic download.
  auto installed = download_and_install(settings.main_archive, sink, dir, https, stop);
  if (!installed.ok()) {
    finish(InstallerMessage{InstallerMessage::Failed{installed.error().message}});
    return;
  }
  // Moving out of the result avoids copying the vector of installed files.
  std::vector<InstalledRom> roms = std::move(installed).value();
  auto diagnostic = download_and_install(settings.diagnostic_archive, sink, dir, https, stop);
  std::string skipped;
  if (!diagnostic.ok()) {
    skipped = diagnostic_skipped_line(diagnostic.error().message);
    send_progress(sink, skipped);
  } else {
    // Appended after the system files, which keeps them first in Done.
    for (InstalledRom& rom : diagnostic.value()) roms.push_back(std::move(rom));
  }
  finish(InstallerMessage{InstallerMessage::Done{std::move(roms), std::move(skipped)}});
}

}  // namespace corvina
