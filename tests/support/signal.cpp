/*
 * Estimates a tone's frequency from the upward crossings of the samples' mean.
 */
#include "support/signal.h"

#include <cstddef>

#include "core/chips/sound.h"

namespace corvina::test {

double measured_frequency(const std::vector<float>& samples) {
  if (samples.empty()) return 0.0;
  double mean = 0.0;
  for (float s : samples) mean += s;
  mean /= static_cast<double>(samples.size());
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const double a = samples[i - 1];
    const double b = samples[i];
    if (a < mean && b >= mean) {
      // Because a < mean <= b, the division never uses zero. With a = -1 and b = 1 at i = 5 around
      // a mean of 0, the crossing lands at t = 4.5.
      const double t = static_cast<double>(i - 1) + (mean - a) / (b - a);
      if (first < 0.0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  // The crossings span one period fewer than their count. Three crossings at 10 and 110 give 2 ×
  // 44100 / 100 = 882 Hz.
  return (crossings - 1) * static_cast<double>(SOUND_SAMPLE_RATE) / (last - first);
}

}  // namespace corvina::test
