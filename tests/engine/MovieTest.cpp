// The movie screen over a decoder of solid pictures (its rate, its end, its
// textures) and the FFmpeg backend over the lead-in movie, broken files and
// decoder libraries that cannot be loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/MovieScreen.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/UIPanel.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// `count` pictures of 4x4 pixels, each one solid colour: red, green, blue, red...
class SolidMovie : public MovieDecoder {
 public:
  SolidMovie(int count, double fps) : count_(count), fps_(fps) {}
  int width() const override { return 4; }
  int height() const override { return 4; }
  double frameRate() const override { return fps_; }
  // Three pictures at ten a second last 0.3 s.
  double duration() const override { return count_ / fps_; }
  bool hasSound() const override { return false; }
  // Hands out picture next_ with its start time, then moves on; once count_ pictures are out it
  // returns false and leaves the frame untouched. At ten a second the third picture has time 0.2
  // and is blue, since 2 % 3 picks byte 2 of each pixel.
  bool NextFrame(MovieFrame& out) override {
    if (next_ >= count_) return false;
    out.w = out.h = 4;
    out.time = next_ / fps_;
    // 4x4 pixels of four bytes make 64. Clearing them all matters when the caller passes the same
    // frame again, or the previous colour would remain.
    out.rgba.assign(64, 0);
    for (int p = 0; p < 16; ++p) {
      out.rgba[size_t(p) * 4 + size_t(next_ % 3)] = 255;
      out.rgba[size_t(p) * 4 + 3] = 255;
    }
    ++next_;
    return true;
  }

 private:
  int count_, next_ = 0;
  double fps_;
};

// Gives each test a fresh engine, renderer and UI root. The renderer is released before the
// engine.
class Movie : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();
    Camera::ResetAll();
    engine = std::make_unique<Engine>();
    renderer = std::make_unique<Renderer>();
    // A fatal failure here also skips the test body, which would otherwise draw with an unusable
    // renderer.
    ASSERT_TRUE(renderer->ok());
    ui = Node::Create<UIRoot>("UI Root", nullptr);
  }
  void TearDown() override {
    renderer.reset();
    engine.reset();
  }
  // 'r', 'g' or 'b' at the middle of the screen, else '?'.
  char Middle() {
    // Renders first, so the pixel read shows the tree as it is now and not an earlier frame.
    renderer->Render();
    const Color c = renderer->ReadPixel(renderer->outputWidth() / 2, renderer->outputHeight() / 2);
    if (c.r > 0.8f && c.g < 0.2f && c.b < 0.2f) return 'r';
    if (c.g > 0.8f && c.r < 0.2f && c.b < 0.2f) return 'g';
    if (c.b > 0.8f && c.r < 0.2f && c.g < 0.2f) return 'b';
    return '?';
  }
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Renderer> renderer;
  UIRoot* ui = nullptr;
};

}  // namespace

TEST_F(Movie, PicturesFollowTheMoviesRateAndTheLastOneStays) {
  auto* m = ui->AddChild<MovieScreen>("Movie");
  std::string why;
  // Opening already shows the first picture, before a single engine step.
  ASSERT_TRUE(m->Open(std::make_unique<SolidMovie>(3, 10), {}, why)) << why;
  EXPECT_EQ(m->framesShown(), 1);
  EXPECT_EQ(Middle(), 'r');
  const size_t textures = renderer->textures().size();
  // ten pictures a second: the second one after 0.1 s of unscaled time, however the game's time runs
  Time::setTimeScale(0.25f);
  // Stops one step short of 0.1 s, so the next single step must bring the change. At 60 steps a
  // second this would be 5 steps and then 1.
  engine->StepFrames(int(0.1 * kFramesPerSecond) - 1);
  EXPECT_EQ(m->framesShown(), 1);
  engine->StepFrames(1);
  EXPECT_EQ(m->framesShown(), 2);
  EXPECT_EQ(Middle(), 'g');
  EXPECT_EQ(renderer->textures().size(), textures) << "the picture before is dropped";
  // Brings the total to 0.3 s: the third picture is due at 0.2 s, and the movie ends at 0.3 s.
  engine->StepFrames(int(0.2 * kFramesPerSecond));
  EXPECT_EQ(Middle(), 'b');
  EXPECT_FALSE(m->decoding()) << "the end frees the decoder";
  engine->StepFrames(30);
  EXPECT_EQ(Middle(), 'b');
  Node::Destroy(m);
  renderer->Render();
  // Destroying the screen gives back the one texture it still held.
  EXPECT_EQ(renderer->textures().size(), textures - 1);
  // The time scale is static and would slow later tests if left at a quarter.
  Time::setTimeScale(1);
}

TEST_F(Movie, FirstPictureOnlyStopsDecodingAtOnce) {
  auto* m = ui->AddChild<MovieScreen>("Movie");
  std::string why;
  MovieScreen::Options o;
  o.firstFrameOnly = true;
  ASSERT_TRUE(m->Open(std::make_unique<SolidMovie>(30, 30), o, why));
  EXPECT_FALSE(m->decoding());
  // Long enough for many pictures at 30 a second, so a count still at 1 shows that nothing more
  // was decoded.
  engine->StepFrames(60);
  EXPECT_EQ(m->framesShown(), 1);
  EXPECT_EQ(Middle(), 'r');
  // a movie with no picture at all does not open
  EXPECT_FALSE(m->Open(std::make_unique<SolidMovie>(0, 30), {}, why));
  EXPECT_FALSE(why.empty());
}

TEST_F(Movie, TheLeadInMovieDecodesWholeWithItsSound) {
  const auto file = Resources::FindFile("Data/play.mp4");
  ASSERT_TRUE(file) << "the lead-in movie is missing";
  // The file must stay under 1 MiB (1,048,576 bytes).
  EXPECT_LT(fs::file_size(*file), 1u << 20);
  std::string why;
  auto d = OpenMovie(*file, why);
  ASSERT_TRUE(d) << why;
  // A portrait 9:16 picture, compared by cross-multiplying to stay in whole numbers: 720x1280
  // gives 11520 on both sides.
  EXPECT_EQ(d->width() * 16, d->height() * 9);
  EXPECT_NEAR(d->frameRate(), 30, 0.01);
  EXPECT_NEAR(d->duration(), 2.0, 0.05);
  ASSERT_TRUE(d->hasSound());
  MovieFrame f;
  int frames = 0;
  // Starts below zero so that a first picture at time 0 passes the strictly rising check.
  double last = -1;
  while (d->NextFrame(f)) {
    EXPECT_GT(f.time, last);
    last = f.time;
    ++frames;
  }
  // Two seconds at 30 pictures a second.
  EXPECT_EQ(frames, 60);
  // Reads the frame after the call that returned false, so it relies on the last picture's pixels
  // still being there.
  ASSERT_EQ(f.rgba.size(), size_t(d->width()) * size_t(d->height()) * 4);
  const std::vector<int16_t> sound = DecodeMovieSound(*file, why);
  // The samples of all channels sit in one vector, so dividing by the channel count and then by
  // the frequency gives seconds.
  EXPECT_NEAR(double(sound.size()) / AudioClip::kChannels / AudioClip::kFrequency, 2.0, 0.05) << why;
}

TEST_F(Movie, MissingBrokenAndSilentFilesSayWhy) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("pralinor-movie-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file is opened.
  std::ofstream(dir / "broken.mp4") << "not a movie at all";
  struct Case {
    fs::path path;
    const char* why;
  };
  // The directory itself is one of the cases: it exists, yet is not a regular file.
  for (const Case& c : {Case{dir / "none.mp4", "not a regular file"}, Case{dir, "not a regular file"},
                        Case{dir / "broken.mp4", "cannot"}}) {
    std::string why;
    EXPECT_EQ(OpenMovie(c.path.string(), why), nullptr) << c.path;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
    // Cleared so that the sound decoder has to give a reason of its own.
    why.clear();
    EXPECT_TRUE(DecodeMovieSound(c.path.string(), why).empty());
    EXPECT_FALSE(why.empty());
  }
  fs::remove_all(dir);
}

TEST_F(Movie, DecoderLibrariesThatCannotBeLoadedSayWhich) {
  std::string why;
  EXPECT_TRUE(LoadMovieLibraries(why)) << why;
  struct Case {
    std::vector<std::string> sonames;
    const char* why;
  };
  // Three ways to fail: a library that does not exist, five that load but whose first lacks the
  // wanted symbol, and a list that is too short. The C and maths libraries stand in because they
  // are there on a glibc system.
  for (const Case& c : {Case{{"libavutil.so.0-none"}, "libavutil.so.0-none"},
                        Case{{"libc.so.6", "libm.so.6", "libc.so.6", "libc.so.6", "libc.so.6"}, "has no av_strerror"},
                        Case{{"libc.so.6"}, "fewer libraries"}}) {
    why.clear();
    EXPECT_FALSE(CanLoadMovieLibraries(c.sonames, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_NE(why.find("cannot be loaded"), std::string::npos) << why;
  }
}
