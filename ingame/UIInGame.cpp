/*
 * Builds the in-level HUD from a JSON layout and passes the level's events on to its parts.
 * BuildLayout runs once from Awake and keeps the parts as handles, which the other methods check
 * before use, so a part the layout lacks is skipped. Init brings the parts back to their starting
 * state for a level. The match code then calls in with scores, moves and goals, which are
 * forwarded to one part or shown as pooled floating texts. The pause and video buttons act just
 * while the board is at rest.
 */
#include "ingame/UIInGame.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/Board.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "core/BaseDialog.h"
#include "core/DialogManager.h"
#include "core/FontManager.h"
#include "core/ObjectPool.h"
#include "core/OneButtonPopup.h"
#include "core/Pictures.h"
#include "core/Scenes.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "effects/Decorations.h"
#include "effects/TextAni_Combo.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Ease.h"
#include "engine/Tween.h"
#include "ingame/MissionManager.h"
#include "core/RewardedVideoPort.h"
#include "ingame/InGameRandomFlyingBox.h"
#include "ingame/TutorialManager.h"
#include "ingame/UIBlock.h"
#include "ingame/UIInGame_CashItemManager.h"
#include "ingame/UIInGame_Decorations.h"
#include "ingame/UIInGame_Mission.h"
#include "ingame/UIInGame_MoveLimit.h"
#include "ingame/UIInGame_Score.h"
#include "match/MatchManager.h"
#include "match/ProcessBase.h"
#include "match/Swap.h"

using nlohmann::json;

namespace {

// Half the interface height, used as the measure for distances: a score text rises by a tenth of
// it, a twentieth of the screen's height.
constexpr float kHudUnit = eng::Camera::kUiHeight / 2;
// The dim of the input block, over every HUD widget but a raised booster slot.
constexpr eng::Color kBlockDim{0.05f, 0.02f, 0.1f, 0.55f};
constexpr int kBlockDepth = 20;

std::string Text(int index) {
  return Current<TableDataManager>() ? Current<TableDataManager>()->GetLocalizeText(index) : std::string();
}

// Sets just what the pooled texts share; wording, size and colours are set at each use, because a
// label from the pool still carries those of its last use.
eng::Node* MakeLabel(eng::Node* parent, const char* name) {
  auto* l = eng::Node::Create<eng::Label>(name, parent, "", "Font/Sansita-Bold", 44.f);
  l->setDepth(40);
  l->AddChild<FontManager>("FontManager");  // the face that has the language's letters
  return l;
}

// The static keeps one template at one address, so the pool filled in Start and the later
// GetObject calls refer to the same one.
const PoolTemplate* ScoreLabelTemplate() {
  static const PoolTemplate t{"ScoreText", [](eng::Node* p) { return MakeLabel(p, "ScoreText"); }};
  return &t;
}
const PoolTemplate* BannerTemplate() {
  static const PoolTemplate t{"HudBanner", [](eng::Node* p) {
                                eng::Node* n = MakeLabel(p, "HudBanner");
                                // a long word of another language shrinks inside the screen
                                static_cast<eng::Label*>(n)->setBox({500, 0}, eng::Label::Overflow::Shrink);
                                return n;
                              }};
  return &t;
}
const PoolTemplate* HeroineTemplate() {
  static const PoolTemplate t{"BonusTimeBrimsel", [](eng::Node* p) -> eng::Node* {
                                auto* b = eng::Node::Create<BonusTime_BrimselCelebrating>("BonusTimeBrimsel", p);
                                b->AddChild<eng::Sprite>("Heroine", "InGame", Pic("InGame", "heroine_2"), eng::Vec2{360, 360})
                                    ->setDepth(45);
                                return b;
                              }};
  return &t;
}

// Accepts null, because the tweens that call it hold a handle whose label may be gone by then.
// Without a pool the node is just hidden.
void GiveBack(eng::Node* n) {
  if (!n) return;
  if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(n);
  else n->SetActive(false);
}

MatchManager* Match() { return Current<MatchManager>(); }

// At rest means that the match code waits for input and no swap is under way; without a match it
// counts as not idle.
bool BoardIdle() {
  MatchManager* mm = Match();
  return mm && mm->CurrentStepType == ProcessType::Wait && !mm->IsSwitching;
}

}  // namespace

// ---- tables ----

std::pair<eng::Color, eng::Color> UIInGame::ScoreColors(ColorType c) {
  // The pair is the gradient's first and second colour. Values that name no piece colour, such as
  // None, get white.
  switch (c) {
    case ColorType::RED: return {RED, RED_EFFECT};
    case ColorType::YELLOW: return {YELLOW, YELLOW_EFFECT};
    case ColorType::GREEN: return {GREEN, GREEN_EFFECT};
    case ColorType::BLUE: return {BLUE, BLUE_EFFECT};
    case ColorType::PURPLE: return {PURPLE, PURPLE_EFFECT};
    case ColorType::ORANGE: return {ORANGE, ORANGE_EFFECT};
    default: return {WHITE, WHITE_EFFECT};
  }
}

// Up to the third cascade there is no word, shown by -1. The fourth gives word 0, the fifth word
// 1, and long cascades stay at the last word.
int UIInGame::ComboIndex(int cascade) { return cascade <= 3 ? -1 : std::clamp(cascade - 4, 0, kComboWords - 1); }

std::string UIInGame::GetItemTypeToSpritName(ItemType kind, int c) {
  const std::string n = std::to_string(c);
  // The number goes into the name as it is: a RowBreaker of colour 3 gives "item_03_line_x". A
  // Rainbow has no colour and ignores c; other kinds give an empty name.
  switch (kind) {
    case ItemType::RowBreaker: return "item_0" + n + "_line_x";
    case ItemType::ColumnBreaker: return "item_0" + n + "_line_y";
    case ItemType::Butterfly: return "item_butterfly" + n + "_01";
    case ItemType::Xbreaker: return "item_0" + n + "_line_c";
    case ItemType::Bomb: return "item_0" + n + "_bomb";
    case ItemType::Rainbow: return Pic("InGame", "item_rainbow");
    default: return "";
  }
}

// ---- scene ----

void UIInGame::AddToGameScene(Scenes::GameScene& scene) {
  auto* hud = eng::Node::Create<UIInGame>("UIInGame", scene.uiRoot);
  hud->SetActive(false);
  scene.AddScreenRoot(hud);
}

void UIInGame::Awake() {
  SetCurrent<UIInGame>(this);
  GameState = GAMESTATE::InGame;
  Block = AddChild<UIBlock>("UIBlock");
  BuildLayout();
}

void UIInGame::Start() {
  // enough floating scores for a big cascade before the first level
  if (ObjectPool* pool = Current<ObjectPool>()) {
    pool->CreatePool(ScoreLabelTemplate(), 90);
    pool->CreatePool(BannerTemplate(), 4);
  }
}

void UIInGame::BuildLayout() {
  // A second run would add all the nodes once more, so the first one sets a flag.
  if (built_) return;
  built_ = true;
  // If the layout can't be loaded, an empty object stands in for it. The lookups below then give
  // their defaults, and the parts made in code still exist for the handles.
  const json tpl = DialogManager::LoadTemplate("UIInGame").value_or(json::object());
  if (tpl.empty()) eng::Debug::LogError("UIInGame: the HUD layout UI/UIInGame is missing; the HUD stays empty");
  auto* root = AddChild<eng::UIPanel>("inGameObj");
  root->setDepth(tpl.value("depth", 1));
  inGameObj = eng::Handle<eng::Node>(root);
  DialogLayout::BuildChildren(root, tpl.value("children", json::array()));
  // Places a part when its section has a position of at least two entries, then lets it build
  // itself from the same section.
  auto part = [&](auto* node, const char* key) {
    const json j = tpl.value(key, json::object());
    if (auto p = j.find("position"); p != j.end() && p->is_array() && p->size() >= 2)
      node->setLocalPosition({(*p)[0].template get<float>(), (*p)[1].template get<float>(), 0});
    node->Build(j);
    return node;
  };
  uiMission = eng::Handle<UIInGame_Mission>(part(root->AddChild<UIInGame_Mission>("uiMission"), "mission"));
  uiMoveLimit = eng::Handle<UIInGame_MoveLimit>(part(root->AddChild<UIInGame_MoveLimit>("uiMoveLimit"), "moves"));
  uiScore = eng::Handle<UIInGame_Score>(part(root->AddChild<UIInGame_Score>("uiScore"), "score"));
  // The counter asks at the moment it needs to know, so it sees the match state of that time and
  // works before a match exists.
  if (UIInGame_MoveLimit* m = uiMoveLimit.get())
    m->inBonusTime = [] {
      MatchManager* mm = Match();
      return mm && mm->CurrentMatchState == MatchState::BonusTime;
    };
  // The score bar reports a number of stars, and the heroine changes her animation to suit. The
  // handle guards against a HUD that is gone.
  if (UIInGame_Score* s = uiScore.get())
    s->onStars = [h = eng::Handle<UIInGame>(this)](int n) {
      if (UIInGame* ui = h.get()) ui->UpdateChacracterAnim(n);
    };
  auto* girl = root->AddChild<UIInGame_TopGirlAnimation>("girlAnimation");
  const json g = tpl.value("heroine", json::object());
  if (auto p = g.find("position"); p != g.end() && p->is_array() && p->size() >= 2)
    girl->setLocalPosition({(*p)[0].get<float>(), (*p)[1].get<float>(), 0});
  DialogLayout::BuildChildren(girl, g.value("children", json::array()));
  girl->Bind();
  girlAnimation = eng::Handle<UIInGame_TopGirlAnimation>(girl);

  auto* band = FindDescendant("clouds");
  // The layout may have no cloud band, or fewer than three clouds; those it lacks are left out.
  if (band) {
    auto* c = band->AddChild<UIInGame_CloudAnimation>("cloudAnimation");
    for (int i = 0; i < 3; ++i)
      if (eng::Node* n = band->FindDescendant("cloud" + std::to_string(i))) c->clouds.emplace_back(n);
    clouds = eng::Handle<UIInGame_CloudAnimation>(c);
  }
  // A name that isn't in the layout gives an empty handle, which the users of these handles test
  // for.
  auto node = [&](const char* name) { return eng::Handle<eng::Node>(root->FindDescendant(name)); };
  topOffset = node("topOffset");
  bottomOffset = node("bottomOffset");
  uiBlock = node("uiBlock");
  candyMobText = node("candyMobText");
  adButtonEffect = node("adButtonEffect");
  adNotReady = node("adNotReady");
  // the rays behind the video button turn; the bars carry their background marks
  Decorate::Turning(adButtonEffect.get(), -45);
  if (eng::Node* bar = root->FindDescendant("topBar")) bar->AddChild<Background>("Background");
  if (eng::Node* pause = root->FindDescendant("pauseButton")) pause->AddChild<VibAni>("VibAni");
  // Connects a button of the layout to a method. If the layout has no such button, the handle
  // stays empty and no click is set up.
  auto button = [&](const char* name, void (UIInGame::*fn)()) {
    auto* b = DialogLayout::Find<eng::UIButton>(root, name);
    if (b)
      b->onClick = [h = eng::Handle<UIInGame>(this), fn] {
        if (UIInGame* ui = h.get()) (ui->*fn)();
      };
    return eng::Handle<eng::UIButton>(b);
  };
  pauseButton = button("pauseButton", &UIInGame::OnPauseButtonClicked);
  skipButton = button("skipButton", &UIInGame::SkipButtonClick);
  adButtonObj = button("adButton", &UIInGame::OnShowAdButtonClicked);
  if (eng::Node* s = skipButton.get()) s->SetActive(false);
  if (eng::Node* b = uiBlock.get()) b->SetActive(false);
  // Has to come after uiBlock has been looked up, because BuildBoosters attaches the press handler
  // to it.
  BuildBoosters(root, tpl.value("cashItems", json::object()));
  if (eng::Node* c = candyMobText.get()) c->SetActive(false);
  if (eng::Node* n = adNotReady.get()) n->SetActive(false);
}

void UIInGame::BuildBoosters(eng::Node* root, const json& j) {
  auto* bar = root->AddChild<UIInGame_CashItemManager>("cashItemManager");
  if (auto p = j.find("position"); p != j.end() && p->is_array() && p->size() >= 2)
    bar->setLocalPosition({(*p)[0].get<float>(), (*p)[1].get<float>(), 0});
  else
    bar->setLocalPosition({-60, -566, 0});
  bar->setBlock = [h = eng::Handle<UIInGame>(this)](bool on) {
    if (UIInGame* ui = h.get()) ui->SetUIBlockEnable(on);
  };
  cashItemManager = eng::Handle<UIInGame_CashItemManager>(bar);
  // while a booster is aimed the block covers the HUD; a press on the board
  // goes on to the cell under it
  if (auto* block = dynamic_cast<eng::Collider2D*>(uiBlock.get())) {
    block->setPassesToBoard(true);
    block->onPointerPress = [](const eng::PointerEvent& e) {
      MatchManager* mm = Match();
      // The block is also raised by SelectCandyMon, so a press is passed on just while a booster
      // is being aimed.
      if (!mm || mm->CurrentTouchState != TouchState::UseCashItem) return;
      for (Board* b : mm->Boards) {
        const eng::Vec3 p = b->GetPosition();
        // Finds the cell whose square holds the press, half a cell to each side of its centre.
        // Inactive cells are passed over and the first hit ends the search.
        if (std::abs(e.world.x - p.x) <= MatchDefine::BoardWidth * 0.5f &&
            std::abs(e.world.y - p.y) <= MatchDefine::BoardHeight * 0.5f && b->activeInHierarchy()) {
          // A cell without a piece can be aimed at too, so the press then goes to the cell itself.
          if (b->item) PieceInput::Press(b->item);
          else PieceInput::PressCell(b);
          return;
        }
      }
    };
  }
  auto* box = AddChild<InGameRandomFlyingBox>("InGameRandomFlyingBox");
  // Each booster slot gets a hidden ray effect, handed to the flying box under the same number. A
  // slot that doesn't exist leaves an empty handle.
  for (int i = 0; i < 3; ++i) {
    if (UIInGame_CashItemSlot* slot = bar->Slot(i)) {
      auto* fx = slot->AddChild<eng::Sprite>("flyingBoxEffect", "InGame", Pic("InGame", "light_rays"), eng::Vec2{160, 160});
      fx->setDepth(1);
      fx->SetActive(false);
      box->uiIngame_ChshItemEffects[size_t(i)] = eng::Handle<eng::Node>(fx);
    }
  }
  flyingBox = eng::Handle<InGameRandomFlyingBox>(box);
  tutorial = eng::Handle<TutorialManager>(AddChild<TutorialManager>("TutorialManager"));
}

void UIInGame::OnStart() {
  if (eng::Node* o = inGameObj.get()) o->SetActive(true);
  // Clouds that are already moving carry on, so a new level doesn't start them again.
  if (UIInGame_CloudAnimation* c = clouds.get(); c && !c->isPlaying) c->Begin();
}

void UIInGame::OnEnd() {
  if (UIInGame_CashItemManager* bar = cashItemManager.get()) bar->ClearSelection();
  // Comes before the HUD is hidden: Reset returns the objects a page had lifted to their parents
  // under inGameObj, so they vanish along with it.
  SkipTutorial();
  if (eng::Node* o = inGameObj.get()) o->SetActive(false);
  if (UIInGame_Mission* m = uiMission.get()) m->ClearMissionItemAnim();
}

void UIInGame::OnDisable() {
  if (UIInGame_Mission* m = uiMission.get()) m->ClearMissionItemAnim();
}

// ---- per level ----

void UIInGame::Init() {
  // the texts follow the language chosen since the last level
  if (eng::Node* root = inGameObj.get()) {
    if (auto* l = DialogLayout::Find<eng::Label>(root, "skipLabel")) l->setText(Text(kSkipText));
    if (auto* l = DialogLayout::Find<eng::Label>(root, "movesTitle")) l->setText(Text(kMovesText));
    if (auto* l = DialogLayout::Find<eng::Label>(root, "adNotReady")) l->setText(Text(kNoVideoText));
  }
  SetUIBlockEnable(false);
  if (eng::Node* c = candyMobText.get()) c->SetActive(false);
  if (UIInGame_Mission* m = uiMission.get()) m->ClearMissionItemAnim();
  if (UIInGame_MoveLimit* m = uiMoveLimit.get()) m->Init();
  // The gift video is offered again at a level's start; GiveRandomSpecial takes the button away
  // once a gift is granted.
  EnableAdButton(true);
  if (UIInGame_TopGirlAnimation* g = girlAnimation.get()) g->Reset();
  // Also makes the boosters usable again, which ShowSkipButton had turned off for bonus time.
  HideSkipButton();
  SkipTutorial();
  if (UIInGame_CashItemManager* bar = cashItemManager.get()) {
    bar->Init();
    GameManager* gm = Current<GameManager>();
    // The saved item counts decide how many slots are refreshed; without a game manager the bar's
    // own number is used.
    const int n = gm ? int(gm->GameData().MyItemCnt.size()) : bar->CashItemCount();
    for (int i = 0; i < n; ++i) bar->UpdateCashItemSlot(i);
  }
  SetUIBlockEnable(false);
  if (InGameRandomFlyingBox* box = flyingBox.get()) box->Init();
  lastComboText = -1;
  shufflingTexts = bonusTimeBanners = 0;
}

void UIInGame::InitUIMission(const std::vector<MissionData>& goals) {
  UIInGame_Mission* m = uiMission.get();
  if (!m) return;
  MissionManager* keeper = Current<MissionManager>();
  // Set ahead of Init, so the total is in place when the goals are set up; without a mission
  // manager it is 0.
  m->jamTotal = keeper ? keeper->Jam_RemainCnt : 0;
  MatchManager* mm = Match();
  m->Init(goals, mm ? mm->CurrentLevel : 0);
}

void UIInGame::UpdateUIMission(int slot, const MissionData& goal) {
  if (UIInGame_Mission* m = uiMission.get()) m->UpdateMissions(slot, goal);
}

void UIInGame::PlayGetMissionItemAni(eng::Vec3 from, int slot, MissionKind kind, int order, bool scale,
                                     std::function<void()> onLand) {
  // onLand is called in either case. With the HUD hidden nothing flies, so it runs at once, and a
  // caller that waits for the landing isn't left waiting.
  if (UIInGame_Mission* m = uiMission.get(); m && m->activeInHierarchy())
    m->PlayGetMissionItemAni(from, slot, kind, order, scale, std::move(onLand));
  else if (onLand)
    onLand();
}

void UIInGame::PlayGetMissionArtifactAni(eng::Node* target, int slot, PanelType kind, int order, bool scale,
                                         std::function<void()> onLand) {
  // Same rule as for the pieces: no flight while the HUD is hidden, but the landing is still
  // reported.
  if (UIInGame_Mission* m = uiMission.get(); m && m->activeInHierarchy())
    m->PlayGetMissionArtifactAni(target, slot, kind, order, scale, std::move(onLand));
  else if (onLand)
    onLand();
}

eng::Node* UIInGame::GetBonusEffectRoot() {
  UIInGame_Mission* m = uiMission.get();
  // Falls back to the HUD itself, so callers get a usable parent even without the mission part.
  return m ? m->GetBonusEffectRoot() : this;
}

void UIInGame::SetMoveLimit(int moves) {
  if (UIInGame_MoveLimit* m = uiMoveLimit.get()) m->SetMoveLimit(moves);
}
void UIInGame::AddMoveCounts(int moves) {
  if (UIInGame_MoveLimit* m = uiMoveLimit.get()) m->AddMoveCounts(moves);
}
void UIInGame::ShowMoveWarning() {
  if (UIInGame_MoveLimit* m = uiMoveLimit.get()) m->ShowWarning();
}
void UIInGame::ShowMoveWarningBanner() { ShowBanner(kWarningText, {0, 0, 0}, 1.5, 64); }

void UIInGame::InitUIScore() {
  UIInGame_Score* s = uiScore.get();
  if (!s) return;
  MatchManager* mm = Match();
  // The three rates come from the level's data; without a match the bar starts with zeros.
  if (mm) s->Init(mm->CurrentLevelData.firstScoreRate, mm->CurrentLevelData.secondScoreRate,
                  mm->CurrentLevelData.thirdScoreRate);
  else s->Init(0, 0, 0);
}

void UIInGame::UpdateUIScore(int score) {
  if (UIInGame_Score* s = uiScore.get()) s->UpdateScore(score);
}

void UIInGame::UpdateChacracterAnim(int stars) {
  if (UIInGame_TopGirlAnimation* g = girlAnimation.get()) g->UpdateAnimation(stars);
}

void UIInGame::SelectCandyMon(bool on) {
  SetUIBlockEnable(on);
  if (eng::Node* c = candyMobText.get()) c->SetActive(on);
}

void UIInGame::SetUIBlockEnable(bool on) {
  eng::Node* b = uiBlock.get();
  if (!b) return;
  b->SetActive(on);
  if (!on) return;
  // everything but the board dims, so the raised slot and the cells to aim at stand out
  std::vector<eng::Node*> old;
  // The old dims are thrown away and made again, since the board may have moved or changed since
  // the block was last raised. They are listed first, so destroying them doesn't disturb the loop.
  for (const auto& c : b->children()) old.push_back(c.get());
  for (eng::Node* c : old) eng::Node::Destroy(c);
  eng::Rect rect;
  eng::Vec2 cell;
  int k = 0;
  auto dim = [&](eng::Vec3 at, eng::Vec2 size) {
    eng::Mesh* m = DialogLayout::AddBox(b, "dim" + std::to_string(k++), size, kBlockDim);
    m->setPosition({at.x, at.y, 0});
    m->setDepth(kBlockDepth);
  };
  // Framing the board leaves it bright and dims what is around it; without a board one large box
  // dims everything.
  if (BoardRectOnHud(rect, cell)) FrameAround(rect, dim);
  else dim({0, 0, 0}, {4000, 4000});
}

bool UIInGame::BoardRectOnHud(eng::Rect& rect, eng::Vec2& cell) {
  MatchManager* mm = Match();
  // On false both outputs keep what the caller put in, so a default cell size set beforehand stays
  // valid.
  if (!mm || mm->Boards.empty()) return false;
  cell = {TutorialManager::kCellHud, TutorialManager::kCellHud};
  // Takes the distance between the first two cells as the cell size. If they don't differ in x, w
  // is near 0 and the default stays.
  if (mm->Boards.size() >= 2) {
    const float w = std::abs(UIInGame_Mission::BoardToHud(mm->Boards[1]->GetPosition()).x -
                             UIInGame_Mission::BoardToHud(mm->Boards[0]->GetPosition()).x);
    if (w > 1) cell = {w, w};
  }
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (Board* b : mm->Boards) {
    const eng::Vec3 p = UIInGame_Mission::BoardToHud(b->GetPosition());
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // The extremes are cell centres, so half a cell is added on each side. Nine columns of 70 with
  // centres from -280 to 280 give x -315 and width 560 + 70 = 630.
  rect = {minX - cell.x * 0.5f, minY - cell.y * 0.5f, maxX - minX + cell.x, maxY - minY + cell.y};
  return true;
}

// Surrounds r with four boxes that don't overlap, as translucent dims would look darker where they
// did. The upper and lower ones are 2800 wide and take the corners, while the side ones are just
// as high as r. For y -315 and h 630 the upper box is centred at 315 + 700 = 1015 and starts right
// at the edge 315.
void UIInGame::FrameAround(const eng::Rect& r, const std::function<void(eng::Vec3, eng::Vec2)>& box) {
  constexpr float kFar = 1400;
  const float midY = r.y + r.h * 0.5f;
  box({0, r.y + r.h + kFar * 0.5f, 0}, {2 * kFar, kFar});
  box({0, r.y - kFar * 0.5f, 0}, {2 * kFar, kFar});
  box({r.x - kFar * 0.5f, midY, 0}, {kFar, r.h});
  box({r.x + r.w + kFar * 0.5f, midY, 0}, {kFar, r.h});
}

void UIInGame::EnableAdButton(bool on) {
  if (eng::Node* b = adButtonObj.get()) b->SetActive(on);
  if (eng::Node* e = adButtonEffect.get()) e->SetActive(on);
  // The "no video" notice goes away whichever way the button is switched, so it can't outlast the
  // button.
  if (eng::Node* n = adNotReady.get()) n->SetActive(false);
}

// ---- floating texts ----

void UIInGame::ShowScoreTextOnPanel(int score, eng::Vec3 worldPos, ColorType c) {
  ObjectPool* pool = Current<ObjectPool>();
  // Before the layout exists the text hangs on the HUD node itself.
  eng::Node* host = inGameObj ? inGameObj.get() : this;
  auto* l = pool ? pool->GetObject<eng::Label>(ScoreLabelTemplate(), host) : nullptr;
  if (!l) return;
  const auto [text, bottom] = ScoreColors(c);
  l->setText(std::to_string(score));
  l->setFontSize(40);
  l->SetGradient(text, bottom);
  // A label from the pool was faded out at the end of its last use; setting white makes it opaque
  // again.
  l->setColor(eng::Color::white());
  l->SetOutline(eng::Color::white(), 3);
  l->setPosition(UIInGame_Mission::BoardToHud(worldPos));
  // Starts at nothing, so the first part of the motion swells it into view.
  l->setLocalScale({0, 0, 1});
  eng::Handle<eng::Label> hl(l);
  // The height to rise to is absolute and is taken from the position set just above, so the order
  // matters. The handle copes with a label destroyed before the motion ends.
  PlayScoreTextMotion(l, l->localPosition().y + 0.1f * kHudUnit).OnComplete([hl] { GiveBack(hl.get()); });
}

namespace {
// Chooses between two ways of playing the same motion: one tween for its moving part, or a tween
// for each step.
bool gOneTweenScoreText = true;

// A score text's first second, its three motions in one: a swell and a
// settle, a rise from half a second on and a fade from 0.7 s, each starting
// from where it finds the label.
struct ScoreTextMotion {
  eng::Label* l;
  float riseTo;
  // Starting values, read from the label when their part begins; the flags below mark which have
  // been read, so they are taken once.
  eng::Vec3 scale0{};
  float y0 = 0, alpha0 = 0;
  bool swelling = false, rising = false, fading = false;

  // t is the time in seconds, from 0 to 1. The swell to 1.2 lasts until 0.5 and the settling to 1
  // until 0.8, the rise runs from 0.5 to 0.9 and the fade from 0.7 to 1. At 0.65 the settling is
  // halfway and the scale is 1.1.
  void At(float t) {
    if (!swelling) scale0 = l->localScale(), swelling = true;
    const eng::Vec3 big{1.2f, 1.2f, 1.2f};
    l->setLocalScale(t < 0.5f ? eng::EasedStep(scale0, big, t / 0.5f, eng::Ease::OutCubic)
                              : eng::EasedStep(big, eng::Vec3::one(), (t - 0.5f) / 0.3f, eng::Ease::Linear));
    if (t >= 0.5f) {
      if (!rising) y0 = l->localPosition().y, rising = true;
      // Reads the position back and changes just y, so x and z stay as they were.
      eng::Vec3 p = l->localPosition();
      p.y = eng::EasedStep(y0, riseTo, (t - 0.5f) / 0.4f, eng::Ease::OutQuad);
      l->setLocalPosition(p);
    }
    if (t >= 0.7f) {
      if (!fading) alpha0 = l->alpha(), fading = true;
      l->setAlpha(eng::EasedStep(alpha0, 0.f, (t - 0.7f) / 0.3f, eng::kDefaultEase));
    }
  }
};
}  // namespace

void UIInGame::SetOneTweenScoreText(bool on) { gOneTweenScoreText = on; }

eng::TweenRef UIInGame::PlayScoreTextMotion(eng::Label* l, float riseTo) {
  if (gOneTweenScoreText) {
    // one tween for the first second: a cascade shows score texts by the
    // dozen, and five tweens each cost several times as much to make and run
    ScoreTextMotion m{l, riseTo};
    // The lambda owns its copy of m and is mutable, so the starting values noted in one frame are
    // still there in the next. With 1.8 s of waiting the sequence lasts 2.8 s, the same as the
    // other form, so the label goes back to the pool at the same moment.
    return eng::Tween::Sequence()
        .SetTarget(l)
        .Append(eng::Tween::To([] { return 0.f; }, [m](float t) mutable { m.At(t); }, 1.f, 1.0)
                    .SetEase(eng::Ease::Linear))
        .AppendInterval(1.8);
  }
  // The appended steps take 0.5 + 0.3 + 2.0 = 2.8 s. The two inserted ones run alongside them from
  // their own start times and don't lengthen the sequence.
  return eng::Tween::Sequence()
      .SetTarget(l)
      .Append(eng::Tween::Scale(l, 1.2f, 0.5).SetEase(eng::Ease::OutCubic))
      .Append(eng::Tween::Scale(l, 1.f, 0.3).SetEase(eng::Ease::Linear))
      .AppendInterval(2.0)
      .Insert(0.5, eng::Tween::LocalMoveY(l, riseTo, 0.4).SetEase(eng::Ease::OutQuad))
      .Insert(0.7, eng::Tween::Fade(l, 0.f, 0.3));
}

void UIInGame::ShowBanner(int textIndex, eng::Vec3 at, double seconds, float fontSize) {
  ObjectPool* pool = Current<ObjectPool>();
  eng::Node* host = inGameObj ? inGameObj.get() : this;
  auto* l = pool ? pool->GetObject<eng::Label>(BannerTemplate(), host) : nullptr;
  if (!l) return;
  l->setText(Text(textIndex));
  l->setFontSize(fontSize);
  l->SetGradient(eng::Color::FromRGBA(0xfff6a8ff), eng::Color::FromRGBA(0xff9d3cff));
  l->SetOutline(eng::Color::FromRGBA(0x7a2f5cff), 6);
  l->setColor(eng::Color::white());
  l->setLocalPosition(at);
  l->setLocalScale({0.3f, 0.3f, 1});
  eng::Handle<eng::Label> hl(l);
  // seconds covers the whole banner: 0.3 to pop up, the wait, and 0.3 to fade. For 1.5 the wait is
  // 0.9; a value below 0.6 gives no wait, and the banner then lasts 0.6.
  eng::Tween::Sequence()
      .SetTarget(l)
      .Append(eng::Tween::Scale(l, 1.f, 0.3).SetEase(eng::Ease::OutBack))
      .AppendInterval(std::max(0.0, seconds - 0.6))
      .Append(eng::Tween::Fade(l, 0.f, 0.3))
      .OnComplete([hl] { GiveBack(hl.get()); });
}

void UIInGame::ShowWordBanner(int index) {
  ObjectPool* pool = Current<ObjectPool>();
  auto* b = pool ? pool->GetObject<TextAni_Combo>(&TextAni_Combo::Template(), this) : nullptr;
  if (!b) return;
  b->setLocalPosition({0, 120, 0});
  b->SetTextAni(index);
}

void UIInGame::ShowComboText(int cascade) {
  const int index = ComboIndex(cascade);
  // Short cascades show no word and play no sound, and lastComboText keeps its earlier value.
  if (index < 0) return;
  lastComboText = index;
  ShowWordBanner(index);
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect(comboTextSoundNames[size_t(index)]);
}

void UIInGame::ShowShufflingText() {
  ++shufflingTexts;
  ShowWordBanner(kComboWords);  // the shuffle notice follows the praise words
}

void UIInGame::ShowBonusTimeTextEffect() {
  ++bonusTimeBanners;
  ShowBanner(kBonusTimeText, {0, 115, 0}, 1.1, 84);
  ObjectPool* pool = Current<ObjectPool>();
  if (pool) pool->GetObject(HeroineTemplate(), inGameObj ? inGameObj.get() : this);
}

// ---- buttons ----

void UIInGame::ShowSkipButton(std::function<void()> onSkip) {
  eng::UIButton* b = skipButton.get();
  if (!b) return;
  skipAction = std::move(onSkip);
  SetBoostersUsable(false);  // bonus time: the skip button stands over the bar
  b->SetActive(true);
  // Starts small, so the tween below makes the button spring up to full size.
  b->setLocalScale({0.2f, 0.2f, 1});
  eng::Tween::Scale(b, 1.f, 0.3).SetEase(eng::Ease::OutBack);
}

void UIInGame::HideSkipButton() {
  skipAction = nullptr;
  if (eng::UIButton* b = skipButton.get()) b->SetActive(false);
  SetBoostersUsable(true);
}

void UIInGame::SetBoostersUsable(bool on) {
  // Switches just the buttons inside the slots, so the slots stay in view while they can't be
  // pressed.
  if (UIInGame_CashItemManager* bar = cashItemManager.get())
    for (auto& h : bar->cashItemSlots)
      if (UIInGame_CashItemSlot* s = h.get())
        if (eng::UIButton* b = s->button.get()) b->setEnabled(on);
}

void UIInGame::SkipButtonClick() {
  // The action is taken out before it runs. A second click then finds nothing to do, and
  // HideSkipButton may clear skipAction without destroying a function that is still running.
  auto action = std::move(skipAction);
  skipAction = nullptr;
  if (action) action();
  HideSkipButton();
}

void UIInGame::OnPauseButtonClicked() {
  // A pause press while pieces move, or outside normal play, is dropped and not kept for later.
  if (!BoardIdle()) return;
  MatchManager* mm = Match();
  if (!mm || mm->CurrentMatchState != MatchState::Playing) return;
  if (DialogManager* dm = Current<DialogManager>()) dm->Open(DialogIds::PausePopup);
}

void UIInGame::OnShowAdButtonClicked() {
  if (!BoardIdle()) return;
  RewardedVideoPort& ads = RewardedVideoPort::Get();
  if (!ads.IsAdRewardedReady(RewardVideoPlace::InGame_RandomCandy)) {
    // no video to show: the button says so for a moment
    if (eng::Node* n = adNotReady.get()) {
      n->SetActive(true);
      // Drops the timer of an earlier press, so the notice stays for a full 1.5 s after the last
      // one.
      CancelInvoke("HideNotReady");
      Invoke("HideNotReady", 1.5, [h = adNotReady] {
        if (eng::Node* x = h.get()) x->SetActive(false);
      });
    }
    return;
  }
  // The reward comes after the video, by which time the HUD may be gone; the handle then turns the
  // callback into nothing.
  ads.ShowRewardedVideo(RewardVideoPlace::InGame_RandomCandy, [h = eng::Handle<UIInGame>(this)] {
    if (UIInGame* ui = h.get()) ui->GiveRandomSpecial();
  });
}

void UIInGame::GiveRandomSpecial() {
  MatchManager* mm = Match();
  if (!mm) return;
  std::vector<Board*> cells = mm->GetNormalItemBoards(1);
  // With no normal piece to replace there is no gift, and the video button stays as it was.
  if (cells.empty()) return;
  static constexpr ItemType kKinds[] = {ItemType::RowBreaker, ItemType::ColumnBreaker, ItemType::Butterfly,
                                        ItemType::Xbreaker,   ItemType::Bomb,          ItemType::Rainbow};
  // One of the six kinds is drawn from the rules' random source.
  const ItemType kind = kKinds[eng::Random::Rules().Range(0, 6)];
  ColorType colour = ColorType::None;
  // A Rainbow has no colour and so draws none. Other kinds take one of the level's own colours, or
  // RED if the level lists none.
  if (kind != ItemType::Rainbow)
    colour = mm->AppearColors.empty()
                 ? ColorType::RED
                 : mm->AppearColors[size_t(eng::Random::Rules().Range(0, int(mm->AppearColors.size())))];
  // Switched off as soon as the gift is fixed, before the popup opens, so one level gives one
  // gift.
  EnableAdButton(false);
  OneButtonRequest gift;
  gift.TitleIndex = 18;
  gift.NoticeIndex = -1;
  gift.Count = 1;
  gift.ImageName = GetItemTypeToSpritName(kind, int(colour));
  eng::Handle<Board> cell(cells[0]);
  // the piece waits at the board's centre and flies to its cell on OK
  Item* piece = nullptr;
  // This piece is just for show. It belongs to no cell, and the real one is made by land when the
  // flight is over.
  if (ItemManager* im = Current<ItemManager>()) piece = im->CreateItemOf(kind);
  if (piece) {
    piece->Init(nullptr, kind, colour, 0, false);
    piece->setPosition({0, 0, 0});
    // Stays hidden behind the popup until OK is pressed.
    piece->SetActive(false);
  }
  gift.OKButtonAction = [cell, kind, colour, hp = eng::Handle<Item>(piece)] {
    Board* b = cell.get();
    Item* p = hp.get();
    // Puts the flying piece away, creates the real one in the cell and starts a match step at
    // once, so a match it completes is found without waiting for a move. If the cell or the match
    // is gone by then, just the flying piece is cleared.
    auto land = [cell, kind, colour, hp] {
      if (Item* q = hp.get()) {
        if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(q);
        else q->SetActive(false);
      }
      Board* c = cell.get();
      MatchManager* m = Match();
      if (!c || !m) return;
      c->GenItem(kind, colour, 0, false, false, false);
      c->CanMatch = true;
      m->ChangeStep(ProcessType::Match);
      if (m->CurrentStep) m->CurrentStep->UpdateProcess();
    };
    // With nothing to fly the gift still lands straight away, so the player doesn't lose it.
    if (!b || !p) {
      land();
      return;
    }
    p->SetActive(true);
    p->setLocalScale(eng::Vec3::one());
    // The piece travels for 0.8 s while it grows to double size in the first half and shrinks back
    // in the second; land runs when both are done.
    eng::Tween::Sequence()
        .SetTarget(p)
        .Insert(0, eng::Tween::Scale(p, 2.f, 0.4).SetEase(eng::Ease::OutCubic))
        .Insert(0.4, eng::Tween::Scale(p, 1.f, 0.4).SetEase(eng::Ease::InCubic))
        .Insert(0, eng::Tween::Move(p, b->GetPosition() + eng::Vec3{0, 0, -1}, 0.8).SetEase(eng::Ease::Linear))
        .OnComplete(land);
  };
  OneButtonPopup::Open(std::move(gift));
}

bool UIInGame::GetHudBand(float& topY, float& bottomY) const {
  eng::Node* top = topOffset.get();
  eng::Node* bottom = bottomOffset.get();
  // On false neither output is written, so callers have to check the result before they use the
  // values.
  if (!top || !bottom) return false;
  // HUD and board are seen by different cameras, so a height goes from the HUD to the screen and
  // from there into board space.
  auto toBoard = [](eng::Vec3 hud) {
    return eng::Camera::board().ScreenToWorldPoint(eng::Camera::ui().WorldToScreenPoint(hud)).y;
  };
  topY = toBoard(top->position());
  bottomY = toBoard(bottom->position());
  return true;
}

// ---- boosters and the tutorial ----

void UIInGame::UpdateCashItemSlot(int booster) {
  if (UIInGame_CashItemManager* bar = cashItemManager.get()) bar->UpdateCashItemSlot(booster);
}

void UIInGame::UnLockCashItem(int booster) {
  if (UIInGame_CashItemManager* bar = cashItemManager.get()) bar->UnLockCashItem(booster);
}

void UIInGame::UseCashItem(Board* cell) {
  if (UIInGame_CashItemManager* bar = cashItemManager.get()) bar->UseCashItem(cell);
}

int UIInGame::CashItemCount() const {
  UIInGame_CashItemManager* bar = cashItemManager.get();
  return bar ? bar->CashItemCount() : 0;
}

std::array<int, 3> UIInGame::UsedCashCounts() const {
  UIInGame_CashItemManager* bar = cashItemManager.get();
  return bar ? bar->UsedCashItemCounts : std::array<int, 3>{0, 0, 0};
}

bool UIInGame::StartTutorial(int stage) {
  TutorialManager* t = tutorial.get();
  // Pages 0 to 10 are asked for, both included. The result is false when the stage has no pages in
  // that range.
  return t && t->StartTutorial(stage, 0, 10);
}

bool UIInGame::TutorialShowing() {
  TutorialManager* t = Current<TutorialManager>();
  // Stays true between two pages as well, while the board settles, because a page's end doesn't
  // clear IsTutorial.
  return t && t->IsTutorial;
}

void UIInGame::SkipTutorial() {
  // A full reset, which also puts lifted HUD objects back; with no tutorial running it has nothing
  // to take down.
  if (TutorialManager* t = Current<TutorialManager>()) t->Reset(false);
}

bool UIInGame::BackPopupShown() {
  DialogManager* dm = Current<DialogManager>();
  if (!dm) return false;
  // A dialog that is about to close no longer counts, although its node is still active; empty
  // handles are passed over.
  for (const auto& h : dm->m_backDialogList)
    if (h && h->activeSelf() && !h->closePending()) return true;
  return false;
}
