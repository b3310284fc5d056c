// alsa-lib reports through its error handler, whose default prints "ALSA lib
// file:line:(function) message" lines on the standard error stream: eight of
// them when SDL's ALSA driver looks for a sound card on a machine that has
// none, more on underruns. The standard error stream is kept for the one
// fatal error line, so while this object lives those lines go to the
// application log instead, worded as alsa-lib words them.
#pragma once

namespace corvina {

class AlsaMessagesToLog {
 public:
  AlsaMessagesToLog();   // installs the handler
  ~AlsaMessagesToLog();  // puts alsa-lib's own back
  AlsaMessagesToLog(const AlsaMessagesToLog&) = delete;
  AlsaMessagesToLog& operator=(const AlsaMessagesToLog&) = delete;
};

}  // namespace corvina
