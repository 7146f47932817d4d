#pragma once
// Sound. Clips are addressed by name: Sound/<name>.ogg, .wav or .mp3 under the
// resource root, or, when no file has the name, a tone synthesised from it, so
// the game is never mute. An AudioSource is a scene node playing one clip at a
// time; the game's sound manager keeps a set of them as its channels.
//
// Backends: the SDL mixer (one mixer channel per source, 44100 Hz stereo) or, for
// tests and headless runs, the recording backend: no device, a source plays for
// its clip's length in real engine time (Time::realTicks), and every Play, Stop,
// Pause and UnPause lands in Audio::Recorded(). Without a sound device the mixer
// choice falls back to recording. Before Audio::Init nothing sounds or records.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"
#include "engine/Time.h"

namespace eng {

class AudioBackend;

// Makes a clip's samples; nullopt with the reason in `error` when it cannot.
using AudioDecoder = std::function<std::optional<std::vector<int16_t>>(std::string& error)>;

// Samples: interleaved stereo 16-bit at 44100 Hz. A clip may know its length
// before its samples, which are then made the first time they are asked for (a
// mixer starting the clip), so a headless run never pays for the conversion.
class AudioClip : public std::enable_shared_from_this<AudioClip> {
 public:
  static constexpr int kFrequency = 44100;
  static constexpr int kChannels = 2;

  AudioClip(std::string name, std::vector<int16_t> samples, bool synthesized)
      : name_(std::move(name)),
        frames_(samples.size() / kChannels),
        samples_(std::move(samples)),
        synthesized_(synthesized) {}
  // `decode` should give exactly `frames` frames; other output is logged and
  // fitted (silence when it fails), so the length never changes.
  AudioClip(std::string name, size_t frames, AudioDecoder decode, bool synthesized)
      : name_(std::move(name)), frames_(frames), synthesized_(synthesized), decode_(std::move(decode)) {}
  const std::string& name() const { return name_; }
  const std::vector<int16_t>& samples() const;  // made here on first use
  bool decoded() const { return !decode_; }
  size_t frames() const { return frames_; }
  double length() const { return double(frames()) / kFrequency; }  // seconds
  bool synthesized() const { return synthesized_; }

  // This clip resampled for `pitch` (clamped to [kMinPitch, kMaxPitch]); made
  // once per pitch (to 1/1000) and kept, its samples made when first asked for.
  std::shared_ptr<const AudioClip> AtPitch(float pitch) const;
  static constexpr float kMinPitch = 0.05f;
  static constexpr float kMaxPitch = 4.f;

 private:
  std::string name_;
  size_t frames_;
  mutable std::vector<int16_t> samples_;
  bool synthesized_;
  mutable AudioDecoder decode_;  // until the samples are made
  mutable std::map<int, std::shared_ptr<const AudioClip>> pitched_;
};

// One entry of the recording backend's list.
struct AudioEvent {
  enum Kind { Play, Stop, Pause, UnPause };
  int64_t frame = 0;
  int source = 0;
  std::string sourceName;
  std::string clip;  // "" when the source had none
  bool loop = false;
  float volume = 1;
  float pitch = 1;
  Kind event = Play;
};

class AudioSource : public Node {
 public:
  AudioSource();
  ~AudioSource() override;

  int id() const { return id_; }
  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  void setClip(std::shared_ptr<const AudioClip> c) { clip_ = std::move(c); }
  void setClip(std::string_view name);  // Audio::GetClip
  bool loop() const { return loop_; }
  // Turning loop off while playing ends the sound at the end of the current
  // round; turning it on counts from the next Play.
  void setLoop(bool on);
  float volume() const { return volume_; }
  void setVolume(float v);  // clamped to 0..1; heard at once
  float pitch() const { return pitch_; }
  void setPitch(float p) { pitch_ = p; }  // from the next Play

  // Starts the clip from its beginning (again, if it plays). A source whose node
  // is inactive plays nothing, as disabling a node silences its sound.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const;  // false while paused
  bool isPaused() const { return state_ == State::Paused; }
  // Seconds into the clip (its own time, so pitch 2 runs it twice as fast).
  double time() const;
  // Seconds one round of the clip lasts at the source's pitch; 0 without a clip.
  double length() const;

 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Audio;
  enum class State { Stopped, Playing, Paused };
  void Record(AudioEvent::Kind kind) const;
  void Halt();  // back to Stopped, nothing recorded
  Ticks Elapsed() const;

  int id_;
  std::shared_ptr<const AudioClip> clip_, playing_;
  bool loop_ = false;
  bool playingLoops_ = false;
  float volume_ = 1, pitch_ = 1;
  double clipSeconds_ = 0;  // unpitched length of the clip playing
  State state_ = State::Stopped;
  Ticks start_ = 0, pausedAt_ = 0, end_ = 0;  // real ticks; end_ unused while looping
};

class Audio {
 public:
  enum class Backend { None, Mixer, Recording };
  // Opens the backend (closing any open one) and answers the one in use: the
  // mixer falls back to Recording with one log line when there is no device.
  static Backend Init(Backend wanted);
  // Stops every source and closes the backend; safe to call twice.
  static void Shutdown();
  static Backend backend();

  // The clip of this name: its file under Sound/, else a synthesised one. Kept
  // once made; never null. Its samples are converted here when the mixer is in
  // use, else when a mixer first starts it.
  static std::shared_ptr<const AudioClip> GetClip(std::string_view name);
  // The file a clip name would be read from, if there is one.
  static std::string ClipFile(std::string_view name);

  static const std::vector<AudioEvent>& Recorded();
  static void ClearRecorded();
  // The most events kept, the newest (16384 unless set, until Shutdown); 0
  // keeps none, for a run whose record nobody reads.
  static void SetRecordLimit(size_t events);

 private:
  friend class AudioSource;
  static AudioBackend* current();
  static void Add(AudioSource* s);
  static void Remove(AudioSource* s);
  static void Record(AudioEvent e);
  static bool ReadyToPlay();
};

}  // namespace eng
