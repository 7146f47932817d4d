#pragma once
// Plays every sound of the game by clip name over one fixed set of channels
// that effects and music share. Effects and music each obey a stored switch;
// music changes can cross-fade; an effect can be tied to a condition.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Current.h"
#include "core/Sound.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

class SoundManager : public eng::Node {
 public:
  static constexpr int MaxSound = 30;
  static constexpr double kBgmFade = 0.5;  // seconds of each half of a cross-fade

  bool isBGM = true;
  bool isEffect = true;
  bool isBGMPlaying = false;
  Sound* curBGM = nullptr;
  std::vector<std::unique_ptr<Sound>> List_Sound;
  std::map<std::string, Sound*> Dic_Sound;
  std::vector<eng::Handle<SoundChannel>> AudioObjs;  // in order of creation

  // Every clip name the game plays.
  static const std::vector<std::string>& DefaultClipNames();

  void Awake() override;
  // Replaces the list of sounds (the game's list is made at creation).
  void SetSounds(const std::vector<std::string>& clipNames);

  void PlayEffect(const std::string& clip, bool loop = false, float volume = 1.f,
                  std::function<bool()> autoCancleCondition = {}, float pitch = 1.f);
  void StopEffect(const std::string& clipName);
  void PlayBGM(const std::string& clip, bool loop = true, bool useFade = true, float volume = 0.5f);
  void StopBGM(bool useFade = false, float fadetime = 0.5f);

  // Present for completeness; the game does not call them.
  void PreLoadAudioData();
  void SoundUpdate();
  void SoundMgrUpdate() { SoundUpdate(); }
  void SetSpeed(float pitch);

  // The first channel of the pool that is not playing; none when all are busy.
  SoundChannel* FreeChannel() const;
  // The extra channel a looping sound gets when every channel is busy.
  SoundChannel* AddOverflowChannel();
  uint64_t NextSerial() { return ++serial_; }

 private:
  eng::Routine StopWhenFalse(std::function<bool()> condition, eng::Handle<SoundChannel> channel, uint64_t serial);
  void FadeOutAndStop(Sound* sound, double seconds, bool forgetWhenStopped);
  void StartNextBGM(Sound* next, bool loop, float volume);
  void KillPendingBGM();
  Sound* Find(const std::string& name) const;

  uint64_t serial_ = 0;
  eng::TweenRef pendingStart_;  // the scheduled start of the next track
  eng::TweenRef fadeIn_;        // the current track's fade-in
};
