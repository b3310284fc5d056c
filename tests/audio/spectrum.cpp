/*
 * Turns a recorded audio file back into float samples, removes long runs of exact zeros, and finds
 * the strongest tone by testing candidate frequencies one at a time. The reader accepts only the
 * fixed 44-byte header layout and gives nothing otherwise. A test reads the samples, drops the
 * inserted silence, then searches the peak.
 */
#include "spectrum.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "support/testdata.h"

namespace corvina::test {

std::optional<std::vector<float>> read_wav_samples(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = read_file_bytes(path);
  // The size check comes first so that the reads at offsets 36 to 43 stay in range; only the RIFF
  // and data tags are compared, not the format fields.
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[36], "data", 4) != 0) {
    return std::nullopt;
  }
  // Little-endian; the top byte is widened to uint32_t before the 24-bit shift so that a set high
  // bit does not land in int's sign bit.
  const uint32_t data_bytes = bytes[40] | (bytes[41] << 8) | (bytes[42] << 16) | (uint32_t{bytes[43]} << 24);
  // Size is at least 44 here, so the subtraction cannot wrap; a data length reaching past the end
  // of the file rejects the file.
  if (data_bytes > bytes.size() - 44) return std::nullopt;
  // An odd trailing byte is dropped: 5 data bytes give 2 samples.
  std::vector<float> samples(data_bytes / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The two bytes are joined as an unsigned value, then cast so the high bit gives the sign:
    // bytes 0x00, 0x80 give -32768, which scales to -1.0.
    const auto value = static_cast<int16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8));
    samples[i] = static_cast<float>(value) / 32768.0F;
  }
  return samples;
}

std::vector<float> without_inserted_silence(const std::vector<float>& samples, size_t min_run) {
  std::vector<float> kept;
  kept.reserve(samples.size());
  size_t i = 0;
  while (i < samples.size()) {
    size_t run = 0;
    while (i + run < samples.size() && samples[i + run] == 0.0F) ++run;
    if (run >= min_run) {
      i += run;
      continue;
    }
    kept.insert(kept.end(), samples.begin() + static_cast<std::ptrdiff_t>(i),
                samples.begin() + static_cast<std::ptrdiff_t>(i + run));
    i += run;
    // The nonzero sample that ended a short run is kept too, so each pass of the loop moves
    // forward by at least one sample.
    if (i < samples.size()) kept.push_back(samples[i++]);
  }
  return kept;
}

double spectrum_peak_hz(const std::vector<float>& samples, double low_hz, double high_hz, double step_hz) {
  double best_hz = low_hz;
  // Starting below any real power makes the first candidate win even on silence or an empty
  // vector, so those inputs return low_hz; so does low_hz above high_hz.
  double best_power = -1.0;
  for (double hz = low_hz; hz <= high_hz; hz += step_hz) {
    const double w = 2.0 * std::numbers::pi * hz / 44'100.0;
    // Goertzel: one frequency's DFT power in one pass.
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (const float x : samples) {
      const double s0 = x + coefficient * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    if (power > best_power) {
      best_power = power;
      best_hz = hz;
    }
  }
  return best_hz;
}

}  // namespace corvina::test
