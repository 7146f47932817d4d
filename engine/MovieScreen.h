#pragma once
// A movie drawn over the whole interface screen (covering it, its aspect
// kept) at the movie's own rate in unscaled time, its sound on an audio
// source of its own. Each picture goes through the renderer's texture cache
// and the one before it is dropped; when the movie ends, or the node goes,
// the decoder and its pictures are freed and the last picture stays shown.
#include <memory>
#include <string>

#include "engine/Movie.h"
#include "engine/Render.h"

namespace eng {

class AudioSource;

class MovieScreen : public Drawable {
 public:
  struct Options {
    bool sound = true;            // play its sound track, if it has one
    bool firstFrameOnly = false;  // show the first picture and stop decoding (headless runs)
  };
  // Opens the file and decodes its first picture; false with the reason in
  // `error`, and nothing is shown.
  bool Open(const std::string& path, Options options, std::string& error);
  // A decoder given directly (tests).
  bool Open(std::unique_ptr<MovieDecoder> decoder, Options options, std::string& error);

  bool decoding() const { return decoder_ != nullptr; }
  int framesShown() const { return shown_; }  // pictures decoded and shown so far
  AudioSource* sound() const { return sound_; }

  void Update() override;
  void Draw(DrawContext& ctx) override;

 protected:
  void OnDestroy() override;

 private:
  bool Advance();  // decodes the next picture; false at the end
  void Close();
  std::unique_ptr<MovieDecoder> decoder_;
  MovieFrame frame_;     // the newest picture, until it is a texture
  bool pending_ = false;
  std::string key_;      // texture of the picture shown
  std::string prefix_;   // this screen's part of the texture keys
  int shown_ = 0;
  double elapsed_ = 0, fps_ = 30;
  int w_ = 0, h_ = 0;
  AudioSource* sound_ = nullptr;
};

}  // namespace eng
