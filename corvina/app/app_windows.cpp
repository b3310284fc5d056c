/*
 * Starts SDL, opens game input and audio, creates the GPU instance, then builds the status,
 * console and main windows, each followed at once by its renderer on the shared GPU instance. It
 * finally records the three window IDs that event routing compares against. Every step but audio
 * returns its error on failure. Because the partly filled AppWindows sits in a unique_ptr, an
 * early return destroys whatever was built so far.
 */
#include "corvina/app/app_windows.h"

#include "base/applog.h"
#include "base/text_format.h"
#include "core/debugger/console.h"
#include "core/machine/video.h"
#include "corvina/app/icon.h"
#include "corvina/app/window_fit.h"

namespace corvina {

std::string main_window_title(bool diag_rom_enabled) {
  // With CORVINA_VERSION "2.1.0" and the diagnostic ROM on, this gives "Corvina - 2.1.0 - Diag
  // ROM".
  return diag_rom_enabled ? format("Corvina - {} - Diag ROM", CORVINA_VERSION) : format("Corvina - {}", CORVINA_VERSION);
}

Result<SdlWindow> create_app_window(const WindowSpec& spec, const std::string& title) {
  // The window is centred on both axes, and SDL_WINDOW_VULKAN is always added to the spec's flags
  // so that the renderers can attach a Vulkan surface.
  SdlWindow window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, spec.width,
                                    spec.height, spec.flags | SDL_WINDOW_VULKAN));
  if (!window) return make_error(SDL_GetError());
  // A shown window is kept on a smaller screen at once; the hidden ones when
  // they are shown.
  if ((spec.flags & SDL_WINDOW_HIDDEN) == 0) keep_window_on_screen(window.get());
  const Result<void> icon = set_window_icon(window.get());
  // The spec's text is a runtime string, hence fmt::runtime; its {} receives the error message. A
  // missing icon is only logged and never fails the window.
  if (!icon.ok()) log_message(fmt::format(fmt::runtime(spec.icon_failure), icon.error().message));
  return window;
}

Result<std::unique_ptr<AppWindows>> create_app_windows(bool diag_rom_enabled, const UiFontSetup& fonts) {
  auto windows = std::make_unique<AppWindows>();
  Result<SdlSession> sdl = SdlSession::start();
  if (!sdl.ok()) return sdl.error();
  windows->sdl = std::move(sdl).value();
  // Scanned before any window exists; the name of an opened device is kept for a later on-screen
  // message.
  windows->game_input_opened = scan_game_input_devices(windows->game_input, InputClock::now());
  // Audio has no error path: an absent device leaves the optional empty and start-up goes on.
  windows->audio = open_audio_output();

  Result<GpuInstance> gpu = create_gpu_instance();
  if (!gpu.ok()) return gpu.error();
  windows->gpu = std::move(gpu).value();

  Result<SdlWindow> status = create_app_window(STATUS_WINDOW, STATUS_WINDOW.title);
  if (!status.ok()) return status.error();
  windows->status_window = std::move(status).value();
  Result<UiWindowRenderer> status_renderer =
      create_ui_window_renderer(windows->gpu, windows->status_window.get(), STATUS_RENDERER_LABEL, fonts);
  if (!status_renderer.ok()) return status_renderer.error();
  windows->status_renderer = std::move(status_renderer).value();

  Result<SdlWindow> console = create_app_window(CONSOLE_WINDOW, CONSOLE_WINDOW.title);
  if (!console.ok()) return console.error();
  windows->console_window = std::move(console).value();
  Result<UiWindowRenderer> console_renderer =
      create_ui_window_renderer(windows->gpu, windows->console_window.get(), CONSOLE_RENDERER_LABEL, fonts);
  if (!console_renderer.ok()) return console_renderer.error();
  windows->console_renderer = std::move(console_renderer).value();

  Result<SdlWindow> main = create_app_window(MAIN_WINDOW, main_window_title(diag_rom_enabled));
  if (!main.ok()) return main.error();
  windows->main_window = std::move(main).value();
  Result<FrameRenderer> frame_renderer =
      create_frame_renderer(windows->gpu, windows->main_window.get(), FRAME_WIDTH, FRAME_HEIGHT, fonts);
  if (!frame_renderer.ok()) return frame_renderer.error();
  windows->frame_renderer = std::move(frame_renderer).value();

  // IDs are read only after all three windows exist; until then they stay 0, which window_role
  // treats as no window.
  windows->status_id = SDL_GetWindowID(windows->status_window.get());
  windows->console_id = SDL_GetWindowID(windows->console_window.get());
  windows->main_id = SDL_GetWindowID(windows->main_window.get());
  return windows;
}

}  // namespace corvina
