// Taking ROM files out of zip archives: the members found by exact name, each
// compression method, the stored CRC-32 enforced, the CRC notes about files
// already there, and old ROM files kept whole when writing fails.
#include "installer/rom_extract.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <chrono>
#include <optional>
#include <thread>

#include "installer/crc32.h"
#include "support/file_permissions.h"
#include "support/temp_dir.h"
#include "test_files.h"
#include "zip_builder.h"

namespace corvina {
namespace {

using test::build_zip;
using test::file_bytes;
using test::folder_names;
using test::made_up_rom;
using test::put_file;
using test::ZipMember;
using test::ZipMethod;

// The program's own entries, with the sizes the ROM loader needs.
const std::vector<RomArchiveEntry> SYSTEM_ENTRIES = main_rom_archive().entries;

bool has_surrounding_space(const std::string& text) {
  return !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                           std::isspace(static_cast<unsigned char>(text.back())));
}

struct Fixture {
  test::TempDir temp;
  std::filesystem::path rom_dir = temp.path() / "home" / ".corvina" / "ROM";
  std::vector<uint8_t> os = made_up_rom(32768, 1);
  std::vector<uint8_t> amsdos = made_up_rom(16384, 2);
};

TEST(RomExtract, InstallsEachCompressionMethod) {
  for (ZipMethod method : {ZipMethod::Stored, ZipMethod::Deflate, ZipMethod::Zstd}) {
    SCOPED_TRACE(static_cast<int>(method));
    Fixture f;
    const auto zip = build_zip({{"README.TXT", {'h', 'i'}, method},
                                {"CPCADOS.ROM", f.amsdos, method},
                                {"CPC6128.ROM", f.os, method}});
    auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(file_bytes(f.rom_dir / "OS6128-AZERTY.rom"), f.os);
    EXPECT_EQ(file_bytes(f.rom_dir / "AMSDOS.ROM"), f.amsdos);
    EXPECT_EQ(folder_names(f.rom_dir), (std::vector<std::string>{"AMSDOS.ROM", "OS6128-AZERTY.rom"}));
    // Records in entry order, not archive order.
    const std::vector<InstalledRom> expected = {
        {"OS6128-AZERTY.rom", false, 0, 32768, crc32_of(f.os)},
        {"AMSDOS.ROM", false, 0, 16384, crc32_of(f.amsdos)},
    };
    EXPECT_EQ(result.value(), expected);
  }
}

TEST(RomExtract, Crc32IsTheZipOne) {
  // The check value of the IEEE 802.3 CRC-32.
  const std::string text = "123456789";
  EXPECT_EQ(crc32_of({reinterpret_cast<const uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
  EXPECT_EQ(crc32_of({}), 0u);
}

TEST(RomExtract, MemberNamesMatchExactly) {
  // Other case, a leading slash or folder, a trailing space: none is the
  // member, and nothing is written.
  for (const char* stored : {"cpc6128.rom", "/CPC6128.ROM", "ROM/CPC6128.ROM", "CPC6128.ROM ", "./CPC6128.ROM"}) {
    SCOPED_TRACE(stored);
    Fixture f;
    const auto zip = build_zip({{stored, f.os}, {"CPCADOS.ROM", f.amsdos}});
    auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message,
              "Entry \"CPC6128.ROM\" not found in the archive: specified file not found in archive");
    EXPECT_TRUE(folder_names(f.rom_dir).empty());
  }
}

TEST(RomExtract, CorruptSecondMemberWritesNothing) {
  // Every member is read before the first file is written: the ROM already
  // installed stays, and the archive's good first member is not installed.
  struct Case {
    const char* label;
    ZipMember bad;
    std::string expected;
  };
  const auto amsdos = made_up_rom(16384, 2);
  const std::vector<Case> cases = {
      {"stored, wrong CRC", {"CPCADOS.ROM", amsdos, ZipMethod::Stored, true},
       "Failed to read \"CPCADOS.ROM\": Invalid checksum"},
      {"deflate, wrong CRC", {"CPCADOS.ROM", amsdos, ZipMethod::Deflate, true},
       "Failed to read \"CPCADOS.ROM\": Invalid checksum"},
      {"zstd, wrong CRC", {"CPCADOS.ROM", amsdos, ZipMethod::Zstd, true},
       "Failed to read \"CPCADOS.ROM\": Invalid checksum"},
      {"stored, damaged bytes", {"CPCADOS.ROM", amsdos, ZipMethod::Stored, false, true},
       "Failed to read \"CPCADOS.ROM\": Invalid checksum"},
      {"deflate, damaged stream", {"CPCADOS.ROM", amsdos, ZipMethod::Deflate, false, true}, ""},
      {"zstd, damaged stream", {"CPCADOS.ROM", amsdos, ZipMethod::Zstd, false, true}, ""},
      // The reader's own text ends in a line feed, which is cut.
      {"deflate, size that lies", {"CPCADOS.ROM", amsdos, ZipMethod::Deflate, false, false, 20000},
       "Failed to read \"CPCADOS.ROM\": ZIP uncompressed data is wrong size (read 16384, expected 20000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    const auto old_os = made_up_rom(32768, 5);
    put_file(f.rom_dir / "OS6128-AZERTY.rom", old_os);
    const auto zip = build_zip({{"CPC6128.ROM", f.os, ZipMethod::Deflate}, c.bad});
    auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
    ASSERT_FALSE(result.ok());
    if (c.expected.empty()) {
      EXPECT_TRUE(result.error().message.starts_with("Failed to read \"CPCADOS.ROM\": ")) << result.error().message;
    } else {
      EXPECT_EQ(result.error().message, c.expected);
    }
    EXPECT_FALSE(has_surrounding_space(result.error().message)) << "[" << result.error().message << "]";
    EXPECT_EQ(file_bytes(f.rom_dir / "OS6128-AZERTY.rom"), old_os);
    EXPECT_EQ(folder_names(f.rom_dir), std::vector<std::string>{"OS6128-AZERTY.rom"});
  }
}

TEST(RomExtract, MembersTooShortForTheLoaderFailTheArchive) {
  // What the ROM loader needs: the OS with BASIC in one image of 32 KB or
  // more, AMSDOS and the diagnostic ROM 16 KB. A shorter member fails the
  // whole archive, named with its size, and nothing is written.
  const std::string html = "<html>Not found</html>";
  const std::vector<RomArchiveEntry> diag_entries = diagnostic_rom_archive().entries;
  struct Case {
    const char* label;
    std::vector<RomArchiveEntry> entries;
    std::vector<ZipMember> members;
    std::string expected;
  };
  const auto os = made_up_rom(32768, 1);
  const auto amsdos = made_up_rom(16384, 2);
  const std::vector<Case> cases = {
      {"OS half only", SYSTEM_ENTRIES, {{"CPC6128.ROM", made_up_rom(16384, 3)}, {"CPCADOS.ROM", amsdos}},
       "Entry \"CPC6128.ROM\" is 16384 bytes, too short for a ROM image (at least 32768 bytes needed)"},
      {"OS one byte short", SYSTEM_ENTRIES, {{"CPC6128.ROM", made_up_rom(32767, 3)}, {"CPCADOS.ROM", amsdos}},
       "Entry \"CPC6128.ROM\" is 32767 bytes, too short for a ROM image (at least 32768 bytes needed)"},
      {"empty OS", SYSTEM_ENTRIES, {{"CPC6128.ROM", {}, ZipMethod::Deflate}, {"CPCADOS.ROM", amsdos}},
       "Entry \"CPC6128.ROM\" is 0 bytes, too short for a ROM image (at least 32768 bytes needed)"},
      {"HTML page as OS", SYSTEM_ENTRIES,
       {{"CPC6128.ROM", std::vector<uint8_t>(html.begin(), html.end())}, {"CPCADOS.ROM", amsdos}},
       "Entry \"CPC6128.ROM\" is 22 bytes, too short for a ROM image (at least 32768 bytes needed)"},
      {"short AMSDOS after a good OS", SYSTEM_ENTRIES,
       {{"CPC6128.ROM", os}, {"CPCADOS.ROM", made_up_rom(8192, 4), ZipMethod::Zstd}},
       "Entry \"CPCADOS.ROM\" is 8192 bytes, too short for a ROM image (at least 16384 bytes needed)"},
      {"short diagnostic ROM", diag_entries, {{"AmstradDiagUpper.rom", made_up_rom(100, 5)}},
       "Entry \"AmstradDiagUpper.rom\" is 100 bytes, too short for a ROM image (at least 16384 bytes needed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    auto result = extract_rom_files(build_zip(c.members), c.entries, f.rom_dir);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, c.expected);
    EXPECT_FALSE(std::filesystem::exists(f.rom_dir));
  }
  // The sizes the loader takes are installed: exactly 32 KB and 16 KB, and
  // a 48 KB image (OS, BASIC and one more ROM).
  Fixture f;
  const auto big_os = made_up_rom(49152, 6);
  auto result = extract_rom_files(build_zip({{"CPC6128.ROM", big_os}, {"CPCADOS.ROM", amsdos}}), SYSTEM_ENTRIES,
                                  f.rom_dir);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(file_bytes(f.rom_dir / "OS6128-AZERTY.rom"), big_os);
}

TEST(RomExtract, WrittenRomsAreReadableAndWritableByTheirOwner) {
  // Whatever mode the replaced file had (write-only, read-only, none), the
  // new ROM can be read by the emulator and replaced by the next install;
  // the old file's other bits are kept.
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    std::optional<fs::perms> old_mode;  // none: no file there
    fs::perms expected;
  };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  const std::vector<Case> cases = {
      {"write-only", fs::perms::owner_write, rw},
      {"read-only for all", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
       rw | fs::perms::group_read | fs::perms::others_read},
      {"no access", fs::perms::none, rw},
      {"group-writable", rw | fs::perms::group_write, rw | fs::perms::group_write},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    const fs::path dest = f.rom_dir / "OS6128-AZERTY.rom";
    put_file(dest, made_up_rom(32768, 7));
    fs::permissions(dest, *c.old_mode);
    auto result = extract_rom_files(build_zip({{"CPC6128.ROM", f.os}, {"CPCADOS.ROM", f.amsdos}}), SYSTEM_ENTRIES,
                                    f.rom_dir);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(fs::status(dest).permissions(), c.expected);
    EXPECT_EQ(file_bytes(dest), f.os);
  }
  // A new file is readable and writable by its owner too, even under a
  // umask that would take that away. The folder is made first: under that
  // umask a new folder would have no write permission, which only root could
  // write into.
  Fixture f;
  std::filesystem::create_directories(f.rom_dir);
  const mode_t old_umask = ::umask(0277);
  auto result = extract_rom_files(build_zip({{"CPC6128.ROM", f.os}, {"CPCADOS.ROM", f.amsdos}}), SYSTEM_ENTRIES,
                                  f.rom_dir);
  ::umask(old_umask);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(fs::status(f.rom_dir / "AMSDOS.ROM").permissions() & rw, rw);
}

TEST(RomExtract, BytesThatAreNoZipArchive) {
  const std::string html = "<!DOCTYPE html><html><body>Not here</body></html>";
  Fixture f;
  const auto zip = build_zip({{"CPC6128.ROM", f.os}, {"CPCADOS.ROM", f.amsdos}});
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs = {
      {"html page", std::vector<uint8_t>(html.begin(), html.end())},
      {"empty body", {}},
      {"first 20 bytes of a zip", std::vector<uint8_t>(zip.begin(), zip.begin() + 20)},
  };
  for (const auto& [label, bytes] : inputs) {
    SCOPED_TRACE(label);
    auto result = extract_rom_files(bytes, SYSTEM_ENTRIES, f.rom_dir);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.starts_with("Invalid zip archive: ")) << result.error().message;
    EXPECT_FALSE(has_surrounding_space(result.error().message)) << "[" << result.error().message << "]";
    EXPECT_TRUE(folder_names(f.rom_dir).empty());
  }
}

TEST(RomExtract, TruncatedArchiveNeverWritesAPartialRom) {
  Fixture f;
  const auto zip = build_zip({{"CPC6128.ROM", f.os, ZipMethod::Deflate}, {"CPCADOS.ROM", f.amsdos}});
  for (size_t cut : {zip.size() / 4, zip.size() / 2, zip.size() - 30}) {
    SCOPED_TRACE(cut);
    test::TempDir dir;
    const std::vector<uint8_t> truncated(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(cut));
    auto result = extract_rom_files(truncated, SYSTEM_ENTRIES, dir.path());
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(has_surrounding_space(result.error().message)) << "[" << result.error().message << "]";
    // Whatever got written is a whole member, never a piece of one.
    for (const std::string& name : folder_names(dir.path())) {
      const auto bytes = file_bytes(dir.path() / name);
      EXPECT_TRUE(bytes == f.os || bytes == f.amsdos) << name;
    }
  }
}

TEST(RomExtract, OversizedMembersAreRefusedWithoutBeingHeld) {
  Fixture f;
  const std::vector<uint8_t> zeros(4 * 1024 * 1024, 0);  // deflates to a few kilobytes
  struct Case {
    const char* label;
    ZipMember member;
  };
  const std::vector<Case> cases = {
      {"honest size", {"CPCADOS.ROM", zeros, ZipMethod::Deflate}},
      {"size that lies", {"CPCADOS.ROM", zeros, ZipMethod::Deflate, false, false, 16384}},
      {"zstd, size that lies", {"CPCADOS.ROM", zeros, ZipMethod::Zstd, false, false, 16384}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto zip = build_zip({{"CPC6128.ROM", f.os}, c.member});
    auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "Failed to read \"CPCADOS.ROM\": member larger than 1048576 bytes");
  }
  // A member of exactly the limit is still a member.
  const auto limit = made_up_rom(MAX_ROM_MEMBER_BYTES, 9);
  const auto zip = build_zip({{"CPC6128.ROM", limit, ZipMethod::Deflate}, {"CPCADOS.ROM", f.amsdos}});
  auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value()[0].size, MAX_ROM_MEMBER_BYTES);
}

TEST(RomExtract, NotesTheFileAlreadyThere) {
  Fixture f;
  const auto old_amsdos = made_up_rom(16384, 77);
  put_file(f.rom_dir / "OS6128-AZERTY.rom", f.os);       // same contents
  put_file(f.rom_dir / "AMSDOS.ROM", old_amsdos);        // different contents
  const auto zip = build_zip({{"CPC6128.ROM", f.os}, {"CPCADOS.ROM", f.amsdos, ZipMethod::Deflate}});
  auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto& roms = result.value();
  EXPECT_TRUE(roms[0].had_previous);
  EXPECT_EQ(roms[0].previous_crc32, roms[0].crc32);
  EXPECT_TRUE(roms[1].had_previous);
  EXPECT_EQ(roms[1].previous_crc32, crc32_of(old_amsdos));
  EXPECT_NE(roms[1].previous_crc32, roms[1].crc32);
  EXPECT_EQ(file_bytes(f.rom_dir / "AMSDOS.ROM"), f.amsdos);
}

TEST(RomExtract, UnreadableOldFileCountsAsAbsent) {
  Fixture f;
  put_file(f.rom_dir / "AMSDOS.ROM", made_up_rom(100, 3));
  std::filesystem::permissions(f.rom_dir / "AMSDOS.ROM", std::filesystem::perms::owner_write);
  const auto zip = build_zip({{"CPC6128.ROM", f.os}, {"CPCADOS.ROM", f.amsdos}});
  // Root would read the file all the same.
  const test::FilePermissionsEnforced enforced;
  ASSERT_TRUE(enforced.ok());
  ASSERT_FALSE(std::ifstream(f.rom_dir / "AMSDOS.ROM").is_open()) << "the file is still readable";
  auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_FALSE(result.value()[1].had_previous);
}

TEST(RomExtract, FileSystemFailuresNameThePath) {
  {
    Fixture f;
    put_file(f.temp.path() / "home" / ".corvina", {'x'});  // a file where the data folder should be
    const auto zip = build_zip({{"CPC6128.ROM", f.os}, {"CPCADOS.ROM", f.amsdos}});
    auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "Can't create " + f.rom_dir.string() + ": Not a directory");
  }
  {
    Fixture f;
    std::filesystem::create_directories(f.rom_dir / "AMSDOS.ROM");  // a folder in the way
    const auto zip = build_zip({{"CPC6128.ROM", f.os}, {"CPCADOS.ROM", f.amsdos}});
    auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "Can't write " + (f.rom_dir / "AMSDOS.ROM").string() + ": Is a directory");
    EXPECT_EQ(file_bytes(f.rom_dir / "OS6128-AZERTY.rom"), f.os);
  }
}

// Runs `body` in a child process and returns its exit status.
template <class Body>
int in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(RomExtract, FailedWriteLeavesTheOldRomWhole) {
  // The disk fills up halfway through the new file (a file-size limit stands
  // in for it): the old ROM must survive whole, with no temporary file left.
  Fixture f;
  const auto old_os = made_up_rom(32768, 50);
  put_file(f.rom_dir / "OS6128-AZERTY.rom", old_os);
  const auto big_os = made_up_rom(256 * 1024, 51);
  const auto zip = build_zip({{"CPC6128.ROM", big_os}, {"CPCADOS.ROM", f.amsdos}});
  const std::string expected =
      "Can't write " + (f.rom_dir / "OS6128-AZERTY.rom").string() + ": File too large";
  const int status = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100 * 1024, 100 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    auto result = extract_rom_files(zip, SYSTEM_ENTRIES, f.rom_dir);
    if (result.ok()) return 3;
    return result.error().message == expected ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_bytes(f.rom_dir / "OS6128-AZERTY.rom"), old_os);
  EXPECT_EQ(folder_names(f.rom_dir), std::vector<std::string>{"OS6128-AZERTY.rom"});
}

TEST(RomExtract, KilledMidWriteLeavesAWholeRom) {
  // An installer killed while it writes: the ROM file is the old one or a new
  // one, whole, never a mix or a stump. The child installs two archives in
  // turn without end; it is killed as soon as a temporary file shows.
  Fixture f;
  const auto old_os = made_up_rom(32768, 60);
  const auto first = made_up_rom(MAX_ROM_MEMBER_BYTES, 61);
  const auto second = made_up_rom(MAX_ROM_MEMBER_BYTES, 62);
  const std::vector<RomArchiveEntry> entries = {{"CPC6128.ROM", "OS6128-AZERTY.rom"}};
  const auto zip_first = build_zip({{"CPC6128.ROM", first, ZipMethod::Deflate}});
  const auto zip_second = build_zip({{"CPC6128.ROM", second, ZipMethod::Stored}});
  const auto dest = f.rom_dir / "OS6128-AZERTY.rom";
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    put_file(dest, old_os);
    for (const auto& name : folder_names(f.rom_dir)) {
      if (name.ends_with(".tmp")) std::filesystem::remove(f.rom_dir / name);
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) (void)extract_rom_files(i % 2 == 0 ? zip_first : zip_second, entries, f.rom_dir);
    }
    bool saw_temp = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!saw_temp && std::chrono::steady_clock::now() < give_up) {
      for (const auto& name : folder_names(f.rom_dir)) saw_temp |= name.ends_with(".tmp");
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(saw_temp);
    const auto bytes = file_bytes(dest);
    EXPECT_TRUE(bytes == old_os || bytes == first || bytes == second) << "size " << bytes.size();
  }
}

}  // namespace
}  // namespace corvina
