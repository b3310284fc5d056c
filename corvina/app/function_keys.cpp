/*
 * Maps a key event to an action in two stages: the console shortcut is tested first, then the
 * plain F1-F12 table, and the focused window's role filters what the table gave. A repeat of any
 * key either stage recognises yields Nothing. The main window gets every action, the console and
 * status windows only the toggle of themselves, and other windows none.
 */
#include "corvina/app/function_keys.h"

namespace corvina {
namespace {

bool is_console_shortcut(SDL_Keycode key, uint16_t modifiers) {
  // Only the presence of a GUI bit and a Shift bit is tested, so either side's key counts and
  // extra modifiers such as Ctrl do not stop the match.
  return key == SDLK_c && (modifiers & CONSOLE_SHORTCUT_GUI) != 0 && (modifiers & CONSOLE_SHORTCUT_SHIFT) != 0;
}

// Modifiers are not looked at, so Shift+F5 is still ToggleCrt.
FunctionKeyAction main_window_action(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1: return FunctionKeyAction::ZoomX1;
    case SDLK_F2: return FunctionKeyAction::ZoomX2;
    case SDLK_F3: return FunctionKeyAction::ZoomX3;
    case SDLK_F4: return FunctionKeyAction::ToggleFullscreen;
    case SDLK_F5: return FunctionKeyAction::ToggleCrt;
    case SDLK_F6: return FunctionKeyAction::ToggleConfigPanel;
    case SDLK_F7: return FunctionKeyAction::ToggleVirtualKeyboard;
    case SDLK_F8: return FunctionKeyAction::SingleStep;
    case SDLK_F9: return FunctionKeyAction::NextVideoLine;
    case SDLK_F10: return FunctionKeyAction::ToggleQuickCommand;
    case SDLK_F11: return FunctionKeyAction::ToggleConsole;
    case SDLK_F12: return FunctionKeyAction::ToggleStatus;
    default: return FunctionKeyAction::NotAFunctionKey;
  }
}

}  // namespace

FunctionKeyAction function_key_action(SDL_Keycode key, uint16_t modifiers, bool repeat, WindowRole window) {
  // From the status window or another window the shortcut is not handled here and falls through:
  // SDLK_c is not in the table, so the result is NotAFunctionKey and the keyboard mapping decides.
  if (is_console_shortcut(key, modifiers) && (window == WindowRole::Main || window == WindowRole::Console)) {
    // A held shortcut's repeats are swallowed too: passed on, they would type
    // C on the CPC after the console had opened.
    return repeat ? FunctionKeyAction::Nothing : FunctionKeyAction::ToggleConsole;
  }
  const FunctionKeyAction action = main_window_action(key);
  // Ordinary keys return before the repeat test, so their repeats stay with the keyboard mapping.
  if (action == FunctionKeyAction::NotAFunctionKey) return action;
  if (repeat) return FunctionKeyAction::Nothing;
  switch (window) {
    case WindowRole::Main: return action;
    // For example F11 in the console window gives ToggleConsole, while F1 there gives Nothing, so
    // it does not reach the CPC either.
    case WindowRole::Console: return action == FunctionKeyAction::ToggleConsole ? action : FunctionKeyAction::Nothing;
    case WindowRole::Status: return action == FunctionKeyAction::ToggleStatus ? action : FunctionKeyAction::Nothing;
    case WindowRole::Other: return FunctionKeyAction::Nothing;
  }
  // Reached only for a role value outside the four enumerators.
  return FunctionKeyAction::Nothing;
}

}  // namespace corvina
