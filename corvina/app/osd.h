// The on-screen message (one line at the top centre of the picture for two
// seconds) and the disk-activity dot's rule. The overlay pass draws both; the
// main loop runs that pass while a message is live or the dot is due.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "corvina/app/pacing.h"

namespace corvina {

struct OsdMessage {
  std::string text;
  Instant expiry;
};

inline constexpr std::chrono::seconds OSD_DURATION{2};

// Replaces any message with `text`, shown for OSD_DURATION from `now`.
void show_osd_message(std::optional<OsdMessage>& osd, std::string text, Instant now);

// Present and `now` before its expiry.
bool osd_live(const std::optional<OsdMessage>& osd, Instant now);

// The overlay pass's upkeep: removes the message once `now` reaches its
// expiry. Returns whether a message remains to be drawn.
bool expire_osd_message(std::optional<OsdMessage>& osd, Instant now);

std::string_view controller_disconnected_text();
void show_controller_disconnected(std::optional<OsdMessage>& osd, Instant now);

// The dot is drawn while the setting is on and the floppy controller is in
// an execution phase (1 reading, 2 writing).
bool disk_dot_due(bool indicator_enabled, uint8_t fdc_phase);

}  // namespace corvina
