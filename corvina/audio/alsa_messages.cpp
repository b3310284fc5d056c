#include "corvina/audio/alsa_messages.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/applog.h"
#include "base/text_format.h"

namespace corvina {

namespace {

// The same text as alsa-lib's default handler, without the line break. It is
// called on SDL's audio thread too; the log is safe from any thread.
__attribute__((format(printf, 5, 6))) void log_alsa_message(const char* file, int line, const char* function, int err,
                                                            const char* message_format, ...) {
  std::va_list args;
  va_start(args, message_format);
  std::va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, message_format, measure);
  va_end(measure);
  std::string message;
  if (length > 0) {
    message.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(message.data(), message.size(), message_format, args);
    message.resize(static_cast<size_t>(length));
  }
  va_end(args);
  std::string text = format("ALSA lib {}:{}:({}) {}", file != nullptr ? file : "", line,
                            function != nullptr ? function : "", message);
  if (err != 0) text += format(": {}", snd_strerror(err));
  log_message(std::move(text));
}

}  // namespace

AlsaMessagesToLog::AlsaMessagesToLog() { snd_lib_error_set_handler(log_alsa_message); }

AlsaMessagesToLog::~AlsaMessagesToLog() { snd_lib_error_set_handler(nullptr); }

}  // namespace corvina
