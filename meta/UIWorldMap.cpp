/*
 * Builds the world map from its template and keeps its counters, video button and gain animations
 * in step with the player's record. Build finds the named nodes and wires their clicks; OnStart
 * then connects the screen to the time manager and draws it. A coin reward goes through
 * SetGoldAndShowAnimation, which grants the coins but holds them back from the label, and after
 * their flight through AddGold, which releases them into a count-up. Touch input is off from the
 * start of a gain to its end, and gains_ counts the gains under way.
 */
#include "meta/UIWorldMap.h"

#include <nlohmann/json.hpp>

#include "core/ButtonAniManager.h"
#include "core/ClockTicks.h"
#include "core/DialogManager.h"
#include "core/Pictures.h"
#include "core/PlayerRecord.h"
#include "core/RewardedVideoPort.h"
#include "core/Scenes.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/ServiceRequests.h"
#include "core/SoundManager.h"
#include "core/TimeManager.h"
#include "core/TwoButtonPopup.h"
#include "effects/Decorations.h"
#include "engine/Debug.h"
#include "engine/UIScrollView.h"
#include "meta/DailyGift.h"
#include "meta/GoldCountUp.h"
#include "meta/LevelManager.h"
#include "meta/MapDecorations.h"
#include "meta/GardenTutorial.h"
#include "meta/MenuManager.h"
#include "meta/MetaRewards.h"
#include "meta/MetaText.h"
#include "meta/MetaTextIds.h"
#include "meta/MetaUi.h"
#include "meta/MetaCalls.h"

namespace {

using MetaUi::Named;
using MetaUi::Show;

}  // namespace

void UIWorldMap::AddToGameScene(Scenes::GameScene& scene) {
  auto* map = eng::Node::Create<UIWorldMap>("UIWorldMap", scene.uiRoot);
  // Laid out while hidden: its texts are read when it is first shown, after loading.
  map->SetActive(false);
  map->Build();
  scene.AddScreenRoot(map);
}

void UIWorldMap::Awake() {
  SetCurrent<UIWorldMap>(this);
  GameState = GAMESTATE::WorldMap;
}

// Each enabling starts with nothing held back, so a coin flight cut short by hiding the map cannot
// leave coins missing from the label.
void UIWorldMap::OnEnable() {
  heldGold_ = 0;
  record_ = PlayerRecord::Listener([self = eng::Handle<UIWorldMap>(this)](Holding h) {
    if (UIWorldMap* m = self.get()) m->OnRecordChanged(h);
  });
}

void UIWorldMap::OnDisable() {
  record_.Reset();
  heldGold_ = 0;
}

void UIWorldMap::OnRecordChanged(Holding h) {
  if (h.kind == Holding::Kind::Coins) UpdateGoldLabel();
  else if (h.kind == Holding::Kind::Stars) UpdateStarLabel();
}

void UIWorldMap::OnDestroy() {
  record_.Reset();
  // A map that is no longer the current one leaves the pointer alone, so its late destruction does
  // not unregister the map that replaced it.
  if (Current<UIWorldMap>() != this) return;
  SetCurrent<UIWorldMap>(nullptr);
  UIBase::OnDestroy();
}

// Later calls return at once, so the nodes and click handlers added here exist a single time. A
// template that fails to load is logged and building goes on.
void UIWorldMap::Build() {
  if (built_) return;
  built_ = true;
  if (auto tpl = DialogManager::LoadTemplate("WorldMap")) DialogLayout::BuildChildren(this, (*tpl)["children"]);
  else eng::Debug::LogError("UI/WorldMap: the world map has no layout");
  goldLabel = Named<eng::Label>(this, "goldLabel");
  starLabel = Named<eng::Label>(this, "starLabel");
  superSaleTimeLabel = Named<eng::Label>(this, "superSaleTimeLabel");
  adCoolTimeLabel = Named<eng::Label>(this, "adCoolTimeLabel");
  addGoldButton = Named<eng::UIButton>(this, "addGoldButton");
  adButton = Named<eng::UIButton>(this, "adButton");
  superSaleIcon = Named<eng::Node>(this, "superSaleIcon");
  adButtonEffect = Named<eng::Node>(this, "adButtonEffect");
  eng::Handle<UIWorldMap> self(this);
  if (eng::UIButton* b = addGoldButton.get()) b->onClick = [self] {
    if (UIWorldMap* m = self.get()) m->ClickedAddGoldButton();
  };
  if (eng::UIButton* b = adButton.get()) b->onClick = [self] {
    if (UIWorldMap* m = self.get()) m->ClickedAdButton();
  };
  if (auto* b = dynamic_cast<eng::UIButton*>(FindDescendant("superSaleButton"))) b->onClick = [self] {
    if (UIWorldMap* m = self.get()) m->ClickedAddGoldButton();
  };

  // The gain animations.
  if (eng::Node* holder = FindDescendant("GainAnimations")) {
    auto* gold = holder->AddChild<AddGoldAni>("AddGoldAni");
    gold->AddChild<eng::Sprite>("Coins", "UI", Pic("UI", "gold_03"), eng::Vec2{150, 150});
    // The flight's node is a child of the holder, so its target, the coin label's position, is
    // converted into the holder's space.
    if (eng::Label* l = goldLabel.get()) gold->flyTo = holder->InverseTransformPoint(l->position());
    gold->SetActive(false);
    // Landing is what starts the count-up: until this call the granted coins stay out of the label
    // and touch input stays off.
    gold->onLanded = [self = eng::Handle<UIWorldMap>(this)] {
      if (UIWorldMap* m = self.get()) m->AddGold();
    };
    addGoldAni = eng::Handle<AddGoldAni>(gold);
    auto* items = holder->AddChild<AddItemsAni>("AddItemsAni");
    items->sprite = eng::Handle<eng::Sprite>(items->AddChild<eng::Sprite>("Item", "UI", Pic("UI", "item_01")));
    items->SetActive(false);
    items->onEnded = [self = eng::Handle<UIWorldMap>(this)] {
      if (UIWorldMap* m = self.get()) m->EndAddItemAnimation();
    };
    addItemsAni = eng::Handle<AddItemsAni>(items);
  }

  // The side menu.
  if (eng::Node* menuRoot = FindDescendant("SideMenu")) {
    auto* menu = menuRoot->AddChild<MenuManager>("MenuManager");
    menu->Bind(this);
    menuManager = eng::Handle<MenuManager>(menu);
  }

  // The stage list.
  if (eng::Node* area = FindDescendant("StageList")) {
    auto* view = area->AddChild<eng::UIScrollView>("ScrollView");
    view->setDepth(1);
    view->Setup({720, 960}, LevelManager::kItemSize);
    // Up to the top bar (its bottom edge 94 above the view): a drag just under
    // the bar scrolls, and the marker over the top row is not cut off.
    view->SetLead(94);
    auto* marker = view->AddChild<eng::Sprite>("Marker", "UI", Pic("UI", "marker"), eng::Vec2{84, 100});
    marker->setDepth(3);
    marker->SetActive(false);
    auto* arrived = view->AddChild<eng::Sprite>("ArrivedEffect", "Common", Pic("Common", "spark"), eng::Vec2{160, 160});
    arrived->setDepth(2);
    arrived->SetActive(false);
    if (LevelManager* lm = Current<LevelManager>()) lm->AttachList(view, marker, arrived);
  }

  // Clouds over the map, and a balloon on its path.
  if (eng::Node* sky = FindDescendant("Sky")) {
    for (int g = 0; g < 2; ++g) {
      auto* cloud = sky->AddChild<Cloud>("Cloud" + std::to_string(g));
      cloud->setLocalPosition({g == 0 ? -330.f : -80.f, g == 0 ? 60.f : -420.f, 0});
      for (int i = 0; i < 3; ++i) {
        // The three puffs shrink from 170 by 96 to 110 by 64 and sit at x = -110, 0 and 110, the
        // middle one raised by 36.
        auto* s = cloud->AddChild<eng::Sprite>("cloud" + std::to_string(i), "UI", "cloud_0" + std::to_string(i + 1),
                                               eng::Vec2{170.f - 30.f * float(i), 96.f - 16.f * float(i)});
        s->setLocalPosition({float(i) * 110.f - 110.f, float(i % 2) * 36.f, 0});
        s->setAlpha(0.85f);
        cloud->cloudlist.emplace_back(s);
      }
      cloud->Place();
    }
    auto* path = sky->AddChild<MotionPath>("BalloonPath");
    // The last point repeats the first, so the path ends where it began.
    path->controlPoints = {{-250, 420, 0}, {150, 330, 0}, {260, -80, 0}, {-200, -360, 0}, {-300, 100, 0}, {-250, 420, 0}};
    path->Init();
    auto* balloon = sky->AddChild<FollowMotionPath>("Balloon");
    balloon->motionPath = eng::Handle<MotionPath>(path);
    balloon->speed = 18;
    balloon->AddChild<eng::Sprite>("Look", "UI", Pic("UI", "balloon"), eng::Vec2{70, 96})->setAlpha(0.9f);
    // two gulls over the first row of stages
    Decorate::Gull(sky, "Gull0", {-130, 468, 0}, 84);
    Decorate::Gull(sky, "Gull1", {120, 492, 0}, 60);
  }
  if (eng::Node* bg = FindDescendant("Background")) bg->AddChild<Background>("BackgroundDecor");
  // the glow behind the video button turns
  Decorate::Turning(adButtonEffect.get(), 40);
}

// True while the game is in the world-map state and this root is active and not covered by another
// screen. Both gain animations ask this first: a reward that arrives while the map is hidden is
// not animated.
bool UIWorldMap::IsShown() const {
  GameManager* gm = GM();
  return gm && gm->GetGameState() == GAMESTATE::WorldMap && activeInHierarchy() && !coveredInHierarchy();
}

void UIWorldMap::OnStart() {
  ServiceRequests::Get().LogScreen("WorldMap Screen", -1);
  TimeManager* time = Current<TimeManager>();
  // The manager must be ready before SetData and SetAdButton below, which ask it about the sale
  // and the video's cooldown.
  if (!time->IsTimeManagerReady) time->Init();
  eng::Handle<UIWorldMap> self(this);
  TimeManager::WorldMapView view;
  view.SetSuperSaleLabel = [self](const std::string& t) {
    if (UIWorldMap* m = self.get()) m->SetSuperSaleLabel(t);
  };
  view.SetTopRightAdRemainText = [self](const std::string& t) {
    if (UIWorldMap* m = self.get()) m->SetTopRightAdRemainText(t);
  };
  view.PlayAdButtonIdle = [self] {
    if (UIWorldMap* m = self.get()) m->PlayAdButtonIdle();
  };
  // From here the time manager can update the sale text, the cooldown text and the button's idle
  // state through these callbacks. Each one checks its handle, so a call after the map is gone
  // does nothing.
  time->SetWorldMapView(this, std::move(view));
  SetData();
  if (SoundManager* s = Current<SoundManager>()) s->PlayBGM("intro_bgm", true, true, 0.5f);
  if (LevelManager* lm = Current<LevelManager>()) {
    lm->SetLevelStars(lm->rewardStar);
    // the list shown again refills its rows: a stage just played shows its new stars
    lm->StartInitRoutine();
  }
  SetAdButton();
  StartRoutine(ShowGardenTutorialOnceSettled());
}

// A map passed through on the way to a level (the result's next) is gone by
// the next frame, and with it the routine: no tutorial starts under the level.
eng::Routine UIWorldMap::ShowGardenTutorialOnceSettled() {
  co_await eng::NextFrame();
  GameManager* gm = GM();
  if (gm && IsShown() && gm->Screens().IsTop(this)) ShowGardenTutorial();
}

// The garden tutorial's first step points at the side menu's garden button;
// it waits until the player has once come back to the map (or quit the app).
void UIWorldMap::ShowGardenTutorial() {
  GardenTutorial* t = Current<GardenTutorial>();
  GameManager* gm = GM();
  if (!t || !gm || !gm->IsAlreadyReachedWorldMap) return;
  // The tutorial is given functions instead of nodes. Each looks the menu up when it is called, so
  // a menu destroyed in the meantime yields a null button or no action.
  eng::Handle<MenuManager> menu = menuManager;
  t->GetOpenGardenButton = [menu]() -> eng::Node* {
    MenuManager* m = menu.get();
    return m ? m->gardenButton.get() : nullptr;
  };
  t->AddOpenGardenButtonClickEvent = [menu](GardenTutorialListener l) {
    if (MenuManager* m = menu.get()) m->onGardenOpened = [l] { l(GardenTutorialData::TargetType::GardenButton); };
  };
  t->RemoveOpenGardenButtonClickEvent = [menu] {
    if (MenuManager* m = menu.get()) m->onGardenOpened = nullptr;
  };
  t->ShowGardenTutorial();
}

void UIWorldMap::SetData() {
  if (LevelManager* lm = Current<LevelManager>()) lm->SetScrollViewPosition();
  UpdateGoldLabel();
  UpdateStarLabel();
  SetSuperSale();
  // a cloud load may bring a claim made today on another device
  CheckAndOpenDailyGift();
}

// During a count-up the label belongs to the animation, so changes of the record are not drawn.
// Otherwise it shows the balance less the coins still in flight: with 550 owned and 50 held back
// it reads 500.
void UIWorldMap::UpdateGoldLabel() {
  GameManager* gm = GM();
  if (eng::Label* l = goldLabel.get(); l && gm && !countingUp_)
    l->setText(MetaText::N0(gm->GameData().MyGold - heldGold_));
}

void UIWorldMap::UpdateStarLabel() {
  GameManager* gm = GM();
  if (eng::Label* l = starLabel.get(); l && gm) l->setText(MetaText::N0(gm->GameData().MyStar));
}

void UIWorldMap::SetSuperSale() {
  const bool sale = Current<TimeManager>() && Current<TimeManager>()->IsSuperSale;
  eng::Node* icon = superSaleIcon.get();
  if (!icon) return;
  // The old pulse is stopped and the scale put back to 1 first; otherwise repeated calls would
  // stack endless tweens or start from a half-grown icon.
  eng::Tween::Kill(icon);
  icon->SetActive(sale);
  icon->setLocalScale({1, 1, 1});
  if (sale) eng::Tween::Scale(icon, 1.12f, 0.6).SetLoops(-1, eng::LoopType::Yoyo).SetEase(eng::Ease::InOutSine);
}

void UIWorldMap::SetSuperSaleLabel(const std::string& text) {
  if (eng::Label* l = superSaleTimeLabel.get()) l->setText(text);
}

void UIWorldMap::SetTopRightAdRemainText(const std::string& text) {
  if (eng::Label* l = adCoolTimeLabel.get()) l->setText(text);
}

// Nothing is opened here: a gift that is due sets the flag and lights the menu badge. With no gift
// due, the stored claim times stay untouched, a completed week included; they are cleared once the
// next gift falls due.
void UIWorldMap::CheckAndOpenDailyGift() {
  GameManager* gm = GM();
  if (!gm) return;
  std::vector<int64_t>& times = gm->GameData().DailyGiftTimes;
  if (!DailyGift::IsDue(times, ClockTicks::Now())) {
    gm->IsNewDailyGift = false;
    return;
  }
  if (int(times.size()) >= DailyGift::kDays) times.clear();  // the week starts again at day 1
  gm->IsNewDailyGift = true;
  if (MenuManager* m = menuManager.get()) m->SetDailyGiftBadge(true);
}

void UIWorldMap::SetAdButton() {
  if (Current<TimeManager>()->IsReadyAds(RewardVideoPlace::WorldMap_TopRight)) PlayAdButtonIdle();
  else DisableAdButton();
}

// The glow and the cooldown text take turns: here the button is usable, glows and pulses with the
// text hidden, and DisableAdButton sets the opposite. Both stop the running pulse and reset the
// scale, so they can be called repeatedly and in either order.
void UIWorldMap::PlayAdButtonIdle() {
  adIdleAni = true;
  adIdleStop = false;
  Show(adButtonEffect, true);
  Show(adCoolTimeLabel, false);
  MetaUi::SetUsable(adButton.get(), true);
  if (eng::Node* b = adButton.get()) {
    eng::Tween::Kill(b);
    b->setLocalScale({1, 1, 1});
    eng::Tween::Scale(b, 1.08f, 0.5).SetLoops(-1, eng::LoopType::Yoyo).SetEase(eng::Ease::InOutSine);
  }
}

void UIWorldMap::DisableAdButton() {
  adIdleStop = true;
  adIdleAni = false;
  Show(adButtonEffect, false);
  Show(adCoolTimeLabel, true);
  MetaUi::SetUsable(adButton.get(), false);
  if (eng::Node* b = adButton.get()) {
    eng::Tween::Kill(b);
    b->setLocalScale({1, 1, 1});
  }
}

// The offer opens if touch input is on, the cooldown is over, a network has a video ready and the
// reward cursor yields a row. The video itself starts after the player confirms.
void UIWorldMap::ClickedAdButton() {
  GameManager* gm = GM();
  if (!gm || !gm->IsTouch) return;
  if (!Current<TimeManager>()->IsReadyAds(RewardVideoPlace::WorldMap_TopRight)) return;
  if (!RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::WorldMap_TopRight)) return;
  const WorldMapAdRewardData* row = MetaRewards::CurrentFreeReward();
  if (!row) return;
  TwoButtonRequest offer;
  offer.TitleIndex = MetaTextIds::FreeRewardTitle;
  offer.NoticeIndex = MetaTextIds::FreeRewardNotice;
  offer.Count = row->reward;
  // A type of 0 or less is shown with the coin picture, a higher one with the sprite of its
  // booster kind.
  offer.ImageName = row->type <= 0 ? Pic("UI", "gold_03") : MetaRewards::BoosterSprite(row->kind);
  offer.OKButtonTextIdx = MetaTextIds::WatchVideo;
  offer.OKButtonAction = [self = eng::Handle<UIWorldMap>(this)] {
    if (UIWorldMap* m = self.get()) m->StartRoutine(m->ShowAd());
  };
  TwoButtonPopup::Open(std::move(offer));
}

eng::Routine UIWorldMap::ShowAd() {
  co_await eng::NextFrame();
  co_await eng::NextFrame();
  // The callback asks for the current map when it fires instead of keeping this one, so it reaches
  // the map that is up by then. The button is disabled before the reward is handled.
  RewardedVideoPort::Get().ShowRewardedVideo(RewardVideoPlace::WorldMap_TopRight, [] {
    if (UIWorldMap* m = Current<UIWorldMap>()) {
      m->DisableAdButton();
      m->UpdateZephrinAdsRewardResult();
    }
  });
}

// The two callbacks differ in weight: the coin one also grants and saves the coins, while the
// booster one merely plays the animation.
void UIWorldMap::UpdateZephrinAdsRewardResult() {
  TimeManager* tm = Current<TimeManager>();
  eng::Handle<UIWorldMap> self(this);
  MetaRewards::PayFreeReward(
      tm->WorldMapTopRightAdRemainTime, "WorldMapTopRightAdRemainTime",
      [self](int coins) {
        if (UIWorldMap* m = self.get()) m->SetGoldAndShowAnimation(coins);
      },
      [self](const std::string& sprite) {
        if (UIWorldMap* m = self.get()) m->ShowAddItemAnimation(sprite);
      });
}

void UIWorldMap::SetGoldAndShowAnimation(int gold) {
  GameManager* gm = GM();
  if (!gm) return;
  currentGold = gm->GameData().MyGold;
  const bool shown = IsShown();
  // the counter adds them when their flight lands
  if (shown) heldGold_ += gold;
  if (!PlayerRecord::Grant(gm->GameData(), Holding::Coins(), gold) && shown) heldGold_ -= gold;
  addedGold = gold;
  // Saving comes before the check for a hidden map and before the flight, so the coins are kept
  // whether or not anything is animated.
  SecurityPlayerPrefs::Save();
  if (!shown) return;
  gm->IsTouch = false;
  ++gains_;
  // Without a flight node the count-up starts directly. It has to run in either case, because its
  // end is what turns touch input back on and lowers gains_.
  if (AddGoldAni* a = addGoldAni.get()) a->Play();
  else AddGold();
}

void UIWorldMap::EnableGoldAnim(bool on) {
  AddGoldAni* a = addGoldAni.get();
  if (!a) return;
  if (on) a->Play();
  else {
    eng::Tween::Kill(a);
    a->SetActive(false);
  }
}

void UIWorldMap::AddGold() {
  EnableGoldAnim(false);
  // OnDisable may have cleared the hold while the coins were flying, so the subtraction stops at
  // 0.
  heldGold_ = std::max(0, heldGold_ - addedGold);
  GameManager* gm = GM();
  if (eng::Label* l = goldLabel.get()) orignGoldColor = l->color();
  const int balance = gm ? gm->GameData().MyGold : 0;
  // The record already contains the gain, so the value before it is worked out backwards: a
  // balance of 550 with 50 added gives 500.
  currentGold = balance - addedGold;
  moveGap = GoldCountUp::Step(addedGold);
  // Set before the count-up starts, so that UpdateGoldLabel does not write the final balance over
  // the running numbers.
  countingUp_ = true;
  GoldCountUp::Start(this, goldLabel, addedGold, balance, [self = eng::Handle<UIWorldMap>(this)] {
    if (UIWorldMap* m = self.get()) {
      m->countingUp_ = false;
      m->gains_ = std::max(0, m->gains_ - 1);
    }
    // Touch input is restored through the current game manager, outside the check on the map, so
    // it does not depend on the map still existing when the count-up ends.
    if (GameManager* g = Current<GameManager>()) g->IsTouch = true;
  });
}

void UIWorldMap::ShowAddItemAnimation(const std::string& itemName) {
  // These early returns come before touch input is switched off and gains_ is raised, since with
  // no animation nothing would undo either.
  if (itemName.empty() || !IsShown()) return;
  AddItemsAni* a = addItemsAni.get();
  if (!a) return;
  if (GameManager* gm = GM()) gm->IsTouch = false;
  ++gains_;
  if (eng::Sprite* s = a->sprite.get()) {
    s->setSpriteName(itemName);
    s->MakePixelPerfect();
    const eng::Vec2 px = s->size();
    // The width is fixed at 100 and the height follows the sprite's proportions, cut to a whole
    // number: 150 by 120 has a ratio of 1.25 and becomes 100 by 80. A sprite with no size is left
    // alone, which avoids a division by zero.
    if (px.x > 0 && px.y > 0) s->setSize({kBoosterGainWidth, float(int(kBoosterGainWidth / (px.x / px.y)))});
  }
  a->Play();
}

// Runs when the booster animation ends and undoes what its start set: the gain count, the touch
// lock and the visible node.
void UIWorldMap::EndAddItemAnimation() {
  gains_ = std::max(0, gains_ - 1);
  if (GameManager* gm = GM()) gm->IsTouch = true;
  if (AddItemsAni* a = addItemsAni.get()) a->SetActive(false);
}

void UIWorldMap::ClickedAddGoldButton() {
  GameManager* gm = GM();
  if (!gm || !gm->IsTouch) return;
  PlayEffect("button_click");
  if (DialogManager* dm = Current<DialogManager>()) dm->Open(DialogIds::ShopPopup);
  if (ButtonAniManager* a = ButtonAniManager::Of(addGoldButton.get())) a->Init();
}

std::string UIWorldMap::GetAtlas(AtlasNames name) const {
  if (atlases.empty()) {
    eng::Debug::Log("WorldMapUI.atlases is null");
    return {};
  }
  const int i = static_cast<int>(name);
  // With the two default entries, index 2 is logged as "Max: doesn't exist." and gives an empty
  // string; an index without a name here is logged as "?".
  if (i < 0 || i >= static_cast<int>(atlases.size())) {
    static constexpr const char* kNames[] = {"UI", "Game", "Max"};
    eng::Debug::Log(std::string(i >= 0 && i < 3 ? kNames[i] : "?") + ": doesn't exist.");
    return {};
  }
  return atlases[i];
}
