/*
 * Plays clips through SDL_mixer, or drops the requests when recording, and turns sound files into
 * interleaved 16-bit samples. OpenSoundFile chooses by extension: wave files go through SDL's
 * loader and converter, all others through the mixer's decoder. A common wave's length is computed
 * without converting it, so its samples can be made later by the decoder it returns. The mixer is
 * one per process: decoding uses whichever is open and opens one itself only when there is none,
 * which CloseDecoder later undoes.
 */
#include "engine/AudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Resources.h"

namespace eng {
namespace {

constexpr int kChunkFrames = 1024;

// Mix_QuerySpec returns how many times the device has been opened, so zero means there is no
// mixer.
bool MixerOpen() {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  return Mix_QuerySpec(&freq, &format, &channels) != 0;
}

// Clamping comes first because Mix_Volume treats a negative value as a query and changes nothing.
// With a maximum of 128, 0.5 gives 64.
int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }

// A source gets a mixer channel at its first Start and holds it until Release, even while silent.
// For a source without one, the other calls do nothing.
class MixerBackend final : public AudioBackend {
 public:
  ~MixerBackend() override {
    // Chunks are freed while the mixer is still open; the calls after that undo those of
    // MakeMixerBackend in reverse order.
    for (auto& [id, v] : voices_) Clear(v);
    voices_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Start(int source, std::shared_ptr<const AudioClip> pcm, bool loop, float volume) override {
    Voice& v = VoiceOf(source);
    // Done before the empty check, so starting a null or empty clip still silences what the source
    // played.
    Clear(v);
    if (!pcm || pcm->frames() == 0) return;
    v.pcm = std::move(pcm);
    const auto& s = v.pcm->samples();
    // The chunk points into the clip's samples, which the voice keeps alive.
    v.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(s.data())),
                                static_cast<Uint32>(s.size() * sizeof(int16_t)));
    if (!v.chunk) {
      Debug::LogWarning(Debug::Str("sound ", v.pcm->name(), " not played: ", Mix_GetError()));
      v.pcm.reset();
      return;
    }
    // Set on every start, because a reused channel keeps the volume of its previous source.
    Mix_Volume(v.channel, MixVolume(volume));
    // -1 repeats without end, 0 plays once. After a failure the voice keeps its chunk until the
    // next Clear, but Sounding is false since the channel is not playing.
    if (Mix_PlayChannel(v.channel, v.chunk, loop ? -1 : 0) < 0)
      Debug::LogWarning(Debug::Str("sound ", v.pcm->name(), " not played: ", Mix_GetError()));
  }
  void Stop(int source) override {
    if (auto it = voices_.find(source); it != voices_.end()) Clear(it->second);
  }
  void Pause(int source) override {
    if (auto it = voices_.find(source); it != voices_.end()) Mix_Pause(it->second.channel);
  }
  void Resume(int source) override {
    if (auto it = voices_.find(source); it != voices_.end()) Mix_Resume(it->second.channel);
  }
  void SetVolume(int source, float volume) override {
    if (auto it = voices_.find(source); it != voices_.end()) Mix_Volume(it->second.channel, MixVolume(volume));
  }
  void EndAfter(int source, double seconds) override {
    auto it = voices_.find(source);
    if (it == voices_.end() || !it->second.chunk) return;
    // At least 1 ms, since zero or less would cancel the expiry instead: 0.0004 s rounds to 0 and
    // becomes 1.
    Mix_ExpireChannel(it->second.channel, std::max(1, static_cast<int>(std::lround(seconds * 1000))));
  }
  // A paused channel still counts, as Mix_Playing does not look at pausing.
  bool Sounding(int source) const override {
    auto it = voices_.find(source);
    return it != voices_.end() && it->second.chunk && Mix_Playing(it->second.channel) != 0;
  }
  void Release(int source) override {
    auto it = voices_.find(source);
    if (it == voices_.end()) return;
    // Halted before its channel goes back to free_, so that the next source to take it does not
    // inherit the sound.
    Clear(it->second);
    free_.push_back(it->second.channel);
    voices_.erase(it);
  }
  bool recording() const override { return false; }

 private:
  struct Voice {
    int channel = 0;
    Mix_Chunk* chunk = nullptr;
    std::shared_ptr<const AudioClip> pcm;
  };
  // Finds the source's voice or makes one, preferring a released channel over one not used yet.
  Voice& VoiceOf(int source) {
    auto it = voices_.find(source);
    if (it != voices_.end()) return it->second;
    int ch;
    if (!free_.empty()) {
      ch = free_.back();
      free_.pop_back();
    } else {
      // The pool grows only when every channel has been handed out and none is free: 32 at the
      // first source, 64 when a 33rd is held at once. It never shrinks, as that would halt
      // channels.
      if (used_ == allocated_) {
        allocated_ = std::max(32, allocated_ * 2);
        Mix_AllocateChannels(allocated_);
      }
      ch = used_++;
    }
    Voice& v = voices_[source];
    v.channel = ch;
    return v;
  }
  // The order matters: the mixer's thread may be reading the samples until the channel is halted,
  // and the chunk points into them until it is freed. Clearing twice does no harm.
  static void Clear(Voice& v) {
    Mix_HaltChannel(v.channel);
    if (v.chunk) Mix_FreeChunk(v.chunk);  // a quick-loaded chunk leaves the samples alone
    v.chunk = nullptr;
    v.pcm.reset();
  }

  std::map<int, Voice> voices_;
  std::vector<int> free_;
  // used_ counts the channels ever handed out and is not lowered by Release, which puts them in
  // free_.
  int allocated_ = 0, used_ = 0;
};

class RecordingBackend final : public AudioBackend {
 public:
  void Start(int, std::shared_ptr<const AudioClip>, bool, float) override {}
  void Stop(int) override {}
  void Pause(int) override {}
  void Resume(int) override {}
  void SetVolume(int, float) override {}
  void EndAfter(int, double) override {}
  bool Sounding(int) const override { return true; }
  void Release(int) override {}
  bool recording() const override { return true; }
};

// The final 0 allows no change of format, so the device takes exactly the clips' layout. Start
// relies on this to play raw samples, and DecodeCompressed to read a chunk as 16-bit stereo.
bool OpenMixer() {
  return Mix_OpenAudioDevice(AudioClip::kFrequency, AUDIO_S16SYS, AudioClip::kChannels, kChunkFrames, nullptr, 0) == 0;
}

bool g_decoderOpen = false;  // a mixer of our own on the dummy driver, for decoding only

// A wave file's data as SDL_LoadWAV gives it, owned.
struct Wav {
  SDL_AudioSpec spec{};
  // Shared, so that copies of a Wav, such as those inside a copied decoder, use one buffer.
  std::shared_ptr<Uint8> data;
  Uint32 len = 0;
};

// SDL returns 0 when nothing needs converting and 1 when something does; only a negative result is
// an error.
bool BuildConversion(SDL_AudioCVT& cvt, const SDL_AudioSpec& spec) {
  return SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, AudioClip::kChannels,
                           AudioClip::kFrequency) >= 0;
}

std::optional<std::vector<int16_t>> ConvertWav(const Wav& wav, std::string& error) {
  SDL_AudioCVT cvt;
  if (!BuildConversion(cvt, wav.spec)) {
    error = SDL_GetError();
    return std::nullopt;
  }
  // SDL converts in place, so the buffer must hold the largest intermediate form, len_mult times
  // the input.
  std::vector<Uint8> work(size_t(wav.len) * size_t(std::max(cvt.len_mult, 1)));
  std::copy_n(wav.data.get(), wav.len, work.begin());
  cvt.buf = work.data();
  cvt.len = static_cast<int>(wav.len);
  if (SDL_ConvertAudio(&cvt) != 0) {
    error = SDL_GetError();
    return std::nullopt;
  }
  // Rounded down to whole stereo frames: 10 bytes are 5 samples, of which 4 are kept.
  std::vector<int16_t> pcm(size_t(cvt.len_cvt) / sizeof(int16_t) / AudioClip::kChannels * AudioClip::kChannels);
  if (!pcm.empty()) std::memcpy(pcm.data(), work.data(), pcm.size() * sizeof(int16_t));
  return pcm;
}

// The frames ConvertWav makes, followed through the length changes of SDL's
// filters: to float, mono to stereo, resampling, to 16-bit. nullopt for other
// filter chains (more channels, foreign byte order, a buffer SDL cannot size),
// which are converted at once instead. A test holds this to real conversions.
std::optional<size_t> ConvertedFrames(const Wav& wav, const SDL_AudioCVT& cvt) {
  constexpr int64_t kStereoFloat = AudioClip::kChannels * sizeof(float);
  const int64_t len = wav.len;
  if (len == 0) return std::nullopt;  // SDL refuses an empty buffer: the file stays unreadable
  if (!cvt.needed) return size_t(len) / sizeof(int16_t) / AudioClip::kChannels;
  const int bytes = SDL_AUDIO_BITSIZE(wav.spec.format) / 8;
  const int64_t room = len * cvt.len_mult;
  if (SDL_AUDIO_ISBIGENDIAN(wav.spec.format) || (wav.spec.channels != 1 && wav.spec.channels != 2) ||
      (bytes != 1 && bytes != 2 && bytes != 4) || room > INT_MAX)
    return std::nullopt;
  // One second of 16-bit mono at 22050 Hz is 44100 bytes: 88200 as float, 176400 in stereo, 352800
  // once resampled if the room allows, then 176400 as 16-bit, which is 44100 frames.
  int64_t n = len * (4 / bytes);
  if (wav.spec.channels == 1) n *= 2;
  if (wav.spec.freq != AudioClip::kFrequency) {
    // The resampler's own arithmetic: whole frames, truncated, within the room left.
    const int64_t wanted = n / kStereoFloat * AudioClip::kFrequency / wav.spec.freq;
    n = std::min(wanted, (room - n) / kStereoFloat) * kStereoFloat;
  }
  n /= 2;  // float to 16-bit
  return size_t(n) / sizeof(int16_t) / AudioClip::kChannels;
}

bool LoadWav(const std::string& path, Wav& wav, std::string& error) {
  Uint8* buf = nullptr;
  if (!SDL_LoadWAV(path.c_str(), &wav.spec, &buf, &wav.len)) {
    error = SDL_GetError();
    return false;
  }
  wav.data.reset(buf, SDL_FreeWAV);
  return true;
}

std::optional<SoundFile> OpenWav(const std::string& path, std::string& error, bool lengthOnly) {
  Wav wav;
  if (!LoadWav(path, wav, error)) return std::nullopt;
  SDL_AudioCVT cvt;
  // Checked here so that a format SDL cannot convert fails on opening, not when the clip is first
  // played.
  if (!BuildConversion(cvt, wav.spec)) {
    error = SDL_GetError();
    return std::nullopt;
  }
  SoundFile f;
  if (auto frames = ConvertedFrames(wav, cvt)) {
    f.frames = *frames;
    if (lengthOnly)  // the file is read again if a mixer ever starts the clip
      f.decode = [path](std::string& e) -> std::optional<std::vector<int16_t>> {
        Wav again;
        if (!LoadWav(path, again, e)) return std::nullopt;
        return ConvertWav(again, e);
      };
    else
      f.decode = [wav = std::move(wav)](std::string& e) { return ConvertWav(wav, e); };
    return f;
  }
  // The length could not be predicted, so the samples are made now and returned without a decoder,
  // even with lengthOnly.
  auto pcm = ConvertWav(wav, error);
  if (!pcm) return std::nullopt;
  f.frames = pcm->size() / AudioClip::kChannels;
  f.samples = std::move(*pcm);
  return f;
}

// A compressed file decoded whole by the mixer, opened on SDL's dummy driver
// when no real one is open.
std::optional<std::vector<int16_t>> DecodeCompressed(const std::string& path, std::string& error) {
  if (!MixerOpen()) {
    // Decoding must never reach a real device in a headless run.
    const bool pickDummy = SDL_WasInit(SDL_INIT_AUDIO) == 0;
    if (pickDummy) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (pickDummy) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!up) {
      error = Debug::Str("no decoder (", SDL_GetError(), ")");
      return std::nullopt;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (!OpenMixer()) {
      error = Debug::Str("no decoder (", Mix_GetError(), ")");
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return std::nullopt;
    }
    // The mixer stays open for the next files until CloseDecoder.
    g_decoderOpen = true;
  }
  // Through ReadFile, so that the size limit and the refusal of special files hold for sounds too.
  std::optional<std::string> bytes = ReadFile(path);
  if (!bytes || bytes->size() > size_t(INT_MAX)) {
    error = "not readable";
    return std::nullopt;
  }
  // The 1 makes the mixer close the stream itself. The chunk comes out in the open device's
  // format.
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes->data(), int(bytes->size())), 1);
  if (!chunk) {
    error = Mix_GetError();
    return std::nullopt;
  }
  std::vector<int16_t> pcm(chunk->alen / sizeof(int16_t) / AudioClip::kChannels * AudioClip::kChannels);
  std::copy_n(reinterpret_cast<const int16_t*>(chunk->abuf), pcm.size(), pcm.begin());
  Mix_FreeChunk(chunk);
  return pcm;
}

}  // namespace

// Each failure undoes the steps before it; on success the backend's destructor takes over that
// duty.
std::unique_ptr<AudioBackend> MakeMixerBackend() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Debug::Log(Debug::Str("no sound device (", SDL_GetError(), "); sounds are recorded, not heard"));
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (!OpenMixer()) {
    Debug::Log(Debug::Str("no sound device (", Mix_GetError(), "); sounds are recorded, not heard"));
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<MixerBackend>();
}

std::unique_ptr<AudioBackend> MakeRecordingBackend() { return std::make_unique<RecordingBackend>(); }

std::optional<SoundFile> OpenSoundFile(const std::string& path, std::string& error, bool lengthOnly) {
  auto dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".wav") return OpenWav(path, error, lengthOnly);

  std::optional<std::vector<int16_t>> pcm = DecodeCompressed(path, error);
  if (!pcm) return std::nullopt;
  SoundFile f;
  f.frames = pcm->size() / AudioClip::kChannels;
  // Only decoding tells a compressed file's length, so it is decoded either way; with lengthOnly
  // the samples are dropped and made again on demand.
  if (lengthOnly)
    f.decode = [path](std::string& e) { return DecodeCompressed(path, e); };
  else
    f.samples = std::move(*pcm);
  return f;
}

// Does nothing unless DecodeCompressed opened the mixer, so a backend's own device is left alone.
void CloseDecoder() {
  if (!g_decoderOpen) return;
  g_decoderOpen = false;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace eng
