#pragma once
// What Audio asks of a backend (the SDL mixer or the recording one), and the
// decoding of clip files. Internal to engine/Audio*.cpp (and their tests).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Audio.h"

namespace eng {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Sources are known by id; Start replaces whatever the source played.
  virtual void Start(int source, std::shared_ptr<const AudioClip> pcm, bool loop, float volume) = 0;
  virtual void Stop(int source) = 0;
  virtual void Pause(int source) = 0;
  virtual void Resume(int source) = 0;
  virtual void SetVolume(int source, float volume) = 0;
  // A looping source stops after this many more seconds (its loop was turned off).
  virtual void EndAfter(int source, double seconds) = 0;
  // Whether the device still sounds the source; the recording backend has no
  // device, so the source's own clock decides there.
  virtual bool Sounding(int source) const = 0;
  virtual void Release(int source) = 0;  // the source is gone
  virtual bool recording() const = 0;
};

// The SDL mixer at 44100 Hz stereo 16-bit; nullptr (after one log line) when no
// device opens.
std::unique_ptr<AudioBackend> MakeMixerBackend();
std::unique_ptr<AudioBackend> MakeRecordingBackend();

// A .wav, .ogg or .mp3 file as a clip of interleaved stereo 16-bit at 44100 Hz:
// its length in frames, and either its samples or, for a mono or stereo wave
// file, the decoder that converts them when first asked (the length is worked
// out from the header as SDL's conversion makes it). nullopt (with the reason in `error`) when it
// cannot be read. Compressed files are decoded at once by the mixer, opened on
// SDL's dummy driver when no real one is open. With `lengthOnly` a wave
// file's data is not kept for its decoder, which reads the file again: a run
// that never plays it (headless) holds its length alone.
struct SoundFile {
  size_t frames = 0;
  std::vector<int16_t> samples;  // when there is no decoder
  AudioDecoder decode;
};
std::optional<SoundFile> OpenSoundFile(const std::string& path, std::string& error, bool lengthOnly = false);
void CloseDecoder();

}  // namespace eng
