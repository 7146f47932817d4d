#pragma once
// The in-level screen root. The HUD parts come with the in-game flow; until
// then this root keeps what they would show (moves, score, goals, banners), so
// the turn engine and the goal keeper can drive it and tests can read it.
#include <functional>
#include <vector>

#include "board/BoardTypes.h"
#include "board/LevelData.h"
#include "core/UIBase.h"
#include "engine/Math.h"

namespace Scenes { struct GameScene; }
class Board;
class UIBlock;

class UIInGame : public UIBase {
 public:
  static inline eng::Handle<UIInGame> Instance;

  UIInGame() { GameState = GAMESTATE::InGame; }

  // Adds the in-level root to a game scene being built.
  static void AddToGameScene(Scenes::GameScene& scene);

  void Awake() override;
  void OnStart() override {}
  void OnEnd() override {}

  // --- what the HUD shows (stand-in) ---
  int shownScore = 0;
  int shownMoves = 0;
  int moveWarnings = 0;
  int shufflingTexts = 0;
  int lastComboText = 0;
  int bonusTimeBanners = 0;
  std::function<void()> skipAction;  // the skip button's action while it shows
  std::vector<MissionData> shownMissions;

  void Init();
  void InitUIScore() { shownScore = 0; }
  void UpdateUIScore(int score) { shownScore = score; }
  void ShowScoreTextOnPanel(int /*score*/, eng::Vec3 /*worldPos*/, ColorType) {}
  void SetMoveLimit(int moves) { shownMoves = moves; }
  void ShowMoveWarning() { ++moveWarnings; }
  void AddMoveCounts(int moves) { shownMoves = moves; }
  // The shuffle notice and the praise word of a long cascade (from 4 in a row).
  void ShowShufflingText();
  void ShowComboText(int comboCount);
  // The praise words there are; a longer cascade shows the last one.
  static constexpr int kComboWords = 6;
  // The covers against the board's top and bottom edges.
  UIBlock* Block = nullptr;
  void ShowBonusTimeTextEffect() { ++bonusTimeBanners; }
  void ShowSkipButton(std::function<void()> onSkip) { skipAction = std::move(onSkip); }
  void HideSkipButton() { skipAction = nullptr; }
  void UseCashItem(Board* /*cell*/) {}
  void InitUIMission(const std::vector<MissionData>& goals) { shownMissions = goals; }
  void UpdateUIMission(int slot, const MissionData& goal);
  // A goal icon flies from the board to its slot; `onLand` runs when it lands
  // (at once, while there is no HUD to fly to).
  void PlayGetMissionItemAni(eng::Vec3 from, int slot, MissionKind kind, int order, bool scale,
                             std::function<void()> onLand);
  void PlayGetMissionArtifactAni(eng::Node* target, int slot, PanelType kind, int order, bool scale,
                                 std::function<void()> onLand);
};
