// Measuring the sound a test produced.
#pragma once

#include <vector>

namespace corvina::test {

// Frequency in Hz of a periodic signal sampled at 44,100 Hz, from its upward
// crossings of the mean level, each placed between two samples by linear
// interpolation: precise to well under 1 Hz over two seconds at audio
// pitches. Silence before or after the signal does not count; 0 when there
// are fewer than two crossings.
double measured_frequency(const std::vector<float>& samples);

}  // namespace corvina::test
