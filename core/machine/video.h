// The picture: the machine's video state turned into an 800 x 600 RGB frame.
//
// Every emulated scan line becomes two picture rows and every CRTC character
// 16 picture pixels, so the standard 640 x 200 screen fills columns 80-719
// and rows 100-499 with border around it. Each line is drawn with the
// gate-array state it started with (line_attributes) and, where the beam
// captured them, with the screen bytes it really fetched (line_bytes), so
// raster-timed palette, mode and screen changes show where they happened;
// bytes that were not captured are read from video RAM at render time.
//
// Speed: the border is drawn only beside the paper, and a line's colours come
// from 2 x 16 half-byte patterns, so a new ink on every line (raster bars)
// rebuilds 384 bytes of colour per line.
//
// The vertical placement follows VSYNC: the picture starts 22 scan lines
// after the VSYNC start line, as a monitor's vertical flyback would place it.
// The horizontal placement follows R2 (HSYNC position) against R0.
//
// Modelled: modes 0, 1 and 2 with the gate array's pixel bit orders, and
// mode 3 as the real gate array shows it (mode 0's pixel width, pens 0-3 from
// bits 7/3 and 6/2). Not modelled: the mode change taking effect at the next
// HSYNC rather than at the line start, HSYNC/VSYNC widths bending the picture,
// and the CRTC's display-enable skew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/chips/palette.h"
#include "core/machine/machine.h"

namespace corvina {

inline constexpr int FRAME_WIDTH = 800;
inline constexpr int FRAME_HEIGHT = 600;
inline constexpr size_t FRAME_BYTES_PER_PIXEL = 3;  // R, G, B
inline constexpr size_t FRAME_ROW_BYTES = FRAME_WIDTH * FRAME_BYTES_PER_PIXEL;
inline constexpr size_t FRAME_BYTES = FRAME_ROW_BYTES * FRAME_HEIGHT;  // 1,440,000

// Rows of 2,400 bytes top to bottom, 3 bytes per pixel in the order R, G, B.
// Owned by the front end and overwritten completely by every render_screen.
struct FrameBuffer {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(FRAME_BYTES);
};

inline Rgb frame_pixel(const FrameBuffer& frame, int x, int y) {
  const size_t offset = static_cast<size_t>(y) * FRAME_ROW_BYTES +
                        static_cast<size_t>(x) * FRAME_BYTES_PER_PIXEL;
  return Rgb{frame.pixels[offset], frame.pixels[offset + 1], frame.pixels[offset + 2]};
}

// Fills the whole frame from the machine's CRTC registers, line tables and
// video RAM (the first 64 KB of RAM, whatever the paging). Allocates nothing.
void render_screen(const Machine& machine, FrameBuffer& frame);

}  // namespace corvina
