/*
 * Plays a movie as one textured quad. Update turns elapsed unscaled time into the number of
 * pictures due, Advance decodes up to that number into a single buffer, and Draw makes a texture
 * of the newest one under a new key and drops the one before. The flag pending_ joins the two
 * sides: it is set when a picture is decoded and cleared when Draw has taken it, and Close keeps
 * the buffer while it is set. Opening by path goes through the decoder overload first and adds the
 * sound only once a picture has been decoded.
 */
#include "engine/MovieScreen.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Time.h"

namespace eng {

bool MovieScreen::Open(const std::string& path, Options options, std::string& error) {
  auto decoder = OpenMovie(path, error);
  if (!decoder) return false;
  // Read before the decoder is moved away below. The clip needs its length in advance, so a
  // duration of 0 (unknown) means no sound.
  const bool withSound = options.sound && decoder->hasSound() && decoder->duration() > 0;
  const double seconds = decoder->duration();
  if (!Open(std::move(decoder), options, error)) return false;
  if (withSound) {
    // the samples are made when a mixer first starts the clip, so a headless
    // run never decodes them
    const size_t frames = size_t(std::llround(seconds * AudioClip::kFrequency));
    auto clip = std::make_shared<AudioClip>(
        path, frames, [path, frames](std::string& why) -> std::optional<std::vector<int16_t>> {
          std::vector<int16_t> s = DecodeMovieSound(path, why);
          if (s.empty()) return std::nullopt;
          // the encoder rounds the track up to whole blocks: the movie's length holds
          s.resize(frames * AudioClip::kChannels, 0);
          return s;
        }, false);
    sound_ = AddChild<AudioSource>("Sound");
    sound_->setClip(std::move(clip));
    sound_->Play();
  }
  return true;
}

bool MovieScreen::Open(std::unique_ptr<MovieDecoder> decoder, Options options, std::string& error) {
  Close();
  decoder_ = std::move(decoder);
  if (!decoder_) {
    error = "no decoder";
    return false;
  }
  // A rate above 0 is needed for the due count in Update to grow.
  fps_ = decoder_->frameRate() > 0 ? decoder_->frameRate() : 30;
  w_ = decoder_->width();
  h_ = decoder_->height();
  elapsed_ = 0;
  shown_ = 0;
  prefix_ = Debug::Str("movie|", static_cast<const void*>(this), "|");
  // Decoding one picture here makes a broken file fail at opening, and leaves shown_ at 1, which
  // is what Update finds due at time 0.
  if (!Advance()) {
    Close();
    error = "its first picture cannot be decoded";
    return false;
  }
  // The picture survives this Close because Advance has just set pending_; Draw can still take it.
  if (options.firstFrameOnly) Close();
  return true;
}

bool MovieScreen::Advance() {
  if (!decoder_ || !decoder_->NextFrame(frame_)) return false;
  pending_ = true;
  ++shown_;
  Redraw::Mark();
  return true;
}

void MovieScreen::Update() {
  if (!decoder_) return;
  // At 25 pictures a second and 0.1 s elapsed, floor(2.5) + 1 = 3 are due. With one shown, two are
  // decoded and only the later reaches Draw. The loop tests decoder_ again because Close may end
  // it.
  elapsed_ += Time::unscaledDeltaTime();
  // picture n is shown from n / rate seconds on; a slow frame skips pictures
  const int due = int(std::floor(elapsed_ * fps_)) + 1;
  while (decoder_ && shown_ < due)
    if (!Advance()) Close();
}

void MovieScreen::Close() {
  decoder_.reset();
  if (!pending_) {
    frame_.rgba.clear();
    frame_.rgba.shrink_to_fit();
  }
}

void MovieScreen::Draw(DrawContext& ctx) {
  TextureCache& cache = ctx.renderer.textures();
  if (pending_) {
    const std::string key = prefix_ + std::to_string(shown_);
    cache.Get(key, [this]() -> SDL_Surface* {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, frame_.w, frame_.h, 32, SDL_PIXELFORMAT_RGBA32);
      if (!s) return nullptr;
      // Copied row by row, since a surface's pitch may be wider than w * 4 bytes.
      for (int y = 0; y < frame_.h; ++y)
        std::copy_n(frame_.rgba.data() + size_t(y) * size_t(frame_.w) * 4, size_t(frame_.w) * 4,
                    static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch));
      return s;
    });
    if (!key_.empty() && key_ != key) cache.Drop(key_);
    key_ = key;
    pending_ = false;
    // The movie closed while this picture waited, so its buffer is freed here instead of in Close.
    if (!decoder_) {
      frame_.rgba.clear();
      frame_.rgba.shrink_to_fit();
    }
  }
  if (key_.empty() || w_ <= 0 || h_ <= 0) return;
  const Texture& t = cache.Get(key_, nullptr);
  if (!t.tex) return;
  // cover the visible interface, centred on this node
  const Rect view = ctx.camera.visibleRect();
  // The larger ratio covers the view: a 200 by 100 movie in a 10 by 10 view has ratios 0.05 and
  // 0.1, so it is drawn 20 by 10 and hangs over by 5 at each side.
  const float scale = std::max(view.w / float(w_), view.h / float(h_));
  const float hw = float(w_) * scale / 2, hh = float(h_) * scale / 2;
  static std::vector<LocalVertex> v;
  static const std::vector<int> idx = {0, 1, 2, 0, 2, 3};
  v = {{{-hw, hh}, {0, 0}}, {{hw, hh}, {1, 0}}, {{hw, -hh}, {1, 1}}, {{-hw, -hh}, {0, 1}}};
  DrawLocal(ctx, t.tex, v, idx);
}

void MovieScreen::OnDestroy() {
  Close();
  // Close keeps a buffer that still waits for Draw, so it is freed here whatever pending_ says.
  frame_.rgba.clear();
  frame_.rgba.shrink_to_fit();
  pending_ = false;
  if (!key_.empty())
    if (Renderer* r = Renderer::Get(); r && r->ok()) r->textures().Drop(key_);
  key_.clear();
  Drawable::OnDestroy();
}

}  // namespace eng
