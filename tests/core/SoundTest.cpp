/*
 * Plays effects and music through the sound manager on a recording audio backend, then checks
 * which clips start and stop, on which channel and when. The fixture opens fresh in-memory
 * preferences, then the audio, then the engine, and takes the engine down before the audio. Most
 * tests get a manager with a short clip list and advance time in whole frames, since fades and
 * stop conditions progress only as the engine steps. The last test instead scans the game's
 * sources for clip names and decodes the shipped sound files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"

using eng::Audio;
using eng::AudioEvent;

namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::PlayerPrefs::OpenInMemory();
    ASSERT_EQ(Audio::Init(Audio::Backend::Recording), Audio::Backend::Recording);
    engine_ = std::make_unique<eng::Engine>();
  }
  void TearDown() override {
    engine_.reset();
    Audio::Shutdown();
    eng::PlayerPrefs::OpenInMemory();
  }
  // Gives a manager that knows only these five clips, with the event record emptied so that counts
  // start from zero.
  SoundManager* Make() {
    auto* sm = eng::Node::Create<SoundManager>("SoundManager", nullptr);
    sm->SetSounds({"bomb", "line", "coin", "intro_bgm", "play_bgm1"});
    Audio::ClearRecorded();
    return sm;
  }
  static int Count(AudioEvent::Kind kind, const std::string& clip) {
    int n = 0;
    for (const auto& e : Audio::Recorded()) n += e.event == kind && e.clip == clip;
    return n;
  }
  // Adding 0.5 before the cast rounds to the nearest frame: at 60 frames a second, 0.26 s is 15.6
  // frames and becomes 16, where a bare cast would give 15.
  void Seconds(double s) { engine_->StepFrames(static_cast<int>(s * eng::kFramesPerSecond + 0.5)); }

  std::unique_ptr<eng::Engine> engine_;
};

TEST_F(SoundTest, MakesThirtyChannelsAndReadsTheStoredSwitches) {
  struct Case { int bgm, effect; bool expectBgm, expectEffect; };
  // A -1 leaves the key unset, so the first case shows that both switches default to on.
  for (Case c : {Case{-1, -1, true, true}, Case{0, 1, false, true}, Case{1, 0, true, false}}) {
    eng::PlayerPrefs::OpenInMemory();
    if (c.bgm >= 0) SecurityPlayerPrefs::SetInt("isBGM", c.bgm);
    if (c.effect >= 0) SecurityPlayerPrefs::SetInt("isEffect", c.effect);
    auto* sm = eng::Node::Create<SoundManager>("SoundManager", nullptr);
    EXPECT_EQ(sm->isBGM, c.expectBgm);
    EXPECT_EQ(sm->isEffect, c.expectEffect);
    ASSERT_EQ(sm->AudioObjs.size(), 30u);
    EXPECT_EQ(sm->AudioObjs.front()->name(), "AuidoSource0");
    EXPECT_EQ(sm->AudioObjs.back()->name(), "AuidoSource29");
    EXPECT_FALSE(sm->AudioObjs.front()->activeSelf());
    EXPECT_TRUE(sm->Dic_Sound.count("play_click"));
    // Removed before the next round, which creates another manager under the same name with other
    // stored switches.
    eng::Node::Destroy(sm);
  }
}

TEST_F(SoundTest, ABurstInOneFramePlaysOnceAndUnknownNamesAreLogged) {
  SoundManager* sm = Make();
  for (int i = 0; i < 10; ++i) sm->PlayEffect("bomb");
  EXPECT_EQ(Count(AudioEvent::Play, "bomb"), 1);
  // The limit is per frame, so one step is enough for the same clip to be allowed again.
  engine_->Step();
  sm->PlayEffect("bomb");
  EXPECT_EQ(Count(AudioEvent::Play, "bomb"), 2);

  eng::LogCapture log;
  sm->PlayEffect("nope");
  sm->StopEffect("nope");
  sm->PlayBGM("nope_bgm");
  // One error for each of the three calls: play, stop and music.
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 3);
  EXPECT_TRUE(log.Contains("[SoundError]이펙트<nope> 를 찾지 못했습니다. 매니저를 확인해주세요"));
  EXPECT_TRUE(log.Contains("clip이 없습니다. clip 이름을 확인하세요!"));
}

TEST_F(SoundTest, SwitchesOffPlayNothing) {
  SoundManager* sm = Make();
  // Started while the switch is still on, so that there is music for the later refused call to
  // leave alone.
  sm->PlayBGM("intro_bgm", true, false, 0.5f);
  sm->isEffect = false;
  sm->isBGM = false;
  sm->PlayEffect("bomb", true, 1.f, [] { return true; });
  // A refused effect must not leave a routine behind polling its condition.
  EXPECT_EQ(sm->runningRoutineCount(), 0);
  sm->PlayBGM("play_bgm1", true, false, 0.5f);
  Seconds(2);
  EXPECT_EQ(Count(AudioEvent::Play, "bomb"), 0);
  EXPECT_EQ(Count(AudioEvent::Play, "play_bgm1"), 0);
  ASSERT_NE(sm->curBGM, nullptr);
  EXPECT_EQ(sm->curBGM->name(), "intro_bgm");
  EXPECT_TRUE(sm->curBGM->PlayAudio()->isPlaying());  // the music on before stays on
}

TEST_F(SoundTest, CrossFadeTakesTheOldTrackOutAndTheNewOneIn) {
  SoundManager* sm = Make();
  sm->PlayBGM("intro_bgm", true, false, 0.5f);
  SoundChannel* oldCh = sm->curBGM->PlayAudio();
  ASSERT_NE(oldCh, nullptr);
  EXPECT_FLOAT_EQ(oldCh->volume(), 0.5f);
  engine_->Step();
  sm->PlayBGM("intro_bgm");  // already playing: nothing
  EXPECT_EQ(Count(AudioEvent::Play, "intro_bgm"), 1);

  sm->PlayBGM("play_bgm1", true, true, 0.8f);
  Seconds(0.25);
  // A cross-fade runs in sequence: the old track falls for about half a second, and the new one
  // starts only when the old has stopped.
  EXPECT_GT(oldCh->volume(), 0.f);
  EXPECT_LT(oldCh->volume(), 0.5f);
  EXPECT_EQ(Count(AudioEvent::Play, "play_bgm1"), 0);
  Seconds(0.26);  // 0.51 s
  EXPECT_EQ(Count(AudioEvent::Stop, "intro_bgm"), 1);
  ASSERT_EQ(Count(AudioEvent::Play, "play_bgm1"), 1);
  ASSERT_EQ(sm->curBGM->name(), "play_bgm1");
  SoundChannel* newCh = sm->curBGM->PlayAudio();
  ASSERT_NE(newCh, nullptr);
  // The new track starts silent and climbs from the next frames on. Frames so far are 15 + 16 =
  // 31, just past the half second at frame 30.
  EXPECT_FLOAT_EQ(newCh->volume(), 0.f);
  Seconds(0.26);
  EXPECT_GT(newCh->volume(), 0.f);
  EXPECT_LT(newCh->volume(), 0.8f);
  Seconds(0.3);  // past 1.02 s
  EXPECT_FLOAT_EQ(newCh->volume(), 0.8f);
  EXPECT_TRUE(sm->isBGMPlaying);

  sm->StopBGM(true, 0.5f);
  // The flag drops as soon as the stop is asked for, while curBGM stays set until the fade has
  // ended.
  EXPECT_FALSE(sm->isBGMPlaying);
  Seconds(0.6);
  EXPECT_EQ(sm->curBGM, nullptr);
  EXPECT_FALSE(newCh->isPlaying());
}

TEST_F(SoundTest, AStaleStopNeverTouchesTheSoundThatTookTheChannel) {
  SoundManager* sm = Make();
  bool keep = true;
  sm->PlayEffect("bomb", true, 1.f, [&keep] { return keep; });
  // The sound entry leads to the channel it is playing on. The pointer is kept because the same
  // channel is soon handed to another clip.
  SoundChannel* ch = sm->Dic_Sound["bomb"]->PlayAudio();
  ASSERT_NE(ch, nullptr);
  sm->StopEffect("bomb");
  EXPECT_FALSE(ch->isPlaying());
  engine_->Step();
  sm->PlayEffect("line", true);  // first free channel: the one "bomb" had
  ASSERT_EQ(sm->Dic_Sound["line"]->PlayAudio(), ch);

  // Both leftovers of "bomb" are tried here: a late stop by name and its condition routine. Either
  // would silence "line" if it went by the channel alone without checking that its own sound still
  // holds it.
  sm->StopEffect("bomb");  // stale
  keep = false;            // the old condition turns false
  engine_->StepFrames(3);
  EXPECT_TRUE(ch->isPlaying());
  EXPECT_EQ(ch->clip()->name(), "line");

  // A fade-out in flight does not stop a newer start on the channel either.
  sm->StopEffect("line");
  sm->PlayBGM("intro_bgm", true, false, 0.5f);
  SoundChannel* music = sm->curBGM->PlayAudio();
  sm->StopBGM(true, 0.5f);
  engine_->Step();
  music->Stop();  // the channel frees early ...
  sm->PlayEffect("coin", true);  // ... and is taken again
  ASSERT_EQ(sm->Dic_Sound["coin"]->PlayAudio(), music);
  // One second outlasts the 0.5 s fade, so the fade has had its chance to reach the final stop.
  Seconds(1);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(music->clip()->name(), "coin");
}

TEST_F(SoundTest, AConditionStopsItsEffectOnTheFirstFalseFrame) {
  SoundManager* sm = Make();
  int frames = 3;
  // The count goes 3 to 2 and 1 in the first two frames, both true, and to 0 in the third, which
  // stops the sound. This needs exactly one call a frame and none inside PlayEffect, or the stop
  // would come early.
  sm->PlayEffect("coin", true, 1.f, [&frames] { return --frames > 0; });
  SoundChannel* ch = sm->Dic_Sound["coin"]->PlayAudio();
  engine_->StepFrames(2);
  EXPECT_TRUE(ch->isPlaying());
  engine_->Step();
  EXPECT_FALSE(ch->isPlaying());
  // The loop flag must be cleared as well, since channels are reused by later sounds.
  EXPECT_FALSE(ch->loop());
  EXPECT_EQ(sm->runningRoutineCount(), 0);
}

TEST_F(SoundTest, WhenAllChannelsAreBusyOnlyALoopGetsTheOverflowChannel) {
  SoundManager* sm = Make();
  std::vector<std::string> names;
  // The names must differ, because repeats of one clip within a frame play once and would fill a
  // single channel. They are looped so that the channels stay busy.
  for (int i = 0; i < SoundManager::MaxSound; ++i) names.push_back("busy" + std::to_string(i));
  names.insert(names.end(), {"bomb", "line"});
  sm->SetSounds(names);
  for (int i = 0; i < SoundManager::MaxSound; ++i) sm->PlayEffect(names[i], true);
  eng::LogCapture log;
  sm->PlayEffect("bomb");  // one-shot: dropped
  EXPECT_TRUE(log.Contains("MaxSound 적습니다. 일부 Effect사운드가 출력되지 않았습니다."));
  EXPECT_EQ(Count(AudioEvent::Play, "bomb"), 0);
  EXPECT_EQ(sm->AudioObjs.size(), 30u);
  sm->PlayEffect("line", true);
  ASSERT_EQ(sm->AudioObjs.size(), 31u);
  SoundChannel* extra = sm->AudioObjs.back().get();
  EXPECT_EQ(extra->name(), "MaxSoundOver");
  EXPECT_TRUE(extra->isPlaying());
  EXPECT_EQ(extra->clip()->name(), "line");
}

// Every clip name the game's code asks for by name is one the sound manager
// knows, and every known clip has a file of its own that decodes, so nothing
// plays the stand-in tone in the shipped game.
TEST_F(SoundTest, EveryClipTheGamePlaysHasASoundFile) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(PRALINOR_TEST_DIR).parent_path();
  // The root is shared by the whole process and is put back on the last line. The checks between
  // are EXPECTs, since a failed ASSERT would return before that.
  const std::string oldRoot = eng::Resources::Root();
  eng::Resources::SetRoot(root.string());
  const auto& known = SoundManager::DefaultClipNames();
  const std::set<std::string> knownSet(known.begin(), known.end());

  // Takes the text after the opening bracket up to the first semicolon or brace, across line
  // breaks, so names inside a conditional argument are found but a lambda's body is not.
  const std::regex call(R"(\b(PlayClip|PlayEffect|PlaySound|PlayBGM|StopEffect)\(([^;{]*))");
  // The re delimiter is needed because the pattern itself contains a bracket followed by a quote,
  // which would end a plain raw string.
  const std::regex literal(R"re("([A-Za-z0-9_]+)")re");
  std::set<std::string> asked;
  for (const char* dir : {"core", "board", "match", "effects", "ingame", "meta", "services", "editor", "app"}) {
    if (!fs::is_directory(root / dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      const auto ext = e.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream f(e.path());
      std::stringstream text;
      text << f.rdbuf();
      const std::string src = text.str();
      for (std::sregex_iterator c(src.begin(), src.end(), call), end; c != end; ++c) {
        // Needs a named string, because the inner iterator keeps pointing into it; the same holds
        // for src.
        const std::string args = (*c)[2];
        for (std::sregex_iterator l(args.begin(), args.end(), literal); l != end; ++l) {
          asked.insert((*l)[1]);
          EXPECT_TRUE(knownSet.count((*l)[1])) << (*l)[1] << " asked for in " << e.path();
        }
      }
    }
  }
  // Directories that don't exist are skipped silently, so this guards against a scan that passes
  // by reading nothing.
  EXPECT_GT(asked.size(), 20u) << "the scan of the code found too few clip names";

  for (const std::string& name : known) {
    EXPECT_NE(Audio::ClipFile(name), "") << name << " has no file under Sound/";
    const auto clip = Audio::GetClip(name);
    EXPECT_FALSE(clip->synthesized()) << name;
    // Only names ending in "bgm" must last over 5 s. A name like "play_bgm1" ends in a digit and
    // gets the 0.02 s floor.
    EXPECT_GT(clip->length(), name.ends_with("bgm") ? 5.0 : 0.02) << name;
  }
  eng::Resources::SetRoot(oldRoot);
}

}  // namespace
