#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/AudioBackend.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/Synth.h"
#include "tests/support/OwnFolder.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {
// Every clip name the game plays, with composed ones.
const char* const kGameClips[] = {
    "popup", "play_click", "button_click", "bomb", "tm", "line", "line_ready", "coin", "defense_destroy", "buy",
    "reward", "icecream_grows", "icecream_removed", "crossbomb", "ch_2", "bear_jump", "bear_goal", "bear_destroy",
    "water_collect", "w_crush", "timebomb_ticking", "timebomb_explode", "timebomb_destroy", "star_c",
    "spiral_destroy", "shuffle", "rain", "object_down", "mcolor", "lightning", "jellymon_jump", "jellymon_eat",
    "ice_crush", "highscore", "ghost_sound", "drop", "create_bonus", "cre_candy2", "cracker_destroy",
    "chameleon_changed", "cage_destroy", "butterfly_ready", "bread_destroy", "bottle_destroy", "bonus_time",
    "blockchange", "swish", "5move_reminder", "5m", "4m", "intro_bgm", "play_bgm1", "play_bgm2", "clear_bgm",
    "combo1", "combo2", "combo3", "combo4", "star1", "star2", "star3", "compose_oh_yes", "compose_cool",
    "compose_amazing", "compose_nice", "compose_wow", "compose_awesome"};

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Frames after which a clip started now has ended.
int FramesFor(double seconds) {
  // Rounded to whole ticks, then divided upward: a clip of exactly one frame takes 1, one tick
  // more takes 2.
  const auto ticks = static_cast<Ticks>(std::llround(seconds * kTicksPerSecond));
  return static_cast<int>((ticks + kTicksPerFrame - 1) / kTicksPerFrame);
}

// Gives each test the recording backend and an engine of its own. When an assertion in SetUp
// fails, the test body is skipped but TearDown still runs, so Shutdown must also cope with an Init
// that never happened.
struct AudioFixture : ::testing::Test {
  Engine engine;
  // An empty resource root, so every clip is the stand-in of known length.
  std::string oldRoot = Resources::Root();
  OwnFolder emptyRoot{"pralinor-audio-no-files"};
  void SetUp() override {
    ASSERT_FALSE(emptyRoot.path.empty());
    Resources::SetRoot(emptyRoot.path);
    ASSERT_EQ(Audio::Init(Audio::Backend::Recording), Audio::Backend::Recording);
  }
  void TearDown() override {
    Audio::Shutdown();
    Resources::SetRoot(oldRoot);
  }
  AudioSource* Source(const std::string& name, const char* clip) {
    auto* s = Node::Create<AudioSource>(name, nullptr);
    s->setClip(clip);
    return s;
  }
};
using RecordingAudio = AudioFixture;

// A PCM wave file of interleaved samples, `bits` 8 or 16 (integer) or 32 (float).
void WriteWav(const std::string& path, int rate, int channels, int bits, const void* data, size_t bytes) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const auto block = static_cast<uint16_t>(channels * bits / 8);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. Numbers go
  // out in the machine's byte order and the format wants the low byte first, so the host must be
  // little-endian.
  u32(static_cast<uint32_t>(36 + bytes));
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(bits == 32 ? 3 : 1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * block));
  u16(block);
  u16(static_cast<uint16_t>(bits));
  f.write("data", 4);
  u32(static_cast<uint32_t>(bytes));
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

// A 16-bit mono PCM wave file.
void WriteWav(const std::string& path, int rate, const std::vector<int16_t>& samples) {
  WriteWav(path, rate, 1, 16, samples.data(), samples.size() * 2);
}

// Opens a wave file for its length, then converts it, from the data kept or
// from the file read again: both must agree.
void ExpectLengthBeforeDecoding(const std::string& path) {
  // The second pass keeps only the length, so decode reads the file again and the file must still
  // be there. A failed ASSERT leaves only this function; the caller goes on with its next file.
  for (const bool lengthOnly : {false, true}) {
    std::string error;
    auto f = OpenSoundFile(path, error, lengthOnly);
    ASSERT_TRUE(f) << path << ": " << error;
    ASSERT_TRUE(f->decode) << path << " was converted at once";
    const auto pcm = f->decode(error);
    ASSERT_TRUE(pcm) << path << ": " << error;
    EXPECT_EQ(pcm->size(), f->frames * AudioClip::kChannels) << path << (lengthOnly ? " read again" : "");
  }
}
}  // namespace

TEST(AudioSynth, EveryNameSoundsItsOwnAndTheSameEachTime) {
  std::vector<std::vector<int16_t>> made;
  for (const char* name : kGameClips) {
    auto pcm = Synth::Make(name);
    ASSERT_EQ(pcm, Synth::Make(name)) << name;
    ASSERT_EQ(pcm.size() % 2, 0u);
    const double seconds = double(pcm.size() / 2) / Synth::kRate;
    // The suffix picks the bound: intro_bgm and clear_bgm must last over 2 s, while play_bgm1 ends
    // in a digit and counts with the short sounds.
    if (EndsWith(name, "bgm")) EXPECT_GT(seconds, 2.0) << name;
    else EXPECT_LT(seconds, 0.6) << name;
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 2000) << name << " is silent";
    // made[i] belongs to kGameClips[i], since each turn adds one sound in the order of the names.
    // The new sound joins after the comparison, or it would meet itself.
    for (size_t i = 0; i < made.size(); ++i) EXPECT_NE(made[i], pcm) << name << " sounds like " << kGameClips[i];
    made.push_back(std::move(pcm));
  }
}

TEST(AudioSynth, PitchScalesTheLength) {
  const auto clip = std::make_shared<const AudioClip>("bomb", Synth::Make("bomb"), true);
  struct Case { float pitch; double factor; };
  for (const Case c : {Case{2.f, 0.5}, Case{0.5f, 2.0}, Case{1.5f, 1 / 1.5}, Case{1.f, 1.0}}) {
    const auto pitched = clip->AtPitch(c.pitch);
    EXPECT_NEAR(pitched->length(), clip->length() * c.factor, 1.0 / AudioClip::kFrequency) << c.pitch;
    EXPECT_EQ(pitched, clip->AtPitch(c.pitch)) << "made once per pitch";
  }
  // Pitch 1 hands back the clip itself, not a copy. A pitch below the lowest, even a negative one,
  // is raised to kMinPitch.
  EXPECT_EQ(clip->AtPitch(1.f), clip);
  EXPECT_EQ(clip->AtPitch(-3.f)->length(), clip->AtPitch(AudioClip::kMinPitch)->length());
}

TEST_F(RecordingAudio, OneShotEndsAfterItsLength) {
  AudioSource* s = Source("AuidoSource0", "bomb");
  ASSERT_TRUE(s->clip()->synthesized());
  // FramesFor rounds up, so the clip still sounds after frames - 1 steps and stops in the next,
  // when its time returns to 0.
  const int frames = FramesFor(s->length());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  engine.StepFrames(frames - 1);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GT(s->time(), 0.0);
  engine.Step();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0);
}

TEST_F(RecordingAudio, PitchShortensPlayback) {
  AudioSource* s = Source("a", "line");
  const double normal = s->length();
  s->setPitch(2.f);
  EXPECT_NEAR(s->length(), normal / 2, 1e-4);
  s->Play();
  engine.StepFrames(FramesFor(normal / 2));
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Audio::Recorded().back().pitch, 2.f);
}

TEST_F(RecordingAudio, LoopKeepsPlayingUntilTurnedOff) {
  AudioSource* s = Source("music", "play_bgm1");
  s->setLoop(true);
  s->Play();
  const double len = s->length();
  engine.StepFrames(FramesFor(len * 2.5));
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), len * 0.5, 0.02);
  // Off mid-round: it finishes this round (the third) and stops.
  s->setLoop(false);
  // Taken as the difference of two counts from the start, since rounding up the last half round by
  // itself could be a frame off.
  const int left = FramesFor(len * 3) - FramesFor(len * 2.5);
  engine.StepFrames(left - 1);
  EXPECT_TRUE(s->isPlaying());
  engine.Step();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(RecordingAudio, TheRecordKeepsItsNewestEventsWithinItsLimit) {
  AudioSource* a = Source("a", "bomb");
  struct Case { size_t limit; int plays; size_t kept; };
  // A case is the limit, the plays and the events left. Nine plays at limit 4 leave 3, so a full
  // record drops more than one old event at a time, and the limit is a ceiling rather than the
  // usual size. Five at limit 5 all stay.
  for (const Case c : {Case{0, 5, 0}, Case{4, 3, 3}, Case{4, 9, 3}, Case{5, 5, 5}}) {
    Audio::ClearRecorded();
    Audio::SetRecordLimit(c.limit);
    for (int i = 0; i < c.plays; ++i) {
      // Playing again while the clip still sounds adds one Play event and no Stop, so the kept
      // events stand exactly one frame apart.
      a->Play();
      engine.Step();
    }
    const auto& r = Audio::Recorded();
    ASSERT_EQ(r.size(), c.kept) << c.limit << " " << c.plays;
    for (size_t i = 0; i < r.size(); ++i)
      EXPECT_EQ(r[i].frame, r.back().frame - int64_t(r.size() - 1 - i)) << "the newest, in order";
    if (!r.empty()) {
      EXPECT_EQ(r.back().frame, Time::frameCount() - 1);
    }
  }
  Audio::SetRecordLimit(2);
  EXPECT_EQ(Audio::Recorded().size(), 2u) << "a lower limit drops the oldest at once";
}

TEST_F(RecordingAudio, StopRecordsAndStopsOnlyThatSource) {
  AudioSource* a = Source("AuidoSource0", "bomb");
  AudioSource* b = Source("AuidoSource1", "popup");
  b->setLoop(true);
  b->setVolume(0.5f);
  a->Play();
  engine.Step();
  b->Play();
  a->Stop();
  EXPECT_FALSE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());

  const auto& r = Audio::Recorded();
  // Setting loop and volume adds no events of its own, but the Play event carries their values.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].event, AudioEvent::Play);
  EXPECT_EQ(r[0].source, a->id());
  EXPECT_EQ(r[0].clip, "bomb");
  EXPECT_EQ(r[1].event, AudioEvent::Play);
  EXPECT_EQ(r[1].source, b->id());
  EXPECT_EQ(r[1].sourceName, "AuidoSource1");
  EXPECT_TRUE(r[1].loop);
  EXPECT_EQ(r[1].volume, 0.5f);
  EXPECT_EQ(r[1].frame, r[0].frame + 1);
  EXPECT_EQ(r[2].event, AudioEvent::Stop);
  EXPECT_EQ(r[2].source, a->id());

  b->setVolume(3.f);
  EXPECT_EQ(b->volume(), 1.f);
  b->setVolume(-1.f);
  EXPECT_EQ(b->volume(), 0.f);
}

TEST_F(RecordingAudio, PauseHoldsThePlace) {
  AudioSource* s = Source("a", "bonus_time");
  const int frames = FramesFor(s->length());
  s->Play();
  engine.StepFrames(frames / 2);
  const double at = s->time();
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  engine.StepFrames(frames * 3);
  EXPECT_EQ(s->time(), at);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  // Counts what was left: of 31 frames, 15 run before the pause and 31 - 15 - 1 = 15 after it, one
  // short of the end. Two more steps end it with a frame to spare.
  engine.StepFrames(frames - frames / 2 - 1);
  EXPECT_TRUE(s->isPlaying());
  engine.StepFrames(2);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(RecordingAudio, InactiveOrDisabledSourcesAreSilent) {
  AudioSource* s = Source("a", "coin");
  s->SetActive(false);
  LogCapture log;
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(Audio::Recorded().empty());

  s->SetActive(true);
  // Looping, so the silence below can only come from SetActive and not from the clip running out.
  s->setLoop(true);
  s->Play();
  s->SetActive(false);  // a pooled channel put away stops sounding
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Audio::Recorded().back().event, AudioEvent::Stop);
  AudioSource* none = Node::Create<AudioSource>("none", nullptr);
  none->Play();  // no clip: a warning, no crash
  EXPECT_FALSE(none->isPlaying());
}

TEST(AudioLifecycle, PlayBeforeInitOrAfterShutdownIsIgnoredWithOneLine) {
  Engine engine;
  // The backend is shared by the whole process, so this clears whatever an earlier test left
  // running.
  Audio::Shutdown();
  auto* s = Node::Create<AudioSource>("a", nullptr);
  s->setClip("bomb");
  LogCapture log;
  s->Play();
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);

  Audio::Init(Audio::Backend::Recording);
  s->setLoop(true);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  Audio::Shutdown();  // sources outlive the backend
  EXPECT_FALSE(s->isPlaying());
  Audio::Shutdown();
  Node::Destroy(s);
}

TEST(AudioFiles, ReadsWaveFilesAndStandsInForBrokenOnes) {
  char tmpl[] = "/tmp/pralinor_sound_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  const std::string oldRoot = Resources::Root();
  fs::create_directories(root + "/Sound");
  std::vector<int16_t> tone(11025);  // half a second at 22050 Hz
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(double(i) * 0.1));
  WriteWav(root + "/Sound/beep.wav", 22050, tone);
  std::ofstream(root + "/Sound/broken.wav") << "RIFF not really";
  std::ofstream(root + "/Sound/broken2.ogg") << "OggS not really";
  Resources::SetRoot(root);
  Audio::Init(Audio::Backend::Recording);

  const auto beep = Audio::GetClip("beep");
  EXPECT_FALSE(beep->synthesized());
  // 11025 samples at 22050 Hz become twice as many at the clip rate of 44100 Hz, still half a
  // second.
  EXPECT_EQ(beep->frames(), 22050u);
  EXPECT_FALSE(beep->decoded()) << "a recording run needs no samples";
  EXPECT_EQ(Audio::GetClip("beep"), beep);
  for (const char* name : {"broken", "broken2"}) {
    LogCapture log;
    EXPECT_TRUE(Audio::GetClip(name)->synthesized()) << name;
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << name;
  }
  // Sound/../Sound/beep.wav does exist under the root, so it is the path in the name that is
  // refused, not a lost file.
  EXPECT_EQ(Audio::ClipFile("../Sound/beep"), "");
  EXPECT_TRUE(Audio::GetClip("../beep")->synthesized());

  Audio::Shutdown();
  Resources::SetRoot(oldRoot);
  fs::remove_all(root);
}

TEST(AudioMixer, PlaysOnADeviceAndFallsBackWithoutOne) {
  const char* old = getenv("SDL_AUDIODRIVER");
  // Copied, because a later setenv may change the text that getenv pointed to; old then serves
  // only to tell set from unset.
  const std::string saved = old ? old : "";
  Engine engine;

  // An unknown driver makes SDL's audio fail to open whatever hardware there is, and Init returns
  // the backend it fell back to.
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  {
    LogCapture log;
    EXPECT_EQ(Audio::Init(Audio::Backend::Mixer), Audio::Backend::Recording);
    EXPECT_EQ(log.lines().size(), 1u);
  }

  auto* a = Node::Create<AudioSource>("a", nullptr);
  auto* b = Node::Create<AudioSource>("b", nullptr);
  a->setClip("clear_bgm");
  EXPECT_FALSE(a->clip()->decoded()) << "recording needs no samples";

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // No Shutdown comes between: Init can be called again to change the backend, and a keeps the
  // clip it was given under the recorder.
  ASSERT_EQ(Audio::Init(Audio::Backend::Mixer), Audio::Backend::Mixer);
  b->setClip("intro_bgm");
  EXPECT_TRUE(b->clip()->decoded()) << "with a device, clips convert as they load";
  a->setLoop(true);
  b->setLoop(true);
  a->Play();
  b->Play();
  EXPECT_TRUE(a->clip()->decoded()) << "the mixer converts what it starts";
  EXPECT_EQ(a->clip()->samples().size(), a->clip()->frames() * AudioClip::kChannels);
  a->setVolume(0.3f);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  a->Stop();
  EXPECT_FALSE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  EXPECT_TRUE(Audio::Recorded().empty());
  Node::Destroy(b);
  Audio::Shutdown();

  if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

// Every length the game sees comes from a file's header; it must be what the
// conversion makes, for the shipped clips and around them (rates, widths,
// channels, lengths), so that an SDL whose conversion differs is caught here.
TEST(AudioFiles, LengthFromTheHeaderIsTheConvertedLength) {
  int shipped = 0;
  for (const auto& e : fs::directory_iterator(fs::path(PRALINOR_TEST_DIR).parent_path() / "Sound")) {
    if (e.path().extension() != ".wav") continue;
    ExpectLengthBeforeDecoding(e.path().string());
    ++shipped;
  }
  // Keeps the loop above from passing on an empty or half-filled folder.
  EXPECT_GT(shipped, 60);

  const OwnFolder own("pralinor-audio-lengths");
  ASSERT_FALSE(own.path.empty());
  const fs::path dir = own.path;
  // Room for the largest case, 22051 frames of 2 channels at 4 bytes; the others use the front of
  // it.
  std::vector<uint8_t> noise(22051 * 2 * 4);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
  // The last byte of a little-endian float holds the sign and most of the exponent. 0x3c keeps the
  // values between 2^-7 and 2^-5, so none is infinite or NaN.
  for (size_t i = 3; i < noise.size(); i += 4) noise[i] = 0x3c;  // floats stay finite
  for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000})
    for (const int channels : {1, 2})
      for (const int bits : {8, 16, 32})
        for (const size_t frames : {1, 3, 160, 441, 4999, 22051}) {
          const fs::path p = dir / ("w" + std::to_string(rate) + "_" + std::to_string(channels) + "_" +
                                    std::to_string(bits) + "_" + std::to_string(frames) + ".wav");
          WriteWav(p.string(), rate, channels, bits, noise.data(), frames * size_t(channels * bits / 8));
          ExpectLengthBeforeDecoding(p.string());
        }

  // More channels than two go through other filters: converted at once.
  const fs::path quad = dir / "quad.wav";
  // 1000 frames of 4 channels at 2 bytes. From 22050 Hz they become about 2000, so the bound of
  // 1900 below leaves some room.
  WriteWav(quad.string(), 22050, 4, 16, noise.data(), 1000 * 8);
  std::string error;
  const auto f = OpenSoundFile(quad.string(), error);
  ASSERT_TRUE(f) << error;
  EXPECT_FALSE(f->decode);
  EXPECT_EQ(f->samples.size(), f->frames * AudioClip::kChannels);
  EXPECT_GT(f->frames, 1900u);
}

TEST(AudioClipDecoding, TheLengthHoldsWhateverTheDecoderGives) {
  using Pcm = std::optional<std::vector<int16_t>>;
  struct Case { const char* what; Pcm out; std::vector<int16_t> heard; int warnings; };
  // The clip is declared with 3 frames, so 6 samples. A short result is filled up with zeros, a
  // long one is cut and a failed one becomes silence, so the length stays; each of these costs one
  // warning.
  const Case cases[] = {
      {"exact", std::vector<int16_t>{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 0},
      {"short", std::vector<int16_t>{1, 2}, {1, 2, 0, 0, 0, 0}, 1},
      {"long", std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6}, 1},
      {"failed", std::nullopt, {0, 0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const AudioClip clip("x", 3, [&](std::string& error) {
      ++calls;
      // Set even when samples are returned, yet the exact case gives no warning: a missing result
      // marks the failure, not the error text.
      error = "broken";
      return c.out;
    }, false);
    EXPECT_FALSE(clip.decoded()) << c.what;
    LogCapture log;
    EXPECT_EQ(clip.samples(), c.heard) << c.what;
    EXPECT_EQ(clip.samples(), c.heard) << c.what;
    EXPECT_EQ(calls, 1) << c.what;
    EXPECT_EQ(clip.frames(), 3u) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings) << c.what;
  }
}

TEST(AudioClipDecoding, PitchedClipsKnowTheirLengthAndDecodeWithTheirSource) {
  const std::vector<int16_t> pcm = Synth::Make("bomb");
  int calls = 0;
  auto clip = std::make_shared<const AudioClip>("bomb", pcm.size() / 2, [&](std::string&) {
    ++calls;
    return std::optional(pcm);
  }, false);
  for (const float pitch : {0.05f, 0.5f, 0.777f, 1.5f, 2.f, 3.3f, 4.f}) {
    const auto pitched = clip->AtPitch(pitch);
    EXPECT_FALSE(pitched->decoded());
    // Pitch is taken in thousandths, so 0.777f, which is not exactly 0.777, is rounded to 777 /
    // 1000.0 before the lengths are compared.
    EXPECT_EQ(pitched->frames(), Synth::Resample(pcm, 2, std::lround(pitch * 1000) / 1000.0).size() / 2) << pitch;
  }
  EXPECT_EQ(calls, 0) << "lengths alone decode nothing";
  // Asking for pitched samples decodes the source too, and the source keeps the result.
  EXPECT_EQ(clip->AtPitch(2.f)->samples(), Synth::Resample(pcm, 2, 2.0));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(clip->decoded());

  // A pitched clip kept past its source plays silent, at its length, with a line.
  const auto orphan = clip->AtPitch(0.5f);
  // This drops the only owner, since a pitched clip does not keep its source alive. orphan has not
  // asked for samples yet, so all it has is its length.
  clip.reset();
  LogCapture log;
  EXPECT_EQ(orphan->samples(), std::vector<int16_t>(orphan->frames() * 2));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}
