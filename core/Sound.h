#pragma once
// One sound of the game, addressed by its clip's name, and the channels that
// sounds play on.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/Node.h"

class SoundManager;

// A channel: an audio source that counts its starts, so that a stop can tell
// whether the channel still plays the start it is meant for.
class SoundChannel : public eng::AudioSource {
 public:
  uint64_t playSerial = 0;
};

class Sound {
 public:
  Sound(std::string clipName, SoundManager* owner) : name_(std::move(clipName)), owner_(owner) {}

  const std::string& name() const { return name_; }
  // The clip, loaded on first use (a clip without a file is synthesised).
  const std::shared_ptr<const eng::AudioClip>& Clip();
  // The channel this sound last started on, while it still plays that start.
  SoundChannel* PlayAudio() const;
  // The channel of the last start, whatever it plays by now.
  SoundChannel* LastChannel() const { return playAudio_.get(); }
  double Nowtime = -1;  // game seconds of the last start

  // Starts the sound on the first free channel; at most one start per frame.
  eng::AudioSource* Play(bool loop, float volume, float pitch);
  // Stops and releases the channel of the last start, unless it plays another
  // sound by now.
  void BGMStop();
  // Stops the last start, loop off, if the channel still plays it.
  bool StopOwnStart();

 private:
  friend class SoundManager;
  std::string name_;
  SoundManager* owner_;
  std::shared_ptr<const eng::AudioClip> clip_;
  eng::Handle<SoundChannel> playAudio_;
  uint64_t serial_ = 0;       // the channel's playSerial of our last start
  int64_t startFrame_ = -1;
};
