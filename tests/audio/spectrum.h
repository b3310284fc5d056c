// Reading back what the audio output recorded: the samples of a 16-bit mono
// WAV file and the strongest frequency in them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace corvina::test {

// The samples of a 44-byte-header 16-bit mono WAV file, scaled to -1..1;
// nothing when the header is not that.
std::optional<std::vector<float>> read_wav_samples(const std::filesystem::path& path);

// The samples with every run of at least `min_run` exact zeros taken out:
// the silence the audio output puts in when the host falls behind, which
// would otherwise chop a tone into pieces and smear its spectrum.
std::vector<float> without_inserted_silence(const std::vector<float>& samples, size_t min_run = 32);

// The frequency between `low_hz` and `high_hz` with the largest magnitude in
// the discrete-time Fourier transform of `samples` (44,100 Hz), searched in
// `step_hz` steps.
double spectrum_peak_hz(const std::vector<float>& samples, double low_hz, double high_hz, double step_hz);

}  // namespace corvina::test
