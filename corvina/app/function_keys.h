// F1-F12 and the console shortcut (Shift + GUI + C): what a key press does,
// decided from the key, the modifier state, whether it is a key repeat and
// which window had the keyboard focus. A function key never reaches the
// emulated keyboard, whichever window it comes from; a repeat never toggles.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>

namespace corvina {

// The window an event came from (by its SDL window id).
enum class WindowRole : uint8_t { Main, Status, Console, Other };

enum class FunctionKeyAction : uint8_t {
  NotAFunctionKey,  // an ordinary key: the keyboard mapping decides
  Nothing,          // a function key that does nothing here (other window, or a repeat)
  ZoomX1,
  ZoomX2,
  ZoomX3,
  ToggleFullscreen,
  ToggleCrt,
  ToggleConfigPanel,
  ToggleVirtualKeyboard,
  SingleStep,
  NextVideoLine,
  ToggleQuickCommand,
  ToggleConsole,
  ToggleStatus,
};

// The GUI and Shift modifier masks of the console shortcut.
inline constexpr uint16_t CONSOLE_SHORTCUT_GUI = KMOD_LGUI | KMOD_RGUI;      // 0x0C00
inline constexpr uint16_t CONSOLE_SHORTCUT_SHIFT = KMOD_LSHIFT | KMOD_RSHIFT;  // 0x0003

FunctionKeyAction function_key_action(SDL_Keycode key, uint16_t modifiers, bool repeat, WindowRole window);

}  // namespace corvina
