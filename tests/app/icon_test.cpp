// The stored window icon is a 256 x 256 RGBA picture.
#include <gtest/gtest.h>

#include "corvina/app/icon.h"
#include "corvina/panels/keyboard_picture.h"

namespace corvina {
namespace {

TEST(WindowIcon, IsA256By256RgbaPictureWithTransparentCorners) {
  const Result<RgbaImage> icon = decode_png_rgba(embedded_icon_png());
  ASSERT_TRUE(icon.ok()) << icon.error().message;
  EXPECT_EQ(icon.value().width, 256u);
  EXPECT_EQ(icon.value().height, 256u);
  ASSERT_EQ(icon.value().pixels.size(), 256u * 256u * 4u);
  EXPECT_EQ(icon.value().pixels[3], 0);                            // top-left corner: rounded off
  EXPECT_EQ(icon.value().pixels[(128 * 256 + 128) * 4 + 3], 255);  // the middle: opaque
}

}  // namespace
}  // namespace corvina
