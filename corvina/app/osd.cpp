/*
 * At most one message is kept, replaced whole by each new one; its expiry is the only time stored,
 * and both tests compare it with the caller's now.
 */
#include "corvina/app/osd.h"

namespace corvina {

void show_osd_message(std::optional<OsdMessage>& osd, std::string text, Instant now) {
  osd = OsdMessage{std::move(text), now + OSD_DURATION};
}

bool osd_live(const std::optional<OsdMessage>& osd, Instant now) { return osd && now < osd->expiry; }

bool expire_osd_message(std::optional<OsdMessage>& osd, Instant now) {
  // At now equal to expiry the message goes, matching osd_live, which is already false there.
  if (osd && now >= osd->expiry) osd.reset();
  return osd.has_value();
}

std::string_view controller_disconnected_text() { return "Controller disconnected"; }

void show_controller_disconnected(std::optional<OsdMessage>& osd, Instant now) {
  show_osd_message(osd, std::string(controller_disconnected_text()), now);
}

bool disk_dot_due(bool indicator_enabled, uint8_t fdc_phase) {
  return indicator_enabled && (fdc_phase == 1 || fdc_phase == 2);
}

}  // namespace corvina
