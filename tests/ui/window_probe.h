// Looking at and arranging the real program's windows under a private Xvfb
// with no window manager: a connection of the test's own that moves windows
// apart (Xvfb keeps no contents of covered windows), gives the keyboard
// focus, reads rectangles of pixels and turns the mouse wheel, plus the pixel
// tests the window tests share.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvina::test {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Text is anti-aliased: few of its pixels have the exact text colour, so
// text is told from the dark panels by being light grey.
inline bool light(Rgb p) {
  const int low = std::min({p.r, p.g, p.b});
  const int high = std::max({p.r, p.g, p.b});
  return low > 110 && high - low < 30;
}

// A rectangle of a window's pixels.
struct Region {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool operator==(const Region&) const = default;
};

template <typename Test>
int rows_with(const Region& region, Test test) {
  int rows = 0;
  for (int y = 0; y < region.height; ++y) {
    for (int x = 0; x < region.width; ++x) {
      if (test(region.at(x, y))) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

template <typename Test>
int count(const Region& region, Test test) {
  int n = 0;
  for (const Rgb& pixel : region.pixels) n += test(pixel) ? 1 : 0;
  return n;
}

// An empty input field with the keyboard focus shows its caret: a column
// of bright pixels (the hint is grey, the ">" before it slanted). The program
// holds back what is typed while a line takes the focus; tests that type a
// reference line the slow way, or need the focus somewhere before taking it
// away, wait for the caret.
inline bool caret_shown(const Region& row) {
  for (int x = 0; x < row.width; ++x) {
    int run = 0;
    for (int y = 0; y < row.height; ++y) {
      const Rgb p = row.at(x, y);
      run = std::min({p.r, p.g, p.b}) > 180 ? run + 1 : 0;
      if (run >= 8) return true;
    }
  }
  return false;
}

// For a failing test: the region as a PPM file in the temporary folder.
inline void dump(const Region& region, const std::string& name) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (name + ".ppm");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fprintf(file, "P6\n%d %d\n255\n", region.width, region.height);
  for (const Rgb& pixel : region.pixels) {
    std::fputc(pixel.r, file);
    std::fputc(pixel.g, file);
    std::fputc(pixel.b, file);
  }
  std::fclose(file);
}

class XTool {
 public:
  XTool() : display_(XOpenDisplay(nullptr)) {}
  XTool(const XTool&) = delete;
  XTool& operator=(const XTool&) = delete;
  ~XTool() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  void move(unsigned long window, int x, int y) {
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
  }

  std::pair<int, int> position(unsigned long window) {
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // Moves until the window stays put: SDL places a hidden window again when
  // it is shown. (The program also centres its main window as its loop
  // starts: lay that one out only once it shows a frame.)
  bool place(unsigned long window, int x, int y) {
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 40; ++attempt) {
      move(window, x, y);
      std::this_thread::sleep_for(100ms);
      if (position(window) == std::pair<int, int>{x, y}) {
        std::this_thread::sleep_for(200ms);
        if (position(window) == std::pair<int, int>{x, y}) return true;
      }
    }
    return false;
  }

  // What a window manager (or the user's Alt-Tab) does: the window gets the
  // keyboard.
  void focus(unsigned long window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  Region region(unsigned long window, int x, int y, int width, int height) {
    Region region;
    XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return region;
    region.width = width;
    region.height = height;
    region.pixels.resize(static_cast<size_t>(width * height));
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        region.pixels[static_cast<size_t>(row * width + column)] =
            Rgb{static_cast<uint8_t>((pixel & image->red_mask) >> 16),
                static_cast<uint8_t>((pixel & image->green_mask) >> 8),
                static_cast<uint8_t>(pixel & image->blue_mask)};
      }
    }
    XDestroyImage(image);
    return region;
  }

  Rgb pixel(unsigned long window, int x, int y) { return region(window, x, y, 1, 1).at(0, 0); }

  // Whether the window has shown a frame: anything but black.
  bool shows_a_frame(unsigned long window, int width, int height) {
    return count(region(window, 0, 0, width, height), [](Rgb p) { return p != Rgb{}; }) > 0;
  }

  // Wheel clicks over a point of the window: positive scrolls up.
  void wheel(unsigned long window, int x, int y, int clicks) {
    using namespace std::chrono_literals;
    XWarpPointer(display_, None, window, 0, 0, 0, 0, x, y);
    XSync(display_, False);
    std::this_thread::sleep_for(100ms);
    const unsigned button = clicks > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(clicks); ++i) {
      XTestFakeButtonEvent(display_, button, True, CurrentTime);
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
      XSync(display_, False);
      std::this_thread::sleep_for(60ms);
    }
  }

 private:
  Display* display_;
};

}  // namespace corvina::test
