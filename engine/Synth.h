#pragma once
// Stand-in sounds made from a clip's name, so a clip without a file is still
// heard and each name sounds its own: a short 2-3 note figure for an effect, a
// longer gentle phrase that loops cleanly for a name ending in "bgm". The same
// name always gives the same samples. A trailing number raises the pitch step by
// step ("combo1" to "combo4" climb).
#include <cstdint>
#include <string_view>
#include <vector>

namespace eng::Synth {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

// Interleaved stereo 16-bit samples at kRate.
std::vector<int16_t> Make(std::string_view name);

// Plays `samples` faster (pitch > 1: shorter, higher) by linear resampling;
// frames out = ceil(frames in / pitch).
std::vector<int16_t> Resample(const std::vector<int16_t>& samples, int channels, double pitch);

// Stable 64-bit FNV-1a hash of the text (the synthesis depends on it).
uint64_t Hash(std::string_view text);

}  // namespace eng::Synth
