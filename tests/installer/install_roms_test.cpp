// Whole installer runs against the local HTTPS server, into a private home
// folder: the message order, the texts of each failure, the optional
// diagnostic archive, reinstalling, and the fixed target folder.
#include "installer/installer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/machine/roms.h"
#include "installer/crc32.h"
#include "installer_messages.h"
#include "support/temp_dir.h"
#include "test_files.h"
#include "test_https_server.h"
#include "zip_builder.h"

namespace corvina {
namespace {

using test::done;
using test::failed;
using test::progress;
using test::ZipMethod;

class InstallRoms : public ::testing::Test {
 protected:
  // Each test gets its own served folder: the system and diagnostic archives for a good run, plus
  // two archives used only by the failure cases.
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.error();
    // CPC464.ROM matches no entry and must be passed over, and the three members use Deflate,
    // Deflate and Zstd, so one run crosses two compression methods.
    test::put_file(server.files_dir() / "azerty.zip",
                   test::build_zip({{"CPC6128.ROM", os, ZipMethod::Deflate},
                                    {"CPC464.ROM", test::made_up_rom(32768, 9), ZipMethod::Deflate},
                                    {"CPCADOS.ROM", amsdos, ZipMethod::Zstd}}));
    // Only AmstradDiagUpper.rom is installed; AmstradDiag.rom sits beside it so the exact-name
    // lookup has a near miss to skip.
    test::put_file(server.files_dir() / "AmstradDiag.zip",
                   test::build_zip({{"AmstradDiag.rom", test::made_up_rom(16384, 8)},
                                    {"AmstradDiagUpper.rom", diag, ZipMethod::Stored}}));
    // Holds no ROM member at all, so it gives the "not found" text for either archive.
    test::put_file(server.files_dir() / "no-diag.zip", test::build_zip({{"README", {'x'}}}));
    // 8192 bytes is half of the 16384 the diagnostic entry needs, which gives the size failure.
    test::put_file(server.files_dir() / "short-diag.zip",
                   test::build_zip({{"AmstradDiagUpper.rom", test::made_up_rom(8192, 3)}}));
    settings.main_archive.url = server.url("files/azerty.zip");
    // Two redirects on the diagnostic URL make redirect following part of every whole run.
    settings.diagnostic_archive.url = server.url("redirect/2/AmstradDiag.zip");
    settings.https.ca_file = server.ca_file().string();
    // A 2 s low-speed time keeps the stall cases short; the trickle tests raise it to 60 so that
    // only the run's time limit can end them.
    settings.https.low_speed_time_seconds = 2;
  }

  // The installer runs on this thread and takes the only sender, so draining afterwards collects
  // every message in the order it was sent and stops at the close.
  std::vector<InstallerMessage> run() {
    auto channel = new_installer_channel();
    install_roms(std::move(channel.sender), settings);
    return test::drain_until_closed(channel.receiver);
  }

  // Records expected from a first install into an empty folder: no previous file, previous CRC 0,
  // and the size and CRC-32 of the served bytes, in the order system, AMSDOS, diagnostic; tests
  // pop the last one when the diagnostic archive is skipped.
  std::vector<InstalledRom> fresh_roms() const {
    return {{"OS6128-AZERTY.rom", false, 0, os.size(), crc32_of(os)},
            {"AMSDOS.ROM", false, 0, amsdos.size(), crc32_of(amsdos)},
            {"AmstradDiagUpper.rom", false, 0, diag.size(), crc32_of(diag)}};
  }

  test::TempHome home;
  test::TestHttpsServer server;
  // The exact bytes SetUp serves, kept so that installed files and CRCs can be compared against
  // them.
  std::vector<uint8_t> os = test::made_up_rom(32768, 1);
  std::vector<uint8_t> amsdos = test::made_up_rom(16384, 2);
  std::vector<uint8_t> diag = test::made_up_rom(16384, 3);
  InstallerSettings settings;
};

TEST_F(InstallRoms, InstallsBothArchivesIntoTheRomFolder) {
  // Each archive gives a Downloading line and then an Extracting line, and only one Done closes
  // the run.
  const std::vector<InstallerMessage> expected = {
      progress("Downloading " + settings.main_archive.url + "..."),
      progress("Extracting and installing..."),
      progress("Downloading " + settings.diagnostic_archive.url + "..."),
      progress("Extracting and installing..."),
      done(fresh_roms()),
  };
  EXPECT_EQ(run(), expected);
  EXPECT_EQ(test::file_bytes(home.rom_dir() / "OS6128-AZERTY.rom"), os);
  EXPECT_EQ(test::file_bytes(home.rom_dir() / "AMSDOS.ROM"), amsdos);
  EXPECT_EQ(test::file_bytes(home.rom_dir() / "AmstradDiagUpper.rom"), diag);
  // Exactly three names: the extra CPC464.ROM and AmstradDiag.rom members never reach the folder.
  EXPECT_EQ(test::folder_names(home.rom_dir()),
            (std::vector<std::string>{"AMSDOS.ROM", "AmstradDiagUpper.rom", "OS6128-AZERTY.rom"}));
  // The machine's own check now finds the whole set, diagnostic ROM included.
  EXPECT_EQ(check_rom_files(RomConfig{}), ROM_SET_WITH_DIAGNOSTIC);
}

TEST_F(InstallRoms, SystemArchiveFailuresEndTheRun) {
  struct Case {
    const char* path;
    std::string error;  // after "{url}" has been put in; a prefix when it ends in ": "
  };
  // The first seven cases fail while downloading; the last fails while extracting, where the URL
  // does not appear.
  const std::vector<Case> cases = {
      {"status/404", "Download failed ({url}): http status: 404"},
      {"status/500", "Download failed ({url}): http status: 500"},
      {"html", "Invalid zip archive: "},
      {"short/azerty.zip", "Failed to read response ({url}): "},
      {"stall", "Failed to read response ({url}): Operation too slow"},
      {"loop", "Download failed ({url}): Maximum (10) redirects followed"},
      {"to-http/azerty.zip", "Download failed ({url}): "},
      {"files/no-diag.zip", "Entry \"CPC6128.ROM\" not found in the archive: specified file not found in archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    settings.main_archive.url = server.url(c.path);
    std::string error = c.error;
    if (const size_t at = error.find("{url}"); at != std::string::npos) error.replace(at, 5, settings.main_archive.url);
    const auto messages = run();
    // "Extracting and installing..." comes only once the body is in hand.
    const bool extracted = error.starts_with("Invalid") || error.starts_with("Entry");
    ASSERT_EQ(messages.size(), extracted ? 3u : 2u);
    EXPECT_EQ(messages[0], progress("Downloading " + settings.main_archive.url + "..."));
    const auto* failure = std::get_if<InstallerMessage::Failed>(&messages.back().value);
    ASSERT_NE(failure, nullptr);
    // These cases hold only the start of the text, so the failure must begin with it; every other
    // case must match exactly.
    if (error.ends_with(": ") || error.ends_with("slow")) {
      EXPECT_TRUE(failure->error.starts_with(error)) << failure->error;
    } else {
      EXPECT_EQ(failure->error, error);
    }
    // Nothing was written, and the diagnostic archive was not tried.
    EXPECT_TRUE(test::folder_names(home.rom_dir()).empty());
  }
}

TEST_F(InstallRoms, ArchiveWithAShortRomLeavesTheInstalledSetAlone) {
  // A good system ROM is installed; each archive holds a CPC6128.ROM the
  // loader cannot start from. The run fails naming the member and its size,
  // before anything is written: the old ROM keeps its CRC-32 and the
  // archive's good AMSDOS is not installed either.
  const std::vector<uint8_t> installed_os = test::made_up_rom(32768, 40);
  const std::string html = "<html>Not found</html>";
  struct Case {
    const char* label;
    std::vector<uint8_t> member;
  };
  const std::vector<Case> cases = {
      {"16 KB, the OS half only", test::made_up_rom(16384, 41)},
      {"empty", {}},
      {"an HTML page", std::vector<uint8_t>(html.begin(), html.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Resetting the folder each case leaves the one good system ROM as the only file present.
    std::filesystem::remove_all(home.rom_dir());
    test::put_file(home.rom_dir() / "OS6128-AZERTY.rom", installed_os);
    test::put_file(server.files_dir() / "bad.zip",
                   test::build_zip({{"CPC6128.ROM", c.member, ZipMethod::Deflate}, {"CPCADOS.ROM", amsdos}}));
    settings.main_archive.url = server.url("files/bad.zip");
    const std::vector<InstallerMessage> expected = {
        progress("Downloading " + settings.main_archive.url + "..."),
        progress("Extracting and installing..."),
        failed("Entry \"CPC6128.ROM\" is " + std::to_string(c.member.size()) +
               " bytes, too short for a ROM image (at least 32768 bytes needed)"),
    };
    EXPECT_EQ(run(), expected);
    // The old system ROM is compared by CRC-32: the failed run must not touch it.
    EXPECT_EQ(crc32_of(test::file_bytes(home.rom_dir() / "OS6128-AZERTY.rom")), crc32_of(installed_os));
    EXPECT_EQ(test::folder_names(home.rom_dir()), std::vector<std::string>{"OS6128-AZERTY.rom"});
  }
}

TEST_F(InstallRoms, TrickleFailsAtTheTimeLimitWithNothingWritten) {
  // 2 bytes a second passes curl's low-speed rule; only the run's own time
  // limit ends it.
  settings.https.low_speed_time_seconds = 60;
  // The failure text repeats this limit, as "took longer than 2 seconds".
  settings.time_limit = std::chrono::seconds(2);
  settings.main_archive.url = server.url("trickle/azerty.zip");
  const std::vector<InstallerMessage> expected = {
      progress("Downloading " + settings.main_archive.url + "..."),
      failed("Download timed out (" + settings.main_archive.url + "): the installation took longer than 2 seconds"),
  };
  EXPECT_EQ(run(), expected);
  // Not even the data folder exists, since nothing was ever extracted.
  EXPECT_FALSE(std::filesystem::exists(home.home() / ".corvina"));
}

TEST_F(InstallRoms, TimeLimitCoversTheDiagnosticArchiveToo) {
  // The limit is for the whole run: the diagnostic archive gets what the
  // system archive left, and is skipped like any of its failures.
  settings.https.low_speed_time_seconds = 60;
  // The system archive arrives quickly; the trickling diagnostic archive then uses the rest of the
  // 6 s until the limit ends it.
  settings.time_limit = std::chrono::seconds(6);
  settings.diagnostic_archive.url = server.url("trickle/AmstradDiag.zip");
  auto roms = fresh_roms();
  roms.pop_back();
  const std::string skipped = "Diagnostic ROM install failed (optional, skipped): Download timed out (" +
                              settings.diagnostic_archive.url + "): the installation took longer than 6 seconds";
  const auto messages = run();
  // Downloading and Extracting for the system archive, Downloading for the diagnostic one, the
  // skipped line, then Done.
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[2], progress("Downloading " + settings.diagnostic_archive.url + "..."));
  EXPECT_EQ(messages[3], progress(skipped));
  EXPECT_EQ(messages[4], done(roms, skipped));
  // The system set is whole even though the diagnostic ROM is missing.
  EXPECT_EQ(check_rom_files(RomConfig{}), ROM_SET_COMPLETE);
}

TEST_F(InstallRoms, NotFoundWritesNothing) {
  settings.main_archive.url = server.url("404");
  // Built by hand rather than through server.url, so the address the installer prints is checked
  // against a literal form.
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/404";
  const std::vector<InstallerMessage> expected = {
      progress("Downloading " + url + "..."),
      failed("Download failed (" + url + "): http status: 404"),
  };
  EXPECT_EQ(run(), expected);
  EXPECT_FALSE(std::filesystem::exists(home.home() / ".corvina"));
}

TEST_F(InstallRoms, UntrustedAuthorityIsADownloadFailure) {
  // The test authority is missing from that store, so the TLS handshake fails before any body
  // arrives.
  settings.https.ca_file.clear();  // the system's store only
  const auto messages = run();
  ASSERT_EQ(messages.size(), 2u);
  const auto* failure = std::get_if<InstallerMessage::Failed>(&messages[1].value);
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->error.starts_with("Download failed (" + settings.main_archive.url + "): "))
      << failure->error;
  EXPECT_NE(failure->error.find("certificate"), std::string::npos) << failure->error;
  EXPECT_TRUE(test::folder_names(home.rom_dir()).empty());
}

TEST_F(InstallRoms, DiagnosticFailureIsSkipped) {
  struct Case {
    const char* path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"status/404", "Download failed ({url}): http status: 404"},
      {"files/no-diag.zip",
       "Entry \"AmstradDiagUpper.rom\" not found in the archive: specified file not found in archive"},
      {"files/short-diag.zip",
       "Entry \"AmstradDiagUpper.rom\" is 8192 bytes, too short for a ROM image (at least 16384 bytes needed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    settings.diagnostic_archive.url = server.url(c.path);
    std::string reason = c.reason;
    if (const size_t at = reason.find("{url}"); at != std::string::npos) {
      reason.replace(at, 5, settings.diagnostic_archive.url);
    }
    auto roms = fresh_roms();
    roms.pop_back();
    // Without this, the files from the previous case would make the records report a previous
    // file, and fresh_roms would no longer match.
    std::filesystem::remove_all(home.rom_dir());
    const auto messages = run();
    ASSERT_GE(messages.size(), 4u);
    const std::string skipped = "Diagnostic ROM install failed (optional, skipped): " + reason;
    // The skipped line is the last progress line, just before Done.
    EXPECT_EQ(messages[messages.size() - 2], progress(skipped));
    // Done carries the line again, for the view that replaces the progress.
    EXPECT_EQ(messages.back(), done(roms, skipped));
    EXPECT_EQ(check_rom_files(RomConfig{}), ROM_SET_COMPLETE);
  }
}

TEST_F(InstallRoms, InstallingTwiceNotesTheSameFiles) {
  // The first run fills the folder, so every record of the second run finds a file already there.
  ASSERT_EQ(run().back(), done(fresh_roms()));
  const auto second = run();
  const auto* result = std::get_if<InstallerMessage::Done>(&second.back().value);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->roms.size(), 3u);
  for (const InstalledRom& rom : result->roms) {
    SCOPED_TRACE(rom.file_name);
    EXPECT_TRUE(rom.had_previous);
    // The same archives are served again, so the old CRC equals the new one.
    EXPECT_EQ(rom.previous_crc32, rom.crc32);
  }
  // No temporary file is left beside the ROMs.
  EXPECT_EQ(test::folder_names(home.rom_dir()).size(), 3u);
}

TEST_F(InstallRoms, RomTableElsewhereStillInstallsIntoTheDataFolder) {
  const auto elsewhere = home.home() / "my-roms";
  // The config file's folder is made first, because the stream cannot create it.
  std::filesystem::create_directories(home.config_file().parent_path());
  std::ofstream(home.config_file()) << "[drives]\ndrive_b = false\n[debugger]\nkeyboard = false\n"
                                    << "[rom]\nsystem = \"~/my-roms/os.rom\"\namsdos = \"~/my-roms/dos.rom\"\n"
                                    << "diagnostic_upper = \"~/my-roms/diag.rom\"\n";
  // The [rom] paths point at ~/my-roms, yet the records and files still go to the data folder, and
  // my-roms is never created.
  ASSERT_EQ(run().back(), done(fresh_roms()));
  EXPECT_EQ(test::folder_names(home.rom_dir()).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

TEST_F(InstallRoms, WithoutListenerTheWorkGoesOn) {
  // The user interface dropped its receiver (a new installation replaced it):
  // sends fail quietly and the files are still installed.
  auto channel = new_installer_channel();
  { InstallerReceiver gone = std::move(channel.receiver); }
  // Every send finds no receiver, and the run still writes its files.
  install_roms(std::move(channel.sender), settings);
  EXPECT_EQ(test::file_bytes(home.rom_dir() / "AMSDOS.ROM"), amsdos);
}

TEST(ProgressSink, SendsLinesAndReleasesWhenConsumed) {
  auto channel = new_installer_channel();
  // The sink holds its own copy of the sender.
  ProgressSink sink{channel.sender};
  // Releasing the original leaves the sink as the only sender, so the channel's life now follows
  // the sink.
  channel.sender.release();
  // send_progress leaves the sink in place for later lines.
  send_progress(sink, "one");
  // send_progress_once consumes the sink, and that closes the channel; otherwise the drain below
  // would never return.
  send_progress_once(std::move(sink), "two");
  EXPECT_EQ(test::drain_until_closed(channel.receiver),
            (std::vector<InstallerMessage>{progress("one"), progress("two")}));
}

}  // namespace
}  // namespace corvina
