/*
 * Maps clip names to Sound objects and lends them a pool of channels; a starting sound comes back
 * for a free channel and a serial. Effects start at once, and an optional coroutine ends one when
 * its condition turns false. Music changes run through tween sequences, one fading the old track
 * out and one starting the next, while curBGM and isBGMPlaying tell which track is current.
 * Channels are reused, so the coroutine and the end of a fade-out compare serials before they stop
 * one.
 */
#include "core/SoundManager.h"

#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"

using eng::Debug;

const std::vector<std::string>& SoundManager::DefaultClipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {
        "popup", "play_click", "button_click", "bomb", "tm", "line", "line_ready", "coin", "defense_destroy",
        "buy", "reward", "icecream_grows", "icecream_removed", "crossbomb", "ch_2", "bear_jump", "bear_goal",
        "bear_destroy", "water_collect", "w_crush", "timebomb_ticking", "timebomb_explode", "timebomb_destroy",
        "star_c", "spiral_destroy", "shuffle", "rain", "object_down", "mcolor", "lightning", "jellymon_jump",
        "jellymon_eat", "ice_crush", "highscore", "ghost_sound", "drop", "create_bonus", "cre_candy2",
        "cracker_destroy", "chameleon_changed", "cage_destroy", "butterfly_ready", "bread_destroy",
        "bottle_destroy", "bonus_time", "blockchange", "swish", "5move_reminder", "5m",
        "4m",  // a four in a row
        "intro_bgm", "play_bgm1", "play_bgm2", "clear_bgm",
        "compose_oh_yes", "compose_cool", "compose_amazing", "compose_nice", "compose_wow", "compose_awesome"};
    for (int i = 1; i <= 4; ++i) n.push_back("combo" + std::to_string(i));
    for (int i = 0; i <= 3; ++i) n.push_back("star" + std::to_string(i));
    return n;
  }();
  return names;
}

void SoundManager::Awake() {
  SetCurrent<SoundManager>(this);
  // A switch that was never stored counts as on.
  isBGM = SecurityPlayerPrefs::GetInt("isBGM", 1) == 1;
  isEffect = SecurityPlayerPrefs::GetInt("isEffect", 1) == 1;
  isBGMPlaying = false;
  curBGM = nullptr;
  for (int i = 0; i < MaxSound; ++i) {
    auto* ch = AddChild<SoundChannel>("AuidoSource" + std::to_string(i));
    ch->SetActive(false);
    AudioObjs.emplace_back(ch);
  }
  SetSounds(DefaultClipNames());
}

void SoundManager::SetSounds(const std::vector<std::string>& clipNames) {
  // Must come before the lists are cleared: it still uses curBGM and kills the pending start, and
  // both point to Sounds that clear() destroys.
  StopBGM(false);
  eng::Tween::Kill(this);  // fades in flight refer to the old sounds
  List_Sound.clear();
  Dic_Sound.clear();
  for (const std::string& name : clipNames) {
    if (name.empty() || Dic_Sound.count(name)) continue;  // clip names are unique
    List_Sound.push_back(std::make_unique<Sound>(name, this));
    Dic_Sound[name] = List_Sound.back().get();
  }
}

Sound* SoundManager::Find(const std::string& name) const {
  auto it = Dic_Sound.find(name);
  return it == Dic_Sound.end() ? nullptr : it->second;
}

SoundChannel* SoundManager::FreeChannel() const {
  for (const auto& h : AudioObjs)
    if (SoundChannel* ch = h.get(); ch && !ch->isPlaying()) return ch;
  return nullptr;
}

SoundChannel* SoundManager::AddOverflowChannel() {
  auto* ch = AddChild<SoundChannel>("MaxSoundOver");
  AudioObjs.emplace_back(ch);
  return ch;
}

void SoundManager::PlayEffect(const std::string& clip, bool loop, float volume,
                              std::function<bool()> autoCancleCondition, float pitch) {
  if (!isEffect) return;
  Sound* s = Find(clip);
  if (!s) {
    Debug::LogError("[SoundError]이펙트<" + clip + "> 를 찾지 못했습니다. 매니저를 확인해주세요");
    return;
  }
  eng::AudioSource* src = s->Play(loop, volume, pitch);
  // src is null when the start was refused, as when the clip already started in this frame or a
  // one-shot found no free channel. Otherwise PlayAudio() is the channel just stamped, and its
  // serial ties the watcher to this start alone.
  if (autoCancleCondition && src) {
    SoundChannel* ch = s->PlayAudio();
    StartRoutine(StopWhenFalse(std::move(autoCancleCondition), eng::Handle<SoundChannel>(ch), ch->playSerial));
  }
}

// The arguments come by value because the coroutine lives on after PlayEffect() returns. The
// condition is first asked a frame after the start.
eng::Routine SoundManager::StopWhenFalse(std::function<bool()> condition, eng::Handle<SoundChannel> channel,
                                         uint64_t serial) {
  for (;;) {
    co_await eng::NextFrame();
    SoundChannel* ch = channel.get();
    // Once the channel has moved on to another sound, this start is over.
    if (!ch || ch->playSerial != serial || !ch->isPlaying()) co_return;
    if (!condition()) {
      ch->setLoop(false);
      ch->Stop();
      co_return;
    }
  }
}

void SoundManager::StopEffect(const std::string& clipName) {
  Sound* s = Find(clipName);
  if (!s) {
    Debug::LogError("[SoundError]이펙트<" + clipName + "> 를 찾지 못했습니다. 매니저를 확인해주세요");
    return;
  }
  // The log shows the channel whatever it plays by now; StopOwnStart() then stops it only if the
  // start is still this sound's.
  SoundChannel* ch = s->LastChannel();
  if (!ch) return;
  Debug::LogError("targetAudio.name : " + ch->name());
  Debug::LogError("targetAudio.clip : " + (ch->clip() ? ch->clip()->name() : std::string()));
  s->StopOwnStart();
}

// Covers both a track still waiting to start and one still fading in, so neither can bring music
// back after a stop.
void SoundManager::KillPendingBGM() {
  pendingStart_.Kill();
  fadeIn_.Kill();
  pendingStart_ = {};
  fadeIn_ = {};
}

void SoundManager::StartNextBGM(Sound* next, bool loop, float volume) {
  next->Play(loop, volume, 1.f);
  curBGM = next;
  isBGMPlaying = true;
}

void SoundManager::PlayBGM(const std::string& clip, bool loop, bool useFade, float volume) {
  if (!isBGM) return;
  if (isBGMPlaying && curBGM && curBGM->name() == clip) return;
  Sound* next = Find(clip);
  if (!next) Debug::LogError("clip이 없습니다. clip 이름을 확인하세요!");
  if (!useFade) {
    StopBGM(false);
    if (next) StartNextBGM(next, loop, volume);
    return;
  }
  KillPendingBGM();
  // With a track playing, offset is 0.5: the old track fades from 0 to 0.5 s, the next starts
  // silent at 0.51 s and fades in from 0.52 to 1.02 s. With nothing playing, the start falls at
  // 0.01 s and the fade-in runs from 0.02 to 0.52 s. curBGM stays the old track until
  // StartNextBGM() runs.
  double offset = 0;
  if (curBGM && isBGMPlaying) {
    // Without a next track to take its place, the old one is also cleared from curBGM once it is
    // silent.
    FadeOutAndStop(curBGM, kBgmFade, next == nullptr);
    offset = kBgmFade;
  }
  if (!next) return;
  pendingStart_ = eng::Tween::Sequence();
  pendingStart_.SetTarget(this);
  pendingStart_.InsertCallback(offset + 0.01, [this, next, loop] { StartNextBGM(next, loop, 0.f); });
  pendingStart_.InsertCallback(offset + 0.02, [this, next, volume] {
    SoundChannel* ch = next->PlayAudio();
    if (!ch) return;
    fadeIn_ = eng::Tween::To([ch] { return ch->volume(); }, [ch](float v) { ch->setVolume(v); }, volume, kBgmFade);
    fadeIn_.SetTarget(ch);
  });
}

void SoundManager::StopBGM(bool useFade, float fadetime) {
  // Cleared before any fade, so PlayBGM() can start the same track again while it is still fading
  // out.
  isBGMPlaying = false;
  KillPendingBGM();
  if (!curBGM) return;
  if (!useFade) {
    curBGM->BGMStop();
    curBGM = nullptr;
    return;
  }
  FadeOutAndStop(curBGM, fadetime, true);
}

void SoundManager::FadeOutAndStop(Sound* sound, double seconds, bool forgetWhenStopped) {
  SoundChannel* ch = sound->PlayAudio();
  if (!ch) {  // its channel was already released
    if (forgetWhenStopped && curBGM == sound) {
      curBGM = nullptr;
      isBGMPlaying = false;
    }
    return;
  }
  const uint64_t serial = ch->playSerial;
  eng::Handle<SoundChannel> handle(ch);
  auto fade = eng::Tween::To([ch] { return ch->volume(); }, [ch](float v) { ch->setVolume(v); }, 0.f, seconds);
  fade.SetTarget(ch);
  auto seq = eng::Tween::Sequence();
  seq.SetTarget(this);
  seq.Insert(0, fade);
  seq.InsertCallback(seconds, [this, sound, handle, serial, forgetWhenStopped] {
    // Only the start this fade was made for: the channel may play another sound by now.
    SoundChannel* c = handle.get();
    if (!c || c->playSerial != serial) return;
    // False when the same track was started again on another channel during the fade. BGMStop()
    // would then silence the new start, so only the old channel is stopped and curBGM is kept.
    const bool latest = sound->PlayAudio() == c;
    if (latest) {
      sound->BGMStop();
    } else {
      c->Stop();
      c->setClip(std::shared_ptr<const eng::AudioClip>());
    }
    if (forgetWhenStopped && latest && curBGM == sound) {
      curBGM = nullptr;
      isBGMPlaying = false;
    }
  });
}

void SoundManager::PreLoadAudioData() {
  for (auto& s : List_Sound) s->Clip();
}

// Sound::Play() activates a channel again at its next start.
void SoundManager::SoundUpdate() {
  for (const auto& h : AudioObjs)
    if (SoundChannel* ch = h.get(); ch && !ch->isPlaying()) ch->SetActive(false);
}

// Holds for a channel only until its next start, as Sound::Play() sets the pitch anew.
void SoundManager::SetSpeed(float pitch) {
  for (const auto& h : AudioObjs)
    if (SoundChannel* ch = h.get()) ch->setPitch(pitch);
}
