// Which window each function key acts in; repeats never toggle; a function
// key never reaches the CPC; the console shortcut needs Shift and GUI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "corvina/app/function_keys.h"

namespace corvina {
namespace {

using A = FunctionKeyAction;
using W = WindowRole;

struct KeyCase {
  SDL_Keycode key;
  uint16_t modifiers;
  bool repeat;
  WindowRole window;
  FunctionKeyAction action;
};

TEST(FunctionKeys, ActInTheirWindowsOnly) {
  const std::vector<KeyCase> cases = {
      {SDLK_F1, 0, false, W::Main, A::ZoomX1},
      {SDLK_F2, 0, false, W::Main, A::ZoomX2},
      {SDLK_F3, 0, false, W::Main, A::ZoomX3},
      {SDLK_F4, 0, false, W::Main, A::ToggleFullscreen},
      {SDLK_F5, 0, false, W::Main, A::ToggleCrt},
      {SDLK_F6, 0, false, W::Main, A::ToggleConfigPanel},
      {SDLK_F7, 0, false, W::Main, A::ToggleVirtualKeyboard},
      {SDLK_F8, 0, false, W::Main, A::SingleStep},
      {SDLK_F9, 0, false, W::Main, A::NextVideoLine},
      {SDLK_F10, 0, false, W::Main, A::ToggleQuickCommand},
      {SDLK_F11, 0, false, W::Main, A::ToggleConsole},
      {SDLK_F12, 0, false, W::Main, A::ToggleStatus},
      // Modifiers do not matter to the F keys.
      {SDLK_F2, KMOD_LSHIFT | KMOD_LCTRL, false, W::Main, A::ZoomX2},
      // The console window: F11 only; the status window: F12 only.
      {SDLK_F11, 0, false, W::Console, A::ToggleConsole},
      {SDLK_F12, 0, false, W::Console, A::Nothing},
      {SDLK_F1, 0, false, W::Console, A::Nothing},
      {SDLK_F12, 0, false, W::Status, A::ToggleStatus},
      {SDLK_F11, 0, false, W::Status, A::Nothing},
      {SDLK_F5, 0, false, W::Status, A::Nothing},
      {SDLK_F4, 0, false, W::Other, A::Nothing},
      // Held keys repeat without toggling again.
      {SDLK_F6, 0, true, W::Main, A::Nothing},
      {SDLK_F11, 0, true, W::Console, A::Nothing},
      // Shift + GUI + C, left or right of each.
      {SDLK_c, KMOD_LSHIFT | KMOD_LGUI, false, W::Main, A::ToggleConsole},
      {SDLK_c, KMOD_RSHIFT | KMOD_RGUI, false, W::Console, A::ToggleConsole},
      {SDLK_c, KMOD_LSHIFT | KMOD_RGUI | KMOD_CAPS, false, W::Main, A::ToggleConsole},
      {SDLK_c, KMOD_LSHIFT | KMOD_LGUI, true, W::Main, A::Nothing},
      // Without both modifiers, or in the status window, C is an ordinary key.
      {SDLK_c, KMOD_LGUI, false, W::Main, A::NotAFunctionKey},
      {SDLK_c, KMOD_LSHIFT, false, W::Main, A::NotAFunctionKey},
      {SDLK_c, KMOD_LSHIFT | KMOD_LCTRL, false, W::Main, A::NotAFunctionKey},
      {SDLK_c, KMOD_LSHIFT | KMOD_LGUI, false, W::Status, A::NotAFunctionKey},
      {SDLK_d, KMOD_LSHIFT | KMOD_LGUI, false, W::Main, A::NotAFunctionKey},
      {SDLK_a, 0, false, W::Main, A::NotAFunctionKey},
      {SDLK_F13, 0, false, W::Main, A::NotAFunctionKey},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + " mods " + std::to_string(c.modifiers) +
                 (c.repeat ? " repeat" : "") + " window " + std::to_string(static_cast<int>(c.window)));
    EXPECT_EQ(function_key_action(c.key, c.modifiers, c.repeat, c.window), c.action);
  }
}

}  // namespace
}  // namespace corvina
