/*
 * Derives sound from a name alone: Make splits off trailing digits, seeds a Random with a hash of
 * the text, and has Effect or Music add notes into a mono float buffer, which it then converts to
 * 16 bits on both channels. The random draws happen in a fixed order, so adding, removing or
 * moving one changes what existing names sound like. Resample works on finished samples and takes
 * no part in the synthesis.
 */
#include "engine/Synth.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Random.h"

namespace eng::Synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Major pentatonic: every figure built on it sounds friendly, whatever the hash.
constexpr int kScale[] = {0, 2, 4, 7, 9};

double NoteHz(int step, int baseMidi) {
  // Rounds the octave down for negative steps too, so the degree stays within kScale: step -1
  // gives octave -1, degree 4, three semitones below the base. Plain division would give degree
  // -1.
  const int octave = step >= 0 ? step / 5 : -((-step + 4) / 5);
  const int degree = step - octave * 5;
  const int midi = baseMidi + octave * 12 + kScale[degree];
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

enum class Wave { Sine, Triangle, Soft, Bell };

double Sample(Wave w, double phase) {
  const double s = std::sin(kTwoPi * phase);
  switch (w) {
    case Wave::Sine: return s;
    case Wave::Triangle: {
      // Starts at -1 where the other waves start at 0; the envelope in AddNote is 0 on the first
      // frame, which hides the jump.
      const double f = phase - std::floor(phase);
      return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
    }
    case Wave::Soft: return 0.8 * s + 0.2 * std::sin(3 * kTwoPi * phase);
    case Wave::Bell: return 0.7 * s + 0.3 * std::sin(2 * kTwoPi * phase);
  }
  return s;
}

// Adds one note into `mono` from `start` for `frames` frames.
void AddNote(std::vector<float>& mono, size_t start, size_t frames, double hz, Wave wave, float peak,
             double attack, double decay) {
  const size_t end = std::min(mono.size(), start + frames);
  const double attackFrames = std::max(1.0, attack * kRate);
  for (size_t i = start; i < end; ++i) {
    const double t = double(i - start);
    // A linear rise, an exponential fall to about 37% after `decay` seconds, and a linear fade
    // measured from the clamped end, so a note cut by the buffer still fades out.
    const double env = std::min(1.0, t / attackFrames) * std::exp(-t / (decay * kRate)) *
                       std::min(1.0, double(end - i) / attackFrames);  // no click at the end
    mono[i] += static_cast<float>(peak * env * Sample(wave, hz * t / kRate));
  }
}

// Splits "combo3" into "combo" and 3.
void SplitNumber(std::string_view name, std::string_view& stem, int& number) {
  size_t cut = name.size();
  while (cut > 0 && name[cut - 1] >= '0' && name[cut - 1] <= '9') --cut;
  stem = name.substr(0, cut);
  number = 0;
  // Stops once the value reaches 100, so a long run of digits cannot overflow: "x12345" gives 123.
  for (size_t i = cut; i < name.size() && number < 100; ++i) number = number * 10 + (name[i] - '0');
}

std::vector<float> Effect(Random& rng, int baseMidi) {
  const int notes = rng.Range(2, 4);
  const double noteSeconds = rng.Range(0.05f, 0.11f);
  const Wave wave = static_cast<Wave>(rng.Range(0, 4));
  const size_t noteFrames = static_cast<size_t>(noteSeconds * kRate);
  const size_t tail = static_cast<size_t>(0.08 * kRate);
  std::vector<float> mono(noteFrames * size_t(notes) + tail, 0.f);
  int step = 0;
  for (int n = 0; n < notes; ++n) {
    // Earlier notes ring half a note into the next, so at most two overlap and peak at 0.9, below
    // clipping. The last one fills the tail exactly.
    const size_t len = n == notes - 1 ? noteFrames + tail : noteFrames + noteFrames / 2;
    AddNote(mono, noteFrames * size_t(n), len, NoteHz(step, baseMidi), wave, 0.45f, 0.004, noteSeconds * 0.9);
    step += rng.Pick({-2, -1, 1, 2, 3});
  }
  return mono;
}

std::vector<float> Music(Random& rng, int baseMidi) {
  constexpr int kNotes = 16;
  const double beat = 0.3;
  const size_t beatFrames = static_cast<size_t>(beat * kRate);
  std::vector<float> mono(beatFrames * kNotes, 0.f);
  const Wave wave = rng.Chance(0.5f) ? Wave::Sine : Wave::Bell;
  int step = 0;
  for (int n = 0; n < kNotes; ++n) {
    // A gentle walk that comes home at the end, so the loop joins.
    if (n == kNotes - 1) step = 0;
    // Each note fades out within its own beat, so nothing is cut off where the loop restarts.
    AddNote(mono, beatFrames * size_t(n), beatFrames, NoteHz(step + 5, baseMidi), wave, 0.16f, 0.02, beat * 0.8);
    step = std::clamp(step + rng.Pick({-2, -1, -1, 0, 1, 1, 2}), -3, 5);
  }
  // A soft root and fifth under each half bar.
  for (int bar = 0; bar < kNotes / 2; ++bar) {
    // Steps -5 and -2 reach NoteHz: an octave below the base, and five semitones below it in every
    // fourth pass.
    const int root = (bar % 4 == 3) ? 3 : 0;
    AddNote(mono, beatFrames * 2 * size_t(bar), beatFrames * 2, NoteHz(root - 5, baseMidi), Wave::Sine, 0.10f,
            0.05, beat * 3);
  }
  return mono;
}

}  // namespace

uint64_t Hash(std::string_view text) {
  uint64_t h = 0xCBF29CE484222325ull;
  // Bytes are read unsigned; sign extension would change the hash of non-ASCII names.
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

std::vector<int16_t> Make(std::string_view name) {
  std::string_view stem;
  int number = 0;
  SplitNumber(name, stem, number);
  const bool music = name.size() >= 3 && name.substr(name.size() - 3) == "bgm";
  // Music keeps the whole name: "play_bgm1" and "play_bgm2" are different tunes.
  Random rng(Hash(music ? name : stem));
  // Numbered effects share a stem, hence a seed and a figure; only the base moves, two semitones a
  // number: "combo1" adds 2, "combo4" adds 8, and 12 or more adds 24.
  const int baseMidi = (music ? 55 : 64) + rng.Range(0, 12) + (music ? 0 : 2 * std::min(number, 12));
  std::vector<float> mono = music ? Music(rng, baseMidi) : Effect(rng, baseMidi);
  std::vector<int16_t> out(mono.size() * kChannels);
  for (size_t i = 0; i < mono.size(); ++i) {
    const float v = std::clamp(mono[i], -1.f, 1.f);
    const auto s = static_cast<int16_t>(std::lrint(v * 32767.f));
    out[i * 2] = s;
    out[i * 2 + 1] = s;
  }
  return out;
}

std::vector<int16_t> Resample(const std::vector<int16_t>& samples, int channels, double pitch) {
  if (channels <= 0 || pitch <= 0) return samples;
  const size_t frames = samples.size() / size_t(channels);
  if (frames == 0 || pitch == 1.0) return samples;
  // Five frames at pitch 2 give 3, read at 0, 2 and 4. At pitch 0.5 they give 10, the last read at
  // 4.5, where both neighbours clamp to the final frame.
  const auto outFrames = static_cast<size_t>(std::ceil(double(frames) / pitch));
  std::vector<int16_t> out(outFrames * size_t(channels));
  for (size_t i = 0; i < outFrames; ++i) {
    const double pos = double(i) * pitch;
    const auto a = std::min(static_cast<size_t>(pos), frames - 1);
    const size_t b = std::min(a + 1, frames - 1);
    const double f = pos - double(a);
    for (int c = 0; c < channels; ++c) {
      const double v = samples[a * size_t(channels) + size_t(c)] * (1 - f) + samples[b * size_t(channels) + size_t(c)] * f;
      out[i * size_t(channels) + size_t(c)] = static_cast<int16_t>(std::lrint(v));
    }
  }
  return out;
}

}  // namespace eng::Synth
