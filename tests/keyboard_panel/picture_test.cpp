// The embedded keyboard picture: its size, keys where the hit rectangles are,
// the case showing between them, safe decoding of damaged PNG data, the
// texture hand-over, and that the committed picture is what the generator
// draws from the current table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "base/applog.h"
#include "base/file_read.h"
#include "corvina/panels/keyboard_picture.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "tools/keyboard_picture/palette.h"

namespace corvina {
namespace {

using keyboard_picture::Rgb;

Rgb pixel(const RgbaImage& image, float x, float y) {
  const size_t i = (static_cast<size_t>(std::floor(y)) * image.width + static_cast<size_t>(std::floor(x))) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

std::string text(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

bool same_position(const VirtualKeyRect& a, const VirtualKeyRect& b) { return a.line == b.line && a.bit == b.bit; }

class EmbeddedPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Result<RgbaImage> decoded = decode_keyboard_picture();
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    picture_ = new RgbaImage(std::move(decoded).value());
  }
  static void TearDownTestSuite() {
    delete picture_;
    picture_ = nullptr;
  }
  static RgbaImage* picture_;
};
RgbaImage* EmbeddedPicture::picture_ = nullptr;

TEST_F(EmbeddedPicture, HasThePanelsSizeAndIsOpaque) {
  ASSERT_EQ(picture_->width, 1801u);
  ASSERT_EQ(picture_->height, 873u);
  ASSERT_EQ(picture_->pixels.size(), 1801u * 873u * 4u);
  for (size_t i = 3; i < picture_->pixels.size(); i += 4) {
    ASSERT_EQ(picture_->pixels[i], 255) << "pixel " << i / 4;
  }
}

TEST_F(EmbeddedPicture, EveryKeyRectangleCentreShowsTheKeyColour) {
  for (size_t i = 0; i < VIRTUAL_KEY_RECTS.size(); ++i) {
    const VirtualKeyRect& r = VIRTUAL_KEY_RECTS[i];
    const Rgb centre = pixel(*picture_, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    EXPECT_EQ(text(centre), text(keyboard_picture::KEY_COLOUR)) << "key " << i;
  }
}

// Between every key and its nearest neighbour to the right and below, the
// case shows: the picture's keys lie within the hit rectangles. Return's
// two touching halves are one key and have no gap.
TEST_F(EmbeddedPicture, GapsBetweenKeysShowTheCaseColour) {
  int gaps_checked = 0;
  for (size_t i = 0; i < VIRTUAL_KEY_RECTS.size(); ++i) {
    const VirtualKeyRect& a = VIRTUAL_KEY_RECTS[i];
    const VirtualKeyRect* right = nullptr;
    const VirtualKeyRect* below = nullptr;
    for (const VirtualKeyRect& b : VIRTUAL_KEY_RECTS) {
      const bool rows_overlap = std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
      const bool columns_overlap = std::min(a.x1, b.x1) > std::max(a.x0, b.x0);
      if (rows_overlap && b.x0 >= a.x1 && (!right || b.x0 < right->x0)) {
        right = &b;
      }
      if (columns_overlap && b.y0 >= a.y1 && (!below || b.y0 < below->y0)) {
        below = &b;
      }
    }
    if (right && !(same_position(a, *right) && right->x0 == a.x1)) {
      const float y = (std::max(a.y0, right->y0) + std::min(a.y1, right->y1)) / 2;
      EXPECT_EQ(text(pixel(*picture_, (a.x1 + right->x0) / 2, y)), text(keyboard_picture::CASE_COLOUR))
          << "between key " << i << " and the key to its right";
      ++gaps_checked;
    }
    if (below && !(same_position(a, *below) && below->y0 == a.y1)) {
      const float x = (std::max(a.x0, below->x0) + std::min(a.x1, below->x1)) / 2;
      EXPECT_EQ(text(pixel(*picture_, x, (a.y1 + below->y0) / 2)), text(keyboard_picture::CASE_COLOUR))
          << "between key " << i << " and the key below it";
      ++gaps_checked;
    }
  }
  // Five rows of keys: every key but the last of a row has a right-hand
  // neighbour, every key above the bottom row one below.
  EXPECT_GT(gaps_checked, 120);
  // Outside the keyboard's rows the picture is case (or title strip).
  EXPECT_EQ(text(pixel(*picture_, 10, 800)), text(keyboard_picture::CASE_COLOUR));
  EXPECT_EQ(text(pixel(*picture_, 1790, 500)), text(keyboard_picture::CASE_COLOUR));
}

// Two rectangles that overlap would make a click ambiguous and the picture
// show one key over another.
TEST(VirtualKeyTable, RectanglesLieInThePictureAndDoNotOverlap) {
  for (size_t i = 0; i < VIRTUAL_KEY_RECTS.size(); ++i) {
    const VirtualKeyRect& a = VIRTUAL_KEY_RECTS[i];
    SCOPED_TRACE(i);
    EXPECT_LT(a.x0, a.x1);
    EXPECT_LT(a.y0, a.y1);
    EXPECT_GE(a.x0, 0);
    EXPECT_GE(a.y0, 0);
    EXPECT_LE(a.x1, KEYBOARD_PICTURE_WIDTH);
    EXPECT_LE(a.y1, KEYBOARD_PICTURE_HEIGHT);
    EXPECT_LE(a.line, 9u);
    EXPECT_LE(a.bit, 7u);
    for (size_t j = i + 1; j < VIRTUAL_KEY_RECTS.size(); ++j) {
      const VirtualKeyRect& b = VIRTUAL_KEY_RECTS[j];
      const bool overlap = std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
      EXPECT_FALSE(overlap) << "with " << j;
    }
  }
}

// Every key of the CPC's matrix can be played: the 80 positions less the
// seven joystick ones of line 9, each by exactly one key (Return's two
// halves and the two Shift keys share theirs).
TEST(VirtualKeyTable, CoversEveryKeyOfTheMatrixOnce) {
  std::map<std::pair<uint64_t, uint8_t>, int> rects_per_position;
  for (const VirtualKeyRect& r : VIRTUAL_KEY_RECTS) {
    ++rects_per_position[{r.line, r.bit}];
  }
  for (uint64_t line = 0; line < 10; ++line) {
    for (uint8_t bit = 0; bit < 8; ++bit) {
      SCOPED_TRACE(testing::Message() << "line " << line << " bit " << int{bit});
      const bool joystick = line == 9 && bit < 7;
      const bool two_rects = (line == 2 && bit == 2) || (line == 2 && bit == 5);
      const auto found = rects_per_position.find({line, bit});
      EXPECT_EQ(found == rects_per_position.end() ? 0 : found->second, joystick ? 0 : two_rects ? 2 : 1);
    }
  }
}

TEST(PngDecoding, DamagedDataGivesAnErrorNeverACrash) {
  const std::span<const uint8_t> png = embedded_keyboard_png();
  ASSERT_GT(png.size(), 1000u);
  for (size_t length : {size_t{0}, size_t{7}, size_t{8}, size_t{33}, size_t{100}, png.size() / 2, png.size() - 13}) {
    SCOPED_TRACE(length);
    // A copy of exactly `length` bytes, so the sanitizer sees any read past it.
    const std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(length));
    const Result<RgbaImage> decoded = decode_png_rgba(cut);
    ASSERT_FALSE(decoded.ok());
    EXPECT_FALSE(decoded.error().message.empty());
  }
  std::vector<uint8_t> corrupt(png.begin(), png.end());
  for (size_t i = 200; i < corrupt.size(); i += 97) {
    corrupt[i] ^= 0x5A;
  }
  EXPECT_FALSE(decode_png_rgba(corrupt).ok());
}

TEST(PngDecoding, RefusesAHeaderClaimingAHugePicture) {
  std::vector<uint8_t> png(embedded_keyboard_png().begin(), embedded_keyboard_png().end());
  // IHDR width at bytes 16-19 (big-endian); the header's CRC must then match,
  // so libpng reads the claimed size rather than stopping at a bad CRC.
  png[16] = 0x00;
  png[17] = 0x01;
  png[18] = 0x00;
  png[19] = 0x00;
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 12; i < 29; ++i) {
    crc ^= png[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  crc ^= 0xFFFFFFFFu;
  png[29] = static_cast<uint8_t>(crc >> 24);
  png[30] = static_cast<uint8_t>(crc >> 16);
  png[31] = static_cast<uint8_t>(crc >> 8);
  png[32] = static_cast<uint8_t>(crc);
  const Result<RgbaImage> decoded = decode_png_rgba(png);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().message, "unsupported picture size 65536 x 873");
}

TEST(KeyboardTexture, UploadsTheDecodedPictureOnce) {
  KeyboardPanelState state;
  int uploads = 0;
  const ImTextureID id = reinterpret_cast<ImTextureID>(uintptr_t{0x4B42});
  const KeyboardTextureUpload upload = [&](const RgbaImage& image) -> Result<ImTextureID> {
    ++uploads;
    EXPECT_EQ(image.width, 1801u);
    EXPECT_EQ(image.height, 873u);
    return id;
  };
  ensure_keyboard_texture(state, upload);
  ensure_keyboard_texture(state, upload);
  EXPECT_EQ(uploads, 1);
  ASSERT_TRUE(state.texture.has_value());
  EXPECT_EQ(*state.texture, id);
}

TEST(KeyboardTexture, AFailedUploadIsLoggedAndTriedAgain) {
  (void)take_log_messages();
  KeyboardPanelState state;
  int uploads = 0;
  const KeyboardTextureUpload failing = [&](const RgbaImage&) -> Result<ImTextureID> {
    ++uploads;
    return make_error("out of device memory");
  };
  ensure_keyboard_texture(state, failing);
  ensure_keyboard_texture(state, failing);
  EXPECT_EQ(uploads, 2);
  EXPECT_FALSE(state.texture.has_value());
  const std::vector<std::string> log = take_log_messages();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Can't load the embedded keyboard image: out of device memory");
}

#if defined(KEYBOARD_PICTURE_TOOL)
TEST(KeyboardPictureGenerator, TheCommittedPictureIsWhatTheGeneratorDraws) {
  if (!std::filesystem::exists(KEYBOARD_PICTURE_FONT)) {
    CORVINA_SKIP_UNLESS_CI("no font at " << KEYBOARD_PICTURE_FONT << " (Debian package fonts-dejavu-core)");
  }
  const test::TempDir dir;
  const std::filesystem::path out = dir.path() / "keyboard.png";
  const std::string command =
      std::string("'") + KEYBOARD_PICTURE_TOOL + "' '" + KEYBOARD_PICTURE_FONT + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Result<std::vector<uint8_t>> drawn = read_file_prefix(out, 16u << 20);
  ASSERT_TRUE(drawn.ok()) << drawn.error().message;
  const Result<RgbaImage> fresh = decode_png_rgba(drawn.value());
  const Result<RgbaImage> committed = decode_keyboard_picture();
  ASSERT_TRUE(fresh.ok() && committed.ok());
  EXPECT_TRUE(fresh.value().pixels == committed.value().pixels)
      << "regenerate corvina/panels/keyboard.png: cmake --build <build> --target keyboard_picture_png";
}
#endif

}  // namespace
}  // namespace corvina
