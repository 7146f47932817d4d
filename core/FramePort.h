#pragma once
// What the frame (game manager, loading screen, dialogs, save record) asks of
// the parts of the game that sit above it: stage list, level driver,
// tutorial, garden, ads, achievements, the host and the world map's art. The
// scene that composes the game hands one implementation in before it runs
// (Hand); tests hand in recording ones. Each default is the harmless answer
// named beside it.
#include <optional>
#include <string>

// The world map's sprite atlases, by place in its atlas list.
enum class AtlasNames : int { UI = 0, Game = 1, Max = 2 };
// The art's atlas at each place: the interface's and the level's.
inline std::string AtlasOf(AtlasNames n) {
  switch (n) {
    case AtlasNames::UI: return "UI";
    case AtlasNames::Game: return "InGame";
    default: return {};
  }
}

class FramePort {
 public:
  virtual ~FramePort() = default;
  // The one handed in; the defaults when none is.
  static FramePort& Get();
  // Hands `p` in (nullptr: back to the defaults); it must outlive its use.
  static void Hand(FramePort* p);

  // --- stage list ---
  virtual void LevelManagerInit() {}
  virtual int HighestLevel() { return 0; }  // 0-based index
  virtual int LastLevel() { return 0; }     // stages
  virtual void SetPlayingLevel(int /*index*/) {}
  // A clear's best stars, shown on the stage's button when the map opens.
  virtual void SetRewardStar(int /*stars*/) {}
  // Set by the result's "next", cleared by its exit: the map then applies
  // the stars and walks on at once instead of revealing them.
  virtual void SetNextPlayButtonClicked(bool /*clicked*/) {}
  // --- level driver ---
  virtual void StartLevel(int /*stage*/) {}
  virtual bool LevelIdle() { return false; }     // step Wait, no swap running
  virtual bool LevelCleared() { return false; }  // level state GameClear
  virtual bool LevelInPlay() { return false; }   // level state Playing or Shuffle
  // --- tutorial, garden, ads, achievements ---
  virtual bool IsTutorial() { return false; }
  virtual void TutorialSkip() {}
  virtual bool IsGardenOpen() { return false; }
  virtual bool IsRewardShowAd() { return false; }
  virtual void CompareAchivenment(int /*type*/, int /*value*/) {}
  // --- the host: the desktop's answers ---
  virtual bool IsOnline();
  virtual std::string GetLanguage();
  // --- world-map atlases for popup images: without a map, the art's own ---
  virtual std::string GetAtlas(AtlasNames n) { return AtlasOf(n); }
  // --- the save record ---
  virtual bool IsSignedIn() { return false; }           // game service
  virtual std::optional<int> CashItemCount() { return std::nullopt; }    // HUD's booster slots; none: all
  virtual std::optional<int> OpenedLevel() { return std::nullopt; }      // stage list; none: the stored open stage
  virtual std::optional<int> WorldStageCount() { return std::nullopt; }  // world data; none: read from the file
};
