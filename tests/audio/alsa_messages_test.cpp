// alsa-lib's messages, which its default handler prints on the standard error
// stream, go to the application log while an AlsaMessagesToLog lives.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/applog.h"
#include "corvina/audio/alsa_messages.h"

namespace corvina {
namespace {

TEST(AlsaMessages, GoToTheLogWordedAsAlsaLibWordsThemAndOnlyWhileTheObjectLives) {
  const snd_lib_error_handler_t alsa_own = snd_lib_error;
  take_log_messages();
  {
    const AlsaMessagesToLog to_log;
    snd_lib_error("conf.c", 5180, "_snd_config_evaluate", -ENOENT, "function %s returned error", "snd_func_card_inum");
    snd_lib_error("pcm.c", 2666, "snd_pcm_open_noupdate", 0, "Unknown PCM %s", "default");
  }
  EXPECT_EQ(take_log_messages(),
            (std::vector<std::string>{"ALSA lib conf.c:5180:(_snd_config_evaluate) function snd_func_card_inum returned "
                                      "error: No such file or directory",
                                      "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default"}));
  EXPECT_EQ(snd_lib_error, alsa_own);
}

}  // namespace
}  // namespace corvina
