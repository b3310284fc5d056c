#include "core/chips/sound.h"

#include <algorithm>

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

// Appends `n` samples of 0.0, as n push_sample calls would (the oldest
// dropped once the queue is full), a span at a time.
void push_silence(SampleQueue& queue, uint32_t n) {
  if (n == 0) return;
  if (queue.ring.empty()) queue.ring.resize(SOUND_QUEUE_CAPACITY);
  if (n >= SOUND_QUEUE_CAPACITY) {
    std::fill(queue.ring.begin(), queue.ring.end(), 0.0F);
    queue.head = 0;
    queue.count = SOUND_QUEUE_CAPACITY;
    return;
  }
  if (queue.count + n > SOUND_QUEUE_CAPACITY) {
    const uint32_t dropped = queue.count + n - SOUND_QUEUE_CAPACITY;
    queue.head = (queue.head + dropped) % SOUND_QUEUE_CAPACITY;
    queue.count -= dropped;
  }
  const uint32_t tail = (queue.head + queue.count) % SOUND_QUEUE_CAPACITY;
  const uint32_t before_wrap = std::min(n, SOUND_QUEUE_CAPACITY - tail);
  std::fill_n(queue.ring.begin() + tail, before_wrap, 0.0F);
  std::fill_n(queue.ring.begin(), n - before_wrap, 0.0F);
  queue.count += n;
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

// The mixer and amplitude registers: all that the mix reads.
void decode_levels(SoundRegisterSnapshot& snapshot, const std::array<uint8_t, 16>& registers) {
  snapshot.mixer = registers[7];
  for (int k = 0; k < 3; ++k) snapshot.amplitudes[k] = registers[8 + k] & 0x1F;
}

// The periods, needed only by a call in which the counters advance.
void decode_periods(SoundRegisterSnapshot& snapshot, const std::array<uint8_t, 16>& registers) {
  for (int k = 0; k < 3; ++k) {
    const uint32_t period = ((registers[2 * k + 1] & 0x0FU) << 8) | registers[2 * k];
    snapshot.tone_periods[k] = period == 0 ? 1 : period;
  }
  const uint32_t noise_period = registers[6] & 0x1FU;
  snapshot.noise_period = noise_period == 0 ? 1 : noise_period;
  const uint32_t envelope_period = registers[11] | (static_cast<uint32_t>(registers[12]) << 8);
  snapshot.envelope_period = envelope_period == 0 ? 1 : envelope_period;
}

// Advances of a counter that counts up to `period` (a value at or above it
// ends the count at the next advance, as on the chip) over `advances` steps:
// returns how many times it wrapped and leaves the count where it ends.
template <class Counter>
uint32_t advance_counter_by(Counter& counter, uint32_t period, uint32_t advances) {
  const uint32_t to_first = counter + 1U >= period ? 1 : period - counter;
  if (advances < to_first) {
    counter = static_cast<Counter>(counter + advances);
    return 0;
  }
  const uint32_t after_first = advances - to_first;
  counter = static_cast<Counter>(after_first % period);
  return 1 + after_first / period;
}

// advance_counters run `advances` times at once, for a call in which the mix
// does not read the counters' outputs (every amplitude 0): the same counters,
// flip-flops, noise register and envelope at the end.
void advance_counters_by(SoundGenerator& sound, const SoundRegisterSnapshot& snapshot, uint32_t advances) {
  if (advances == 0) return;
  for (int k = 0; k < 3; ++k) {
    const uint32_t flips = advance_counter_by(sound.tone_counters[k], snapshot.tone_periods[k], advances);
    sound.tone_outputs[k] = static_cast<uint8_t>(sound.tone_outputs[k] ^ (flips & 1U));
  }
  // The shift register steps on every second wrap: those where the half flag
  // was set.
  const uint32_t noise_wraps = advance_counter_by(sound.noise_counter, snapshot.noise_period, advances);
  const uint32_t noise_steps = sound.noise_half != 0 ? (noise_wraps + 1) / 2 : noise_wraps / 2;
  sound.noise_half = static_cast<uint8_t>(sound.noise_half ^ (noise_wraps & 1U));
  for (uint32_t i = 0; i < noise_steps; ++i) {
    const uint32_t w = sound.noise_lfsr;
    sound.noise_lfsr = (((w ^ (w >> 3)) & 1U) << 16) | (w >> 1);
  }
  const uint32_t envelope_wraps = advance_counter_by(sound.envelope_counter, snapshot.envelope_period, advances);
  const uint32_t envelope_steps = sound.envelope_half != 0 ? (envelope_wraps + 1) / 2 : envelope_wraps / 2;
  sound.envelope_half = static_cast<uint8_t>(sound.envelope_half ^ (envelope_wraps & 1U));
  for (uint32_t i = 0; i < envelope_steps && sound.envelope_holding == 0; ++i) step_envelope(sound);
}

// run_sound for a call whose every tick outputs 0.0 (every amplitude 0, no
// tape signal): the running sum stays as it is, so only whole samples are
// counted out, and the counters advance in closed form.
void run_silent_sound(SoundGenerator& sound, const std::array<uint8_t, 16>& registers, uint32_t ticks) {
  // The counters step on each tick that finds the prescaler at 7.
  const uint32_t to_first_advance = 7 - sound.prescaler;
  const uint32_t advances = ticks > to_first_advance ? (ticks - to_first_advance - 1) / 8 + 1 : 0;
  sound.prescaler = (sound.prescaler + ticks) & 7U;
  if (advances != 0) {
    SoundRegisterSnapshot snapshot;
    decode_periods(snapshot, registers);
    advance_counters_by(sound, snapshot, advances);
  }
  // The phase gains SOUND_SAMPLE_RATE a tick and emits a sample each time it
  // passes AY_CLOCK_HZ; after the last one it holds less than one tick's gain,
  // so the ticks since then are what it holds over SOUND_SAMPLE_RATE.
  const uint32_t phase = sound.resample_phase;
  const uint64_t reached = phase + uint64_t{ticks} * SOUND_SAMPLE_RATE;
  const auto samples = static_cast<uint32_t>(reached / AY_CLOCK_HZ);
  sound.resample_phase = static_cast<uint32_t>(reached % AY_CLOCK_HZ);
  if (samples == 0) {
    sound.sample_count += ticks;
    return;
  }
  // The first sample ends the sum carried in; every later one is silence.
  const uint32_t to_first_sample =
      (AY_CLOCK_HZ - phase + SOUND_SAMPLE_RATE - 1) / SOUND_SAMPLE_RATE;
  push_sample(sound.samples, sound.sample_sum / static_cast<float>(sound.sample_count + to_first_sample));
  push_silence(sound.samples, samples - 1);
  sound.sample_sum = 0.0F;
  sound.sample_count = sound.resample_phase / SOUND_SAMPLE_RATE;
}

}  // namespace

SoundRegisterSnapshot snapshot_sound_registers(const std::array<uint8_t, 16>& registers) {
  SoundRegisterSnapshot snapshot;
  decode_levels(snapshot, registers);
  decode_periods(snapshot, registers);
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
    const uint32_t amplitude = snapshot.amplitudes[k];
    const uint32_t volume = (amplitude & 0x10U) != 0 ? sound.envelope_volume : (amplitude & 0x0FU);
    // A silent channel reads entry 0, which is 0.0: no branch on the gate.
    const uint32_t gate = 0U - (tone_on & noise_on);
    sum += VOLUME_TABLE[volume & gate & 0x0FU];
  }
  return sum / 3.0F;
}

void run_sound(SoundGenerator& sound, const std::array<uint8_t, 16>& registers, uint32_t ticks) {
  if (ticks == 0) return;
  // Silence costs no per-tick work: adding 0.0 leaves every sum as it is.
  if (((registers[8] | registers[9] | registers[10]) & 0x1F) == 0 && sound.tape_level == 0.0F) {
    run_silent_sound(sound, registers, ticks);
    return;
  }
  // Most calls are one instruction's 1-6 ticks, and in most of them the 125 kHz
  // counters do not move: decode the periods only for a call in which they do.
  SoundRegisterSnapshot snapshot;
  decode_levels(snapshot, registers);
  if (sound.prescaler + ticks >= 8) decode_periods(snapshot, registers);
  // The output only changes at a 125 kHz counter step, so the ticks are taken
  // in runs between counter steps, split where an output sample falls due.
  // The per-tick state lives in locals for the whole call.
  const float tape_level = sound.tape_level;
  float level = tape_level + mix_sound(sound, snapshot);
  // With every amplitude at 0 the mix is silent whatever the counters do.
  const bool mix_follows_counters =
      (snapshot.amplitudes[0] | snapshot.amplitudes[1] | snapshot.amplitudes[2]) != 0;
  uint32_t prescaler = sound.prescaler;
  uint32_t phase = sound.resample_phase;
  float sum = sound.sample_sum;
  uint32_t count = sound.sample_count;
  // Ticks until the phase reaches the next output sample: at least 1.
  uint32_t to_sample = (AY_CLOCK_HZ - phase + SOUND_SAMPLE_RATE - 1) / SOUND_SAMPLE_RATE;
  uint32_t remaining = ticks;
  while (remaining != 0) {
    uint32_t run;
    if (prescaler == 7) {
      // The eighth tick steps the counters before its own output is summed.
      prescaler = 0;
      // The mix can only change when an output did: recompute it then alone.
      if (advance_counters(sound, snapshot) && mix_follows_counters) {
        level = tape_level + mix_sound(sound, snapshot);
      }
      run = 1;
    } else {
      run = 7 - prescaler;
      if (remaining < run) run = remaining;
      prescaler += run;
    }
    remaining -= run;
    // One addition per tick, in tick order, so the sums do not depend on how
    // the ticks were split into calls.
    while (run >= to_sample) {
      for (uint32_t i = 0; i < to_sample; ++i) sum = level + sum;
      count += to_sample;
      run -= to_sample;
      phase = phase + to_sample * SOUND_SAMPLE_RATE - AY_CLOCK_HZ;
      push_sample(sound.samples, sum / static_cast<float>(count));
      sum = 0.0F;
      count = 0;
      to_sample = (AY_CLOCK_HZ - phase + SOUND_SAMPLE_RATE - 1) / SOUND_SAMPLE_RATE;
    }
    for (uint32_t i = 0; i < run; ++i) sum = level + sum;
    count += run;
    phase += run * SOUND_SAMPLE_RATE;
    to_sample -= run;
  }
  sound.prescaler = prescaler;
  sound.resample_phase = phase;
  sound.sample_sum = sum;
  sound.sample_count = count;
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
