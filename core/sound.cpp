#include "core/sound.h"

namespace corvina {
namespace {

void push_sample(SampleQueue& queue, float sample) {
  if (queue.ring.empty()) {
    // One allocation for the machine's lifetime; afterwards the ring only
    // overwrites.
    queue.ring.resize(SOUND_QUEUE_CAPACITY);
  }
  if (queue.count == SOUND_QUEUE_CAPACITY) {
    // Full: the newest sample takes the oldest one's slot.
    queue.ring[queue.head] = sample;
    queue.head = queue.head + 1 == SOUND_QUEUE_CAPACITY ? 0 : queue.head + 1;
    return;
  }
  uint32_t tail = queue.head + queue.count;
  if (tail >= SOUND_QUEUE_CAPACITY) tail -= SOUND_QUEUE_CAPACITY;
  queue.ring[tail] = sample;
  ++queue.count;
}

// One envelope step at the end of every second envelope period.
void step_envelope(SoundGenerator& sound) {
  sound.envelope_step -= 1;
  if (sound.envelope_step >= 0) {
    sound.envelope_volume = static_cast<uint8_t>(sound.envelope_step ^ sound.envelope_attack);
    return;
  }
  // End of a 16-step cycle.
  if (sound.envelope_alternate != 0) sound.envelope_attack ^= 15;
  if (sound.envelope_hold != 0) {
    sound.envelope_holding = 1;
    sound.envelope_step = 0;
    sound.envelope_volume = sound.envelope_attack;
  } else {
    sound.envelope_step = 15;
    sound.envelope_volume = static_cast<uint8_t>(15 ^ sound.envelope_attack);
  }
}

// Advances every counter by one 125 kHz count. Returns true when an output
// that the mix reads (a tone flip-flop, the noise bit, the envelope volume)
// may have changed.
bool advance_counters(SoundGenerator& sound, const SoundRegisterSnapshot& snapshot) {
  bool changed = false;
  for (int k = 0; k < 3; ++k) {
    uint32_t counter = sound.tone_counters[k] + 1U;
    // A period lowered below the running count ends the half-wave at once,
    // as on the chip (its counter compares with >=).
    if (counter >= snapshot.tone_periods[k]) {
      counter = 0;
      sound.tone_outputs[k] ^= 1;
      changed = true;
    }
    sound.tone_counters[k] = static_cast<uint16_t>(counter);
  }

  uint32_t noise_counter = sound.noise_counter + 1U;
  if (noise_counter >= snapshot.noise_period) {
    noise_counter = 0;
    if (sound.noise_half != 0) {
      const uint32_t w = sound.noise_lfsr;
      sound.noise_lfsr = (((w ^ (w >> 3)) & 1U) << 16) | (w >> 1);
      changed = true;
    }
    sound.noise_half ^= 1;
  }
  sound.noise_counter = static_cast<uint16_t>(noise_counter);

  if (++sound.envelope_counter >= snapshot.envelope_period) {
    sound.envelope_counter = 0;
    sound.envelope_half ^= 1;
    if (sound.envelope_half == 0 && sound.envelope_holding == 0) {
      step_envelope(sound);
      changed = true;
    }
  }
  return changed;
}

}  // namespace

SoundRegisterSnapshot snapshot_sound_registers(const std::array<uint8_t, 16>& registers) {
  SoundRegisterSnapshot snapshot;
  for (int k = 0; k < 3; ++k) {
    const uint32_t period = ((registers[2 * k + 1] & 0x0FU) << 8) | registers[2 * k];
    snapshot.tone_periods[k] = period == 0 ? 1 : period;
    snapshot.amplitudes[k] = registers[8 + k] & 0x1F;
  }
  const uint32_t noise_period = registers[6] & 0x1FU;
  snapshot.noise_period = noise_period == 0 ? 1 : noise_period;
  const uint32_t envelope_period = registers[11] | (static_cast<uint32_t>(registers[12]) << 8);
  snapshot.envelope_period = envelope_period == 0 ? 1 : envelope_period;
  snapshot.mixer = registers[7];
  return snapshot;
}

float mix_sound(const SoundGenerator& sound, const SoundRegisterSnapshot& snapshot) {
  const uint32_t noise = sound.noise_lfsr & 1U;
  float sum = 0.0F;
  for (int k = 0; k < 3; ++k) {
    // A disabled source counts as "high", so a channel with both disabled is a
    // constant level set by its volume alone.
    const uint32_t tone_on = sound.tone_outputs[k] | ((snapshot.mixer >> k) & 1U);
    const uint32_t noise_on = noise | ((snapshot.mixer >> (k + 3)) & 1U);
    const uint8_t amplitude = snapshot.amplitudes[k];
    const uint8_t volume = (amplitude & 0x10) != 0 ? sound.envelope_volume : (amplitude & 0x0F);
    if ((tone_on & noise_on) != 0) sum += VOLUME_TABLE[volume & 0x0F];
  }
  return sum / 3.0F;
}

void run_sound(SoundGenerator& sound, const std::array<uint8_t, 16>& registers, uint32_t ticks) {
  if (ticks == 0) return;
  const SoundRegisterSnapshot snapshot = snapshot_sound_registers(registers);
  float x = mix_sound(sound, snapshot);
  for (uint32_t i = 0; i < ticks; ++i) {
    if (++sound.prescaler == 8) {
      sound.prescaler = 0;
      if (advance_counters(sound, snapshot)) x = mix_sound(sound, snapshot);
    }
    sound.sample_sum = (sound.tape_level + x) + sound.sample_sum;
    ++sound.sample_count;
    sound.resample_phase += SOUND_SAMPLE_RATE;
    if (sound.resample_phase >= AY_CLOCK_HZ) {
      sound.resample_phase -= AY_CLOCK_HZ;
      push_sample(sound.samples, sound.sample_sum / static_cast<float>(sound.sample_count));
      sound.sample_sum = 0.0F;
      sound.sample_count = 0;
    }
  }
}

void clock_sound(SoundGenerator& sound, const std::array<uint8_t, 16>& registers, uint32_t tstates) {
  const uint32_t n = sound.tstate_remainder + tstates;
  sound.tstate_remainder = n & 3U;
  run_sound(sound, registers, n >> 2);
}

void restart_envelope(SoundGenerator& sound, uint8_t r13) {
  sound.envelope_counter = 0;
  sound.envelope_step = 15;
  sound.envelope_half = 0;
  sound.envelope_holding = 0;
  sound.envelope_attack = (r13 & 0x04) != 0 ? 15 : 0;
  if ((r13 & 0x08) != 0) {
    sound.envelope_hold = r13 & 0x01;
    sound.envelope_alternate = (r13 >> 1) & 0x01;
  } else {
    // Shapes 0-7 (continue clear) all end at 0 after one cycle: holding with
    // the attack flipped back when it rose.
    sound.envelope_hold = 1;
    sound.envelope_alternate = (r13 >> 2) & 0x01;
  }
  sound.envelope_volume = static_cast<uint8_t>(sound.envelope_attack ^ 15);
}

std::vector<float> take_audio_samples(SoundGenerator& sound) {
  SampleQueue& queue = sound.samples;
  std::vector<float> out;
  out.reserve(queue.count);
  uint32_t index = queue.head;
  for (uint32_t i = 0; i < queue.count; ++i) {
    out.push_back(queue.ring[index]);
    index = index + 1 == SOUND_QUEUE_CAPACITY ? 0 : index + 1;
  }
  queue.head = 0;
  queue.count = 0;
  return out;
}

uint32_t queued_sample_count(const SoundGenerator& sound) { return sound.samples.count; }

}  // namespace corvina
