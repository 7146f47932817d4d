/*
 * Plays named clips from scene-node sources through one backend, either a device mixer or an event
 * recorder timed by the engine's real clock. A name becomes a clip by way of a cache, a sound file
 * or a synthesised tone; starting a source picks that clip's pitched variant and hands it to the
 * backend under the source's id. Backend, clip cache, event log and the list of live sources share
 * one process-wide state. Init must come before the first Play, and since it shuts down first, it
 * also empties the cache and restores the default record limit.
 */
#include "engine/Audio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/AudioBackend.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "engine/Synth.h"

namespace eng {
namespace {

// A long headless run keeps the latest half on overflow: a few MiB at most, so
// that the memory of a long run stays flat.
constexpr size_t kMaxRecorded = 16384;

// `kind` is None exactly when `backend` is null. `sources` owns nothing: each source adds itself
// when constructed and removes itself when destroyed.
struct AudioState {
  std::unique_ptr<AudioBackend> backend;
  Audio::Backend kind = Audio::Backend::None;
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
  std::vector<AudioEvent> recorded;
  size_t recordLimit = kMaxRecorded;
  std::vector<AudioSource*> sources;
  int nextId = 1;
  bool warnedEarlyPlay = false;
};
// Never destroyed: sources may outlive static destruction order.
AudioState& S() {
  static auto* s = new AudioState;
  return *s;
}

Ticks LengthTicks(const AudioClip& c) {
  return static_cast<Ticks>(std::llround(double(c.frames()) * kTicksPerSecond / AudioClip::kFrequency));
}

// NaN is caught first because std::clamp would hand it back, and the later rounding to an integer
// key needs a finite number.
float ClampPitch(float p) {
  if (std::isnan(p)) return 1.f;
  return std::clamp(p, AudioClip::kMinPitch, AudioClip::kMaxPitch);
}

// Keeps ClipFile within the Sound folder. The explicit length 3 makes the NUL part of the searched
// set; without it the literal would end before the NUL.
bool SafeClipName(std::string_view n) {
  if (n.empty() || n[0] == '.' || n.find("..") != std::string_view::npos) return false;
  return n.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

// ---- AudioClip ----

const std::vector<int16_t>& AudioClip::samples() const {
  // The decoder is taken out and cleared before it runs, so it runs once even when it fails, and
  // decoded() turns true either way.
  if (!decode_) return samples_;
  const AudioDecoder decode = std::move(decode_);
  decode_ = nullptr;
  std::string error;
  std::optional<std::vector<int16_t>> pcm = decode(error);
  if (!pcm)
    Debug::LogWarning(Debug::Str("sound ", name_, " not decoded (", error, "); it plays silent"));
  else if (pcm->size() != frames_ * kChannels)
    Debug::LogWarning(Debug::Str("sound ", name_, " decoded to ", pcm->size() / kChannels, " frames, not ", frames_,
                                 "; its length stays"));
  if (pcm) samples_ = std::move(*pcm);
  // Cuts surplus samples or pads with zeros. After a failed decode samples_ is empty, so the whole
  // length becomes silence.
  samples_.resize(frames_ * kChannels);
  return samples_;
}

std::shared_ptr<const AudioClip> AudioClip::AtPitch(float pitch) const {
  // Pitches are keyed in thousandths, 50 to 4000 after clamping. 1.5 gives key 1500, and 44100
  // frames become 29400; 1.0004 rounds to 1000 and yields this very clip. The factor comes from
  // the key, so pitches sharing a key share one result.
  const int key = static_cast<int>(std::lround(ClampPitch(pitch) * 1000));
  if (key == 1000) return shared_from_this();
  auto it = pitched_.find(key);
  if (it != pitched_.end()) return it->second;
  const double factor = key / 1000.0;
  // Synth::Resample's length; the source is held weakly, as it keeps its pitched clips.
  const size_t frames = frames_ == 0 ? 0 : static_cast<size_t>(std::ceil(double(frames_) / factor));
  AudioDecoder decode = [source = weak_from_this(), factor](std::string& error) -> std::optional<std::vector<int16_t>> {
    const auto clip = source.lock();
    if (!clip) {
      error = "its unpitched clip is gone";
      return std::nullopt;
    }
    return Synth::Resample(clip->samples(), kChannels, factor);
  };
  auto c = std::make_shared<const AudioClip>(name_, frames, std::move(decode), synthesized_);
  pitched_.emplace(key, c);
  return c;
}

// ---- AudioSource ----

AudioSource::AudioSource() : id_(S().nextId++) { Audio::Add(this); }

AudioSource::~AudioSource() {
  if (AudioBackend* b = Audio::current()) b->Release(id_);
  Audio::Remove(this);
}

void AudioSource::setClip(std::string_view name) { clip_ = Audio::GetClip(name); }

void AudioSource::setVolume(float v) {
  // A NaN volume counts as silence. The value is stored even while stopped, for the next Play to
  // pass on.
  volume_ = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
  if (state_ != State::Stopped)
    if (AudioBackend* b = Audio::current()) b->SetVolume(id_, volume_);
}

void AudioSource::setLoop(bool on) {
  loop_ = on;
  if (on || !playingLoops_ || state_ == State::Stopped) return;
  // End with the round that is playing now.
  playingLoops_ = false;
  const Ticks len = LengthTicks(*playing_);
  // Counts the current round as a whole one: with 100-tick rounds and 250 ticks elapsed, 250 / 100
  // + 1 = 3, so the end is start + 300 and 50 ticks remain.
  const Ticks rounds = len > 0 ? Elapsed() / len + 1 : 0;
  end_ = start_ + rounds * len;
  // While paused the remainder is measured from the pause, as time spent paused is not playing
  // time.
  const Ticks now = state_ == State::Paused ? pausedAt_ : Time::realTicks();
  if (AudioBackend* b = Audio::current()) b->EndAfter(id_, TicksToSeconds(end_ - now));
}

void AudioSource::Play() {
  if (!activeInHierarchy()) {
    Debug::LogWarning(Debug::Str("AudioSource ", name(), ": cannot play while inactive"));
    return;
  }
  if (!clip_) {
    Debug::LogWarning(Debug::Str("AudioSource ", name(), ": no clip to play"));
    return;
  }
  // Past this check current() is not null, which the Start call below relies on.
  if (!Audio::ReadyToPlay()) return;
  // The pitched clip is fixed here, so a later setClip or setPitch leaves the running sound and
  // its timing alone.
  playing_ = clip_->AtPitch(pitch_);
  clipSeconds_ = clip_->length();
  playingLoops_ = loop_;
  start_ = Time::realTicks();
  end_ = start_ + LengthTicks(*playing_);
  state_ = State::Playing;
  Audio::current()->Start(id_, playing_, loop_, volume_);
  Record(AudioEvent::Play);
}

void AudioSource::Stop() {
  // Recorded even when the source is already stopped; OnDisable and OnDestroy check the state
  // first to avoid such entries.
  Record(AudioEvent::Stop);
  Halt();
}

void AudioSource::Halt() {
  if (state_ != State::Stopped)
    if (AudioBackend* b = Audio::current()) b->Stop(id_);
  state_ = State::Stopped;
  playing_.reset();
  playingLoops_ = false;
}

void AudioSource::Pause() {
  if (state_ != State::Playing) return;
  // Nothing resets state_ when a sound runs out, so Playing may be stale here.
  if (!isPlaying()) {  // it had already ended
    Halt();
    return;
  }
  state_ = State::Paused;
  pausedAt_ = Time::realTicks();
  if (AudioBackend* b = Audio::current()) b->Pause(id_);
  Record(AudioEvent::Pause);
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  const Ticks away = Time::realTicks() - pausedAt_;
  // Moving both ends by the pause keeps the position: started at 100, paused at 120 and resumed at
  // 170, the start becomes 150 and 20 ticks stay elapsed.
  start_ += away;
  end_ += away;
  state_ = State::Playing;
  if (AudioBackend* b = Audio::current()) b->Resume(id_);
  Record(AudioEvent::UnPause);
}

bool AudioSource::isPlaying() const {
  if (state_ != State::Playing || !playing_) return false;
  AudioBackend* b = Audio::current();
  if (!b) return false;
  // A device is asked directly; the recording backend has none, so the clock decides.
  if (!b->recording()) return b->Sounding(id_);
  if (playingLoops_) return playing_->frames() > 0;
  return Time::realTicks() < end_;
}

Ticks AudioSource::Elapsed() const {
  return (state_ == State::Paused ? pausedAt_ : Time::realTicks()) - start_;
}

double AudioSource::time() const {
  if (state_ == State::Stopped || !playing_) return 0;
  if (state_ == State::Playing && !isPlaying()) return 0;
  const double len = playing_->length();
  if (len <= 0) return 0;
  // The share of the pitched round is scaled to the unpitched length: a 4-second clip at pitch 2
  // lasts 2 seconds, so after 1 second the answer is 0.5 * 4 = 2.
  const double rounds = TicksToSeconds(Elapsed()) / len;
  const double fraction = playingLoops_ ? rounds - std::floor(rounds) : std::min(rounds, 1.0);
  return fraction * clipSeconds_;
}

// Cheap even at a new pitch: AtPitch computes the frame count at once and leaves resampling until
// samples are asked for.
double AudioSource::length() const { return clip_ ? clip_->AtPitch(pitch_)->length() : 0; }

void AudioSource::OnDisable() {
  if (state_ != State::Stopped) Stop();
}

void AudioSource::OnDestroy() {
  if (state_ != State::Stopped) Stop();
  if (AudioBackend* b = Audio::current()) b->Release(id_);
}

void AudioSource::Record(AudioEvent::Kind kind) const {
  if (S().kind != Audio::Backend::Recording) return;
  AudioEvent e;
  e.frame = Time::frameCount();
  e.source = id_;
  e.sourceName = name();
  // Names the clip set now, which differs from the one sounding if setClip was called since Play.
  e.clip = clip_ ? clip_->name() : "";
  e.loop = loop_;
  e.volume = volume_;
  e.pitch = pitch_;
  e.event = kind;
  Audio::Record(std::move(e));
}

// ---- Audio ----

Audio::Backend Audio::Init(Backend wanted) {
  Shutdown();
  AudioState& s = S();
  if (wanted == Backend::Mixer) {
    s.backend = MakeMixerBackend();
    if (!s.backend) wanted = Backend::Recording;
  }
  if (wanted == Backend::Recording) s.backend = MakeRecordingBackend();
  // Recorded events outlive Shutdown and are dropped by the next Init.
  s.kind = s.backend ? wanted : Backend::None;
  s.recorded.clear();
  s.warnedEarlyPlay = false;
  return s.kind;
}

void Audio::Shutdown() {
  AudioState& s = S();
  // Sources must halt while the backend still exists, since Halt passes the stop on to it. No Stop
  // events are recorded.
  for (AudioSource* src : s.sources) src->Halt();
  if (s.backend)
    for (AudioSource* src : s.sources) s.backend->Release(src->id());
  s.backend.reset();
  s.kind = Backend::None;
  s.clips.clear();
  s.recordLimit = kMaxRecorded;
  CloseDecoder();
}

Audio::Backend Audio::backend() { return S().kind; }
AudioBackend* Audio::current() { return S().backend.get(); }

std::string Audio::ClipFile(std::string_view name) {
  if (!SafeClipName(name)) return "";
  namespace fs = std::filesystem;
  // The first extension found wins, so an .ogg hides a .wav of the same name.
  for (const char* ext : {".ogg", ".wav", ".mp3"}) {
    fs::path p = fs::path(Resources::Root()) / "Sound" / (std::string(name) + ext);
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return "";
}

std::shared_ptr<const AudioClip> Audio::GetClip(std::string_view name) {
  AudioState& s = S();
  if (auto it = s.clips.find(name); it != s.clips.end()) return it->second;
  std::shared_ptr<const AudioClip> clip;
  if (std::string file = ClipFile(name); !file.empty()) {
    std::string error;
    if (auto f = OpenSoundFile(file, error, s.kind != Backend::Mixer))
      clip = f->decode ? std::make_shared<const AudioClip>(std::string(name), f->frames, std::move(f->decode), false)
                       : std::make_shared<const AudioClip>(std::string(name), std::move(f->samples), false);
    else
      Debug::LogWarning(Debug::Str(file, " unreadable (", error, "); a stand-in tone plays"));
  }
  if (!clip) clip = std::make_shared<const AudioClip>(std::string(name), Synth::Make(name), true);
  // A device will play it: convert now, so that a first play does not stall a frame.
  if (s.kind == Backend::Mixer) clip->samples();
  // Synthesised tones are kept too, so a file added later under that name goes unnoticed until
  // Shutdown clears the cache.
  s.clips.emplace(std::string(name), clip);
  return clip;
}

const std::vector<AudioEvent>& Audio::Recorded() { return S().recorded; }
void Audio::ClearRecorded() { S().recorded.clear(); }

void Audio::Add(AudioSource* s) { S().sources.push_back(s); }
void Audio::Remove(AudioSource* s) {
  auto& v = S().sources;
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

void Audio::SetRecordLimit(size_t events) {
  AudioState& s = S();
  s.recordLimit = events;
  if (s.recorded.size() > events) s.recorded.erase(s.recorded.begin(), s.recorded.end() - ptrdiff_t(events));
  s.recorded.shrink_to_fit();
}

void Audio::Record(AudioEvent e) {
  AudioState& s = S();
  // Without this return a limit of 0 would still keep the newest event, because the push below is
  // unconditional.
  if (s.recordLimit == 0) return;
  // A full log drops to half its limit in one go, 16384 to 8192, so the costly front erase is
  // rare. With a limit of 1 it empties before the push.
  if (s.recorded.size() >= s.recordLimit)
    s.recorded.erase(s.recorded.begin(), s.recorded.begin() + ptrdiff_t(s.recorded.size() - s.recordLimit / 2));
  s.recorded.push_back(std::move(e));
}

bool Audio::ReadyToPlay() {
  AudioState& s = S();
  if (s.backend) return true;
  // Warns once until the next Init, so a game playing sounds every frame does not flood the log.
  if (!s.warnedEarlyPlay) Debug::LogWarning("a sound was played before Audio::Init; nothing is heard");
  s.warnedEarlyPlay = true;
  return false;
}

}  // namespace eng
