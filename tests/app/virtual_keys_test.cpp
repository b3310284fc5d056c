// The virtual keyboard's held set written into the keyboard matrix.
#include <gtest/gtest.h>

#include "core/chips/psg.h"
#include "corvina/app/app_state.h"
#include "corvina/app/frame_work.h"
#include "corvina/app/virtual_keys.h"

namespace corvina {
namespace {

bool matrix_pressed(const Psg& psg, MatrixPosition key) {
  return (psg.keyboard_matrix[key.row] & (1U << key.bit)) == 0;
}

constexpr MatrixPosition A_KEY{8, 3};
constexpr MatrixPosition Q_KEY{8, 5};  // the same matrix line as A
constexpr MatrixPosition E_KEY{7, 2};

TEST(VirtualKeys, NewKeysArePressedAndGoneKeysReleasedAtOnce) {
  Psg psg;
  VirtualKeySet held;
  apply_virtual_key_changes(psg, held, {A_KEY, E_KEY});
  EXPECT_TRUE(matrix_pressed(psg, A_KEY));
  EXPECT_TRUE(matrix_pressed(psg, E_KEY));
  EXPECT_TRUE(psg.key_events.empty());
  EXPECT_EQ(held, (VirtualKeySet{A_KEY, E_KEY}));

  apply_virtual_key_changes(psg, held, {E_KEY});
  EXPECT_FALSE(matrix_pressed(psg, A_KEY));
  EXPECT_TRUE(matrix_pressed(psg, E_KEY));
}

TEST(VirtualKeys, DraggingAlongOneMatrixLineDelaysTheNewKey) {
  Psg psg;
  VirtualKeySet held;
  apply_virtual_key_changes(psg, held, {A_KEY});
  apply_virtual_key_changes(psg, held, {Q_KEY});
  EXPECT_FALSE(matrix_pressed(psg, A_KEY));
  EXPECT_FALSE(matrix_pressed(psg, Q_KEY));  // not yet
  ASSERT_EQ(psg.key_events.size(), 1u);
  EXPECT_EQ(psg.key_events[0], (KeyEvent{8, 40'000, 5, 1}));
  run_key_events(psg, 39'996);
  EXPECT_FALSE(matrix_pressed(psg, Q_KEY));
  run_key_events(psg, 4);
  EXPECT_TRUE(matrix_pressed(psg, Q_KEY));
}

TEST(VirtualKeys, DraggingToAnotherLinePressesAtOnce) {
  Psg psg;
  VirtualKeySet held;
  apply_virtual_key_changes(psg, held, {A_KEY});
  apply_virtual_key_changes(psg, held, {E_KEY});
  EXPECT_TRUE(matrix_pressed(psg, E_KEY));
  EXPECT_TRUE(psg.key_events.empty());
}

TEST(VirtualKeys, AChangedKeyLosesItsPendingEventsOthersKeepTheirOrder) {
  Psg psg;
  VirtualKeySet held;
  apply_virtual_key_changes(psg, held, {A_KEY});
  apply_virtual_key_changes(psg, held, {Q_KEY});  // Q's press queued
  queue_key_event(psg, E_KEY.row, E_KEY.bit, true);
  queue_key_event(psg, 0, 0, true);
  // Q released before its press fell due: the queued press must not fire.
  apply_virtual_key_changes(psg, held, {});
  ASSERT_EQ(psg.key_events.size(), 2u);
  EXPECT_EQ(psg.key_events[0].row, E_KEY.row);
  EXPECT_EQ(psg.key_events[1].row, 0u);
  run_key_events(psg, 100'000);
  EXPECT_FALSE(matrix_pressed(psg, Q_KEY));
}

TEST(VirtualKeys, AClosedKeyboardReleasesEverythingAtTheNextFrame) {
  AppState state(build_machine_from_config(Config{}), std::nullopt, false);
  state.virtual_keyboard_open = true;
  state.reported_virtual_keys = VirtualKeySet{A_KEY};
  apply_virtual_keyboard(state);
  EXPECT_TRUE(matrix_pressed(state.machine.psg, A_KEY));
  // Still reported, but the keyboard was closed: counts as nothing held.
  state.virtual_keyboard_open = false;
  apply_virtual_keyboard(state);
  EXPECT_FALSE(matrix_pressed(state.machine.psg, A_KEY));
  EXPECT_TRUE(state.held_virtual_keys.empty());
  // A frame whose pass did not report counts as nothing held too.
  state.virtual_keyboard_open = true;
  state.reported_virtual_keys = VirtualKeySet{A_KEY};
  apply_virtual_keyboard(state);
  state.reported_virtual_keys.reset();
  apply_virtual_keyboard(state);
  EXPECT_FALSE(matrix_pressed(state.machine.psg, A_KEY));
}

}  // namespace
}  // namespace corvina
