#pragma once
// Movies: a decoder behind a small interface (pictures one at a time, the
// sound track whole) and the FFmpeg backend that reads files with it, its libraries
// loaded on the first movie opened.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// One picture of a movie: RGBA, 4 bytes a pixel, rows top to bottom.
struct MovieFrame {
  int w = 0, h = 0;
  double time = 0;  // seconds from the movie's start
  std::vector<uint8_t> rgba;
};

class MovieDecoder {
 public:
  virtual ~MovieDecoder() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual double frameRate() const = 0;  // pictures a second, above 0
  virtual double duration() const = 0;   // seconds; 0 when the file does not say
  virtual bool hasSound() const = 0;
  // The next picture in order; false at the end or when a picture is broken.
  virtual bool NextFrame(MovieFrame& out) = 0;
};

// The decoder's libraries are loaded when the first movie opens, not at
// start-up; false with the reason (logged once) when they cannot be, and
// every movie then fails to open with that reason.
bool LoadMovieLibraries(std::string& error);
// Whether the libraries named, in the order the decoder loads them, would
// serve it (tests); nothing is kept loaded.
bool CanLoadMovieLibraries(const std::vector<std::string>& sonames, std::string& error);

// Opens a movie file for its pictures; nullptr with the reason in `error`.
std::unique_ptr<MovieDecoder> OpenMovie(const std::string& path, std::string& error);

// The movie's whole sound track as interleaved stereo 16-bit samples at
// 44100 Hz; empty with the reason in `error` when there is none or it breaks.
std::vector<int16_t> DecodeMovieSound(const std::string& path, std::string& error);

}  // namespace eng
