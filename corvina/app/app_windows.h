// The program's three windows with their renderers, created in this order:
// the machine status window and the console window (both hidden, resizable,
// always on top, each drawn by a UiWindowRenderer), then the main window
// (shown, resizable) with the FrameRenderer of the 800 x 600 picture. Every
// window gets the icon right after it is made; an icon failure is one log
// line. Members are declared in the set-up order, so a failure part-way and
// the normal end both release in reverse.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "corvina/app/host_cursor.h"
#include "corvina/app/sdl_session.h"
#include "corvina/ui/ui_event_routing.h"
#include "corvina/audio/audio_output.h"
#include "corvina/input/game_input.h"
#include "gpu/frame_renderer.h"
#include "gpu/gpu_instance.h"
#include "gpu/ui_window_renderer.h"

namespace corvina {

struct SdlWindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using SdlWindow = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

struct WindowSpec {
  const char* title;  // the main window's title is built (main_window_title)
  int width;
  int height;
  uint32_t flags;
  const char* icon_failure;  // log line with the error text in place of {}
};

// SDL_WINDOW_VULKAN is added to each: the renderers draw through Vulkan.
inline constexpr uint32_t EXTRA_WINDOW_FLAGS = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALWAYS_ON_TOP;
inline constexpr WindowSpec STATUS_WINDOW{"Amstrad CPC 6128 - Machine Status", 900, 1250, EXTRA_WINDOW_FLAGS,
                                          "Can't set debug window icon: {}"};
inline constexpr WindowSpec CONSOLE_WINDOW{"Amstrad CPC 6128 - Console", 900, 700, EXTRA_WINDOW_FLAGS,
                                           "Can't set console window icon: {}"};
inline constexpr WindowSpec MAIN_WINDOW{"", 800, 600, SDL_WINDOW_RESIZABLE, "Can't set window icon: {}"};

inline constexpr const char* STATUS_RENDERER_LABEL = "corvina status panel device";
inline constexpr const char* CONSOLE_RENDERER_LABEL = "corvina console window device";

// "Corvina - 2.1.0", or with " - Diag ROM" in diagnostic mode (fixed at
// creation).
std::string main_window_title(bool diag_rom_enabled);

// A window of `spec` with `title`, centred, with the icon; SDL's error text
// when it cannot be made.
Result<SdlWindow> create_app_window(const WindowSpec& spec, const std::string& title);

struct AppWindows {
  SdlSession sdl;
  // Game input devices and the audio output, opened between SDL and the
  // windows and released before SDL goes.
  GameInput game_input;
  std::optional<std::string> game_input_opened;  // its name, shown once the on-screen message exists
  std::optional<AudioOutput> audio;              // absent without an audio device
  GpuInstance gpu;
  SdlWindow status_window;
  UiWindowRenderer status_renderer;
  SdlWindow console_window;
  UiWindowRenderer console_renderer;
  SdlWindow main_window;
  FrameRenderer frame_renderer;
  uint32_t status_id = 0;
  uint32_t console_id = 0;
  uint32_t main_id = 0;
  // Each user-interface context's events, handed to it a frame's worth at
  // a time.
  UiEventQueue main_ui_events;
  UiEventQueue status_ui_events;
  UiEventQueue console_ui_events;
  // The host cursor's shapes (freed before SDL goes).
  HostCursors host_cursors;
};

// SDL, the GPU instance, the three windows and their renderers, in that
// order. The first failure returns its text; whatever was built is released
// in reverse order. `fonts` goes to every renderer's user-interface context.
Result<std::unique_ptr<AppWindows>> create_app_windows(bool diag_rom_enabled, const UiFontSetup& fonts = {});

}  // namespace corvina
