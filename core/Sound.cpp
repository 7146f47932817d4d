/*
 * Starts and stops one named sound on channels its SoundManager lends. Every start stamps the
 * channel with a fresh serial, and a stop touches the channel only while that stamp is still
 * there.
 */
#include "core/Sound.h"

#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Time.h"

const std::shared_ptr<const eng::AudioClip>& Sound::Clip() {
  if (!clip_) clip_ = eng::Audio::GetClip(name_);
  return clip_;
}

SoundChannel* Sound::PlayAudio() const {
  SoundChannel* ch = playAudio_.get();
  return ch && ch->playSerial == serial_ ? ch : nullptr;
}

eng::AudioSource* Sound::Play(bool loop, float volume, float pitch) {
  const int64_t frame = eng::Time::frameCount();
  if (startFrame_ == frame) return nullptr;  // a burst of the same sound in one frame plays once
  // Set before a channel is found, so a failed try also uses up the frame.
  startFrame_ = frame;
  Nowtime = eng::Time::time();
  if (!owner_) return nullptr;
  SoundChannel* ch = owner_->FreeChannel();
  if (!ch) {
    eng::Debug::LogError("MaxSound 적습니다. 일부 Effect사운드가 출력되지 않았습니다.");
    // A loop gets an extra channel; a one-shot is dropped.
    if (!loop) return nullptr;
    ch = owner_->AddOverflowChannel();
    pitch = 1;
  }
  ch->SetActive(true);
  ch->setClip(Clip());
  ch->setLoop(loop);
  ch->setVolume(volume);
  ch->setPitch(pitch);
  ch->playSerial = owner_->NextSerial();
  ch->Play();
  playAudio_ = eng::Handle<SoundChannel>(ch);
  serial_ = ch->playSerial;
  return ch;
}

bool Sound::StopOwnStart() {
  SoundChannel* ch = PlayAudio();
  if (!ch) return false;
  ch->setLoop(false);
  ch->Stop();
  return true;
}

void Sound::BGMStop() {
  if (SoundChannel* ch = PlayAudio()) {
    ch->Stop();
    ch->setClip(std::shared_ptr<const eng::AudioClip>());
  }
  // Reset even if another sound took the channel.
  playAudio_.reset();
}
