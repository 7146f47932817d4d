#pragma once
// The in-level screen root and the one entry point of the HUD: the turn
// engine, the goal keeper and the popups talk to the HUD only through its
// operations, which forward to the goal panel, the move counter, the score
// gauge and the heroine. It also owns the floating score labels, the combo,
// shuffle and bonus-time banners, the skip, pause and video buttons and the
// input block. Its layout is the template "UI/UIInGame".
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Current.h"
#include "board/BoardTypes.h"
#include "board/LevelData.h"
#include "core/UIBase.h"
#include "engine/Label.h"
#include "engine/Math.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"

namespace Scenes { struct GameScene; }
namespace eng { class TweenRef; }
class Board;
class UIInGame_Mission;
class UIInGame_MoveLimit;
class UIInGame_Score;
class UIInGame_TopGirlAnimation;
class UIInGame_CloudAnimation;
class UIBlock;
class UIInGame_CashItemManager;
class InGameRandomFlyingBox;
class TutorialManager;

namespace hud {
constexpr eng::Color Rgb(int r, int g, int b) { return {float(r) / 255, float(g) / 255, float(b) / 255, 1}; }
}  // namespace hud

class UIInGame : public UIBase {
 public:

  // Shared label colours, each with its darker effect colour.
  static constexpr eng::Color WHITE = hud::Rgb(255, 255, 255), WHITE_EFFECT = hud::Rgb(56, 58, 58);
  static constexpr eng::Color RED = hud::Rgb(255, 40, 40), RED_EFFECT = hud::Rgb(125, 20, 20);
  static constexpr eng::Color GREEN = hud::Rgb(16, 228, 16), GREEN_EFFECT = hud::Rgb(8, 114, 8);
  static constexpr eng::Color BLUE = hud::Rgb(0, 160, 255), BLUE_EFFECT = hud::Rgb(0, 80, 125);
  static constexpr eng::Color YELLOW = hud::Rgb(255, 255, 0), YELLOW_EFFECT = hud::Rgb(125, 125, 0);
  static constexpr eng::Color ORANGE = hud::Rgb(255, 125, 0), ORANGE_EFFECT = hud::Rgb(125, 60, 0);
  static constexpr eng::Color PURPLE = hud::Rgb(255, 0, 255), PURPLE_EFFECT = hud::Rgb(125, 0, 125);
  // The text and gradient colours of a floating score over a piece colour.
  static std::pair<eng::Color, eng::Color> ScoreColors(ColorType c);

  // The six clips of the combo banner, by banner index.
  static constexpr std::array<const char*, 6> comboTextSoundNames = {
      "compose_oh_yes", "compose_cool", "compose_amazing", "compose_nice", "compose_wow", "compose_awesome"};
  // Table texts of the HUD: the bonus-time banner, the moves caption, skip,
  // the "no video" note and the five-moves warning.
  static constexpr int kBonusTimeText = 407, kMovesText = 408, kSkipText = 409, kNoVideoText = 410, kWarningText = 415;
  // The praise words there are; a longer cascade shows the last one.
  static constexpr int kComboWords = 6;
  // The banner of a cascade count: -1 for none (3 or less), else 0 to 5.
  static int ComboIndex(int cascade);
  // The picture of a special piece drawn for the HUD video reward.
  static std::string GetItemTypeToSpritName(ItemType kind, int colour);

  UIInGame() { GameState = GAMESTATE::InGame; }

  // Adds the in-level root to a game scene being built.
  static void AddToGameScene(Scenes::GameScene& scene);

  // --- parts (built from the layout) ---
  eng::Handle<eng::Node> inGameObj, topOffset, bottomOffset, uiBlock, candyMobText;
  eng::Handle<UIInGame_Mission> uiMission;
  eng::Handle<UIInGame_MoveLimit> uiMoveLimit;
  eng::Handle<UIInGame_Score> uiScore;
  eng::Handle<UIInGame_TopGirlAnimation> girlAnimation;
  eng::Handle<UIInGame_CloudAnimation> clouds;
  eng::Handle<eng::UIButton> skipButton, pauseButton, adButtonObj;
  eng::Handle<eng::Node> adButtonEffect, adNotReady;
  // The covers against the board's top and bottom edges.
  UIBlock* Block = nullptr;
  std::function<void()> skipAction;  // the skip button's action while it shows
  int lastComboText = -1;            // the banner index shown last (tests)
  int shufflingTexts = 0, bonusTimeBanners = 0;

  void Awake() override;
  void Start() override;
  void OnStart() override;
  void OnEnd() override;
  void OnDisable() override;

  // --- per level ---
  void Init();
  // --- operations ---
  void InitUIMission(const std::vector<MissionData>& goals);
  void UpdateUIMission(int slot, const MissionData& goal);
  void PlayGetMissionItemAni(eng::Vec3 from, int slot, MissionKind kind, int order, bool scale,
                             std::function<void()> onLand);
  void PlayGetMissionArtifactAni(eng::Node* target, int slot, PanelType kind, int order, bool scale,
                                 std::function<void()> onLand);
  eng::Node* GetBonusEffectRoot();
  void SetMoveLimit(int moves);
  void AddMoveCounts(int moves);
  void ShowMoveWarning();
  void ShowMoveWarningBanner();
  void InitUIScore();
  void UpdateUIScore(int score);
  void UpdateChacracterAnim(int stars);
  // --- boosters, the reward box and the tutorial ---
  eng::Handle<UIInGame_CashItemManager> cashItemManager;
  eng::Handle<InGameRandomFlyingBox> flyingBox;
  eng::Handle<TutorialManager> tutorial;
  void UpdateCashItemSlot(int booster);
  void UnLockCashItem(int booster);
  void UseCashItem(Board* cell);
  int CashItemCount() const;
  std::array<int, 3> UsedCashCounts() const;
  // The stage's tutorial; false when it has none.
  bool StartTutorial(int stage);
  // A level tutorial page is on screen.
  static bool TutorialShowing();
  // A popup that answers the back key is on screen (not on its way out).
  static bool BackPopupShown();
  // Ends a running level tutorial at once (Skip, the back key, leaving the level).
  static void SkipTutorial();
  void SelectCandyMon(bool on);
  void SetUIBlockEnable(bool on);
  // The HUD rectangle the board's cells cover and the size of one cell; false without a board.
  static bool BoardRectOnHud(eng::Rect& rect, eng::Vec2& cell);
  // Four boxes framing `rect` out to far beyond the screen: above, below, left, right.
  static void FrameAround(const eng::Rect& rect, const std::function<void(eng::Vec3 at, eng::Vec2 size)>& box);
  void EnableAdButton(bool on);
  void ShowScoreTextOnPanel(int score, eng::Vec3 worldPos, ColorType c);
  // A score text's swell, rise to local height `riseTo` and fade over 2.8 s.
  static eng::TweenRef PlayScoreTextMotion(eng::Label* l, float riseTo);
  // For tests: the motion as a sequence of its five tweens, the long way.
  static void SetOneTweenScoreText(bool on);
  void ShowComboText(int cascade);
  void ShowShufflingText();
  void ShowBonusTimeTextEffect();
  void ShowSkipButton(std::function<void()> onSkip);
  void HideSkipButton();
  // The booster bar's buttons take taps (not while the skip button covers it).
  void SetBoostersUsable(bool on);
  // The board's free band between the HUD's bars, in board world y.
  bool GetHudBand(float& topY, float& bottomY) const;

  // --- buttons ---
  void OnPauseButtonClicked();
  void SkipButtonClick();
  void OnShowAdButtonClicked();

 private:
  void BuildLayout();
  void BuildBoosters(eng::Node* root, const nlohmann::json& j);
  void ShowBanner(int textIndex, eng::Vec3 at, double seconds, float fontSize);
  // The pooled word banner of the effects: praise words 0 to 5, then the shuffle notice.
  void ShowWordBanner(int index);
  void GiveRandomSpecial();
  bool built_ = false;
};
