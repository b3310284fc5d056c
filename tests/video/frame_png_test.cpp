/*
 * Checks that write_frame_png turns a frame into a real PNG. One test writes a frame and reads it
 * back twice: once by checking the raw header bytes and once by decoding the pixels with libpng.
 * Another test writes over a larger file and checks that the old contents are gone. A third test
 * sends the write to places it cannot go and checks that the error message names the path and
 * gives a reason.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/machine/video.h"
#include "core/media/frame_png.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;

// The prefix keeps these files apart from others in the shared gtest temp folder; each test
// removes its own file when done.
fs::path temp_png(const std::string& name) {
  return fs::path(::testing::TempDir()) / ("corvina_png_test_" + name + ".png");
}

// A frame whose every byte depends on its position, so a swapped channel,
// row or column shows.
FrameBuffer gradient_frame() {
  FrameBuffer frame;
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    // Adding the row index shifts every row by one, so two rows with the same column bytes still
    // differ and a row swap shows.
    frame.pixels[i] = static_cast<uint8_t>(i * 7 + i / FRAME_ROW_BYTES);
  }
  return frame;
}

std::vector<uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG stores its numbers big-endian; for example, the bytes 00 00 03 20 give 800.
uint32_t big_endian_u32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         uint32_t{bytes[at + 3]};
}

TEST(FramePng, WrittenFileReadsBackAsTheSameFrame) {
  const FrameBuffer frame = gradient_frame();
  const fs::path path = temp_png("round_trip");
  const Result<void> written = write_frame_png(frame, path);
  ASSERT_TRUE(written.ok()) << written.error().message;

  // The file's own header: PNG signature, then IHDR with 800 x 600, 8 bits
  // per channel, colour type 2 (RGB), no interlace.
  const std::vector<uint8_t> bytes = read_all(path);
  // 33 bytes is the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data and 4
  // CRC bytes, ending with interlace at offset 28.
  ASSERT_GE(bytes.size(), 33u);
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::memcmp(bytes.data(), signature, 8), 0);
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
  EXPECT_EQ(big_endian_u32(bytes, 16), 800u);
  EXPECT_EQ(big_endian_u32(bytes, 20), 600u);
  EXPECT_EQ(bytes[24], 8);
  EXPECT_EQ(bytes[25], 2);
  EXPECT_EQ(bytes[28], 0);

  // And its pixels, decoded by libpng.
  png_image image;
  // libpng's simplified API needs a zeroed png_image with its version set before begin_read.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.string().c_str()), 0) << image.message;
  // Asking for packed RGB with stride 0 gives rows laid out like frame.pixels, so the two vectors
  // can be compared directly.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr), 0) << image.message;
  EXPECT_EQ(image.width, 800u);
  EXPECT_EQ(image.height, 600u);
  EXPECT_TRUE(decoded == frame.pixels);
  fs::remove(path);
}

TEST(FramePng, ReplacesAnExistingFile) {
  const fs::path path = temp_png("replace");
  {
    std::ofstream out(path, std::ios::binary);
    // The filler is larger than the PNG that replaces it, so a smaller file afterwards shows the
    // old file was cut short rather than written over in place.
    out << std::string(3'000'000, 'x');
  }
  FrameBuffer black;
  ASSERT_TRUE(write_frame_png(black, path).ok());
  const std::vector<uint8_t> bytes = read_all(path);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes[1], 'P');
  EXPECT_LT(bytes.size(), 3'000'000u);
  fs::remove(path);
}

TEST(FramePng, UnwritablePlacesGiveAnErrorNamingThePath) {
  const fs::path missing_dir = fs::path(::testing::TempDir()) / "corvina_no_such_dir" / "frame.png";
  const fs::path directory = fs::path(::testing::TempDir());
  FrameBuffer short_frame;
  // The pixel buffer is shorter than a whole frame.
  short_frame.pixels.resize(100);
  struct Case {
    const char* name;
    fs::path path;
    const FrameBuffer* frame;
  };
  const FrameBuffer frame;
  const Case cases[] = {
      {"folder missing", missing_dir, &frame},
      {"path is a folder", directory, &frame},
      {"frame too small", temp_png("short"), &short_frame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<void> written = write_frame_png(*c.frame, c.path);
    ASSERT_FALSE(written.ok());
    const std::string expected_start = "Can't write the PNG file " + c.path.string() + ": ";
    // rfind(prefix, 0) == 0 is a starts-with test; the size check after it makes sure some reason
    // follows the prefix.
    EXPECT_EQ(written.error().message.rfind(expected_start, 0), 0u) << written.error().message;
    EXPECT_GT(written.error().message.size(), expected_start.size());
  }
  // A failed write must not create the folder or leave a partial file behind.
  EXPECT_FALSE(fs::exists(missing_dir));
  EXPECT_FALSE(fs::exists(temp_png("short")));
}

}  // namespace
}  // namespace corvina
