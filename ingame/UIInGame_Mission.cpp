/*
 * Shows a level's goals and flies collected pieces to them. Build makes the slots from the layout,
 * Init fills as many as the level needs, and UpdateMissions refreshes a number with a short bump.
 * The two Play methods take a pooled sprite, and Flight carries it along a curve to its slot,
 * gives it back and calls onLand; landing itself changes no number. Sprites in the air are listed
 * in playingMissionItems so that ClearMissionItemAnim can take them back. jamTotal has to be set
 * before Init, which copies it to the slots.
 */
#include "ingame/UIInGame_Mission.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/BaseDialog.h"
#include "core/Bezier.h"
#include "core/ObjectPool.h"
#include "core/Pictures.h"
#include "engine/Camera.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace {

// One HUD unit of the design is half the interface's height.
constexpr float kMissionHudUnit = eng::Camera::kUiHeight / 2;

// Flying goal icons come from one pool.
const PoolTemplate* IconTemplate() {
  // Static, so that Init and TakeSprite name the same pool by the same address. The sprite is made
  // without a picture; TakeSprite sets one for each flight.
  static const PoolTemplate t{"MissionItem", [](eng::Node* parent) -> eng::Node* {
                                return eng::Node::Create<eng::Sprite>("MissionItem", parent, "InGame", "",
                                                                      eng::Vec2{UIInGame_Mission::kIconSize,
                                                                                UIInGame_Mission::kIconSize});
                              }};
  return &t;
}

}  // namespace

// ---- slot ----

void UIInGame_MissionSlot::Bind() {
  icon = DialogLayout::Find<eng::Sprite>(this, "icon");
  completeIcon = DialogLayout::Find<eng::Sprite>(this, "completeIcon");
  countLabel = DialogLayout::Find<eng::Label>(this, "countLabel");
}

// The switch has no default, which lets a compiler warn about a kind left out. None and any value
// not listed give an empty name.
std::string UIInGame_MissionSlot::GetMissionSpriteName(MissionKind kind) {
  switch (kind) {
    case MissionKind::None: return "";
    case MissionKind::Red: return Pic("InGame", "item_01");
    case MissionKind::Yellow: return Pic("InGame", "item_02");
    case MissionKind::Green: return Pic("InGame", "item_03");
    case MissionKind::Blue: return Pic("InGame", "item_04");
    case MissionKind::Purple: return Pic("InGame", "item_05");
    case MissionKind::Orange: return Pic("InGame", "item_06");
    case MissionKind::CandyBall: return Pic("InGame", "item_donut");
    case MissionKind::Spiral: return Pic("InGame", "item_spiral");
    case MissionKind::CupCake: return Pic("InGame", "panel_bread_01");
    case MissionKind::LicoriceCage: return Pic("InGame", "panel_lolly_cage_01");
    case MissionKind::IceBlock: return Pic("InGame", "panel_ice_cage_01");
    case MissionKind::RockCandy: return Pic("InGame", "panel_cracker_rnd");
    case MissionKind::Syrup: return Pic("InGame", "panel_bottle_01");
    case MissionKind::CandyBox: return Pic("InGame", "panel_s_tree_03");
    case MissionKind::Line: return Pic("InGame", "Mission_L");
    case MissionKind::Line_Line: return Pic("InGame", "Mission_LL");
    case MissionKind::XBreaker: return Pic("InGame", "Mission_C");
    case MissionKind::XBrearker_Line: return Pic("InGame", "Mission_LC");
    case MissionKind::XBreaker_XBreaker: return Pic("InGame", "Mission_CC");
    case MissionKind::Bomb: return Pic("InGame", "Mission_B");
    case MissionKind::Bomb_Line: return Pic("InGame", "Mission_LB");
    case MissionKind::Bomb_XBreaker: return Pic("InGame", "Mission_BC");
    case MissionKind::Bomb_Bomb: return Pic("InGame", "Mission_BB");
    case MissionKind::Butterfly: return Pic("InGame", "Mission_Butterfly");
    case MissionKind::Rainbow: return Pic("InGame", "item_rainbow");
    case MissionKind::Rainbow_Line: return Pic("InGame", "Mission_LR");
    case MissionKind::Rainbow_XBreaker: return Pic("InGame", "Mission_CR");
    case MissionKind::Rainbow_Bomb: return Pic("InGame", "Mission_BR");
    case MissionKind::Rainbow_Rainbow: return Pic("InGame", "Mission_RR");
    case MissionKind::TimeBomb: return Pic("InGame", "Mission_TimeBomb");
    case MissionKind::Biscuit: return Pic("InGame", "panel_wafer_01");
    case MissionKind::MissionCandy1: return Pic("InGame", "Food_01");
    case MissionKind::MissionCandy2: return Pic("InGame", "Food_02");
    case MissionKind::MissionCandy3: return Pic("InGame", "Food_03");
    case MissionKind::MissionCandy4: return Pic("InGame", "Food_04");
    case MissionKind::MissionCandy5: return Pic("InGame", "Food_05");
    case MissionKind::MissionCandy6: return Pic("InGame", "Food_06");
    case MissionKind::JellyBear: return Pic("InGame", "Mission_Bear");
    case MissionKind::Chocolate: return Pic("InGame", "panel_icecream_01");
    case MissionKind::Jam: return Pic("InGame", "panel_jam");
    case MissionKind::Artifact: return Pic("InGame", "Mission_Artifact");
  }
  return "";
}

// Jam is shown as the percentage done, other goals as the count left. With a total of 40 and 10
// left the result is 30 * 100 / 40 = 75; multiplying first keeps the integer division from giving
// 0, and a total of 0 is caught before the division.
int UIInGame_MissionSlot::ShownNumber(const MissionData& goal, int jamTotal) {
  if (goal.kind != MissionKind::Jam) return goal.count;
  return jamTotal == 0 ? 0 : (jamTotal - goal.count) * 100 / jamTotal;
}

void UIInGame_MissionSlot::SetSprite(MissionKind kind) {
  if (eng::Sprite* s = icon.get()) s->setSpriteName(GetMissionSpriteName(kind));
}

void UIInGame_MissionSlot::SetLabel(int n, bool percent) {
  eng::Label* l = countLabel.get();
  eng::Sprite* tick = completeIcon.get();
  // A percentage never counts as done here, so a jam goal keeps its label even at 100% and gets no
  // tick. A plain count of 0 or less swaps the label for the tick.
  const bool done = !percent && n <= 0;
  if (l) {
    l->SetActive(!done);
    l->setText(std::to_string(n) + (percent ? "%" : ""));
  }
  if (tick) tick->SetActive(done);
}

void UIInGame_MissionSlot::SetInfo(const MissionData& goal, int index, int total) {
  missionInfo = goal;
  SetSprite(goal.kind);
  if (eng::Label* l = countLabel.get()) l->SetActive(true);
  if (eng::Sprite* t = completeIcon.get()) t->SetActive(false);
  SetLabel(ShownNumber(goal, jamTotal), goal.kind == MissionKind::Jam);
  // Starts from the layout's place, which undoes a shift made for an earlier level; the number of
  // goals then decides whether the slot moves.
  setLocalPosition(localPos);
  auto* panel = dynamic_cast<UIInGame_Mission*>(parent());
  // Reads the places that the panel's Init has recorded, and falls back to the slot's own place
  // when there is no panel or no such entry.
  auto recorded = [&](int i) {
    return panel && i < int(panel->missionSlotPos.size()) ? panel->missionSlotPos[size_t(i)] : localPos;
  };
  switch (total) {
    // A single goal goes to the centre; two goals keep their own x and share one height.
    case 1: setLocalPosition({0, 4, 0}); break;
    case 2: setLocalPosition({localPos.x, 4, 0}); break;
    // With three goals the first is centred at its own height, while the second and third take
    // recorded places 2 and 3 (counted from 0), so place 1 stays empty. Four or more keep the
    // layout's places.
    case 3:
      if (index == 0) setLocalPosition({0, localPos.y, 0});
      else setLocalPosition(recorded(index + 1));
      break;
    default: break;
  }
}

// ---- panel ----

void UIInGame_Mission::Build(const nlohmann::json& layout) {
  DialogLayout::BuildChildren(this, layout.value("children", nlohmann::json::array()));
  currentLevelLabel = DialogLayout::Find<eng::Label>(this, "currentLevelLabel");
  effectRootTrans = eng::Handle<eng::Node>(FindDescendant("effectRoot"));
  missionSlots.clear();
  // Missing keys fall back to empty values, so a layout without slotPositions makes no slots. The
  // one slot description is built again for each place.
  const nlohmann::json slot = layout.value("slot", nlohmann::json::object());
  const nlohmann::json places = layout.value("slotPositions", nlohmann::json::array());
  for (size_t i = 0; i < places.size(); ++i) {
    auto* s = AddChild<UIInGame_MissionSlot>("slot" + std::to_string(i));
    DialogLayout::BuildChildren(s, slot.value("children", nlohmann::json::array()));
    s->Bind();
    const auto& p = places[i];
    // A place that is not a list of at least two numbers leaves the slot's default position.
    if (p.is_array() && p.size() >= 2) s->localPos = {p[0].get<float>(), p[1].get<float>(), 0};
    s->setLocalPosition(s->localPos);
    s->SetActive(false);
    missionSlots.emplace_back(s);
  }
  // Flights run on a node of their own, so stopping all its routines ends the flights and nothing
  // else of the panel.
  flights_ = eng::Handle<eng::Node>(AddChild<eng::Node>("Flights"));
}

std::string UIInGame_Mission::StageLabel(int stage) {
  // From 10001 up only the last digit is shown: 10003 gives "Lv 3", while 12 gives "level 12".
  if (stage >= 10001) return "Lv " + std::to_string(stage % 10);
  return "level " + std::to_string(stage);
}

void UIInGame_Mission::Init(const std::vector<MissionData>& goals, int stage) {
  if (ObjectPool* pool = Current<ObjectPool>()) pool->CreatePool(IconTemplate(), 50);
  if (eng::Label* l = currentLevelLabel.get()) l->setText(StageLabel(stage));
  missionSlotPos.clear();
  for (auto& h : missionSlots)
    if (UIInGame_MissionSlot* s = h.get()) {
      // The places of all slots are recorded before any SetInfo call, because a layout of three
      // goals reads the place of a fourth slot that is itself not shown.
      missionSlotPos.push_back(s->localPos);
      s->SetActive(false);
    }
  // Goals beyond the number of slots are dropped, and the reduced number is what SetInfo arranges
  // for.
  const int n = std::min(int(goals.size()), int(missionSlots.size()));
  for (int i = 0; i < n; ++i)
    if (UIInGame_MissionSlot* s = missionSlots[size_t(i)].get()) {
      // Must be set before SetInfo, which works out the jam percentage from it.
      s->jamTotal = jamTotal;
      s->SetActive(true);
      s->SetInfo(goals[size_t(i)], i, n);
    }
}

void UIInGame_Mission::UpdateMissions(int slot, const MissionData& goal) {
  if (slot < 0 || slot >= int(missionSlots.size())) return;
  UIInGame_MissionSlot* s = missionSlots[size_t(slot)].get();
  if (!s) return;
  s->missionInfo = goal;
  s->SetLabel(UIInGame_MissionSlot::ShownNumber(goal, s->jamTotal), goal.kind == MissionKind::Jam);
  // A bump cut short leaves the slot partly enlarged, so it is killed and the scale put back to 1
  // before the next one starts.
  s->bump.Kill();  // the slot's only tween
  s->setLocalScale(eng::Vec3::one());
  s->bump = eng::Tween::Sequence();
  s->bump.SetTarget(s).Append(eng::Tween::Scale(s, 1.4f, 0.1)).Append(eng::Tween::Scale(s, 1.f, 0.05));
}

// Later icons start slower, which strings out a group launched together: order 0 gives 0.025,
// order 5 gives 0.010, and from order 9 on the result is held at 0. Those still get moving, as
// Flight adds to the speed every frame.
float UIInGame_Mission::FlightSpeed(int order) { return std::max(0.f, 0.025f - 0.003f * float(order)); }

eng::Vec3 UIInGame_Mission::BoardToHud(eng::Vec3 boardPos) {
  eng::Vec3 screen = eng::Camera::board().WorldToScreenPoint(boardPos);
  eng::Vec3 hud = eng::Camera::ui().ScreenToWorldPoint(screen);
  // Flattens the point onto the HUD plane, whatever depth the camera conversion gave it.
  hud.z = 0;
  return hud;
}

std::string UIInGame_Mission::ArtifactSpriteName(PanelType kind) {
  // each family's picture is listed, so the picture check knows every one
  static constexpr const char* kFamilies[] = {Pic("InGame", "Artifact1X2"), Pic("InGame", "Artifact2X1"),
                                              Pic("InGame", "Artifact2X2"), Pic("InGame", "Artifact2X3"),
                                              Pic("InGame", "Artifact3X2")};
  const std::string name(ToName(kind));
  // The family is the part before the first underscore; a name without one is used whole, as
  // substr then runs to the end.
  const std::string family = name.substr(0, name.find('_'));
  for (const char* f : kFamilies)
    if (family == f) return f;
  return "";
}

// A pooled sprite may still have the size, scale or rotation of its last use, so each is set
// again. Null means that no pool was there or it gave no sprite.
eng::Sprite* UIInGame_Mission::TakeSprite(const std::string& atlas, const std::string& name) {
  ObjectPool* pool = Current<ObjectPool>();
  eng::Node* host = flights_ ? flights_.get() : this;
  eng::Sprite* s = pool ? pool->GetObject<eng::Sprite>(IconTemplate(), host) : nullptr;
  if (!s) return nullptr;
  s->Set(atlas, name);
  s->setSize({kIconSize, kIconSize});
  s->setPivot({0.5f, 0.5f});
  s->setLocalScale(eng::Vec3::one());
  s->setLocalRotation(0);
  s->setDepth(30);
  // From here until ReturnSprite the sprite is on the list that ClearMissionItemAnim works
  // through.
  playingMissionItems.emplace_back(s);
  return s;
}

// Needs a sprite that is not null. The same pass also drops list entries whose sprite no longer
// exists.
void UIInGame_Mission::ReturnSprite(eng::Sprite* s) {
  std::erase_if(playingMissionItems, [s](const eng::Handle<eng::Sprite>& h) { return !h || h.get() == s; });
  if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(s);
  else s->SetActive(false);
}

void UIInGame_Mission::PlayGetMissionItemAni(eng::Vec3 boardPos, int slot, MissionKind kind, int order, bool scale,
                                             std::function<void()> onLand) {
  eng::Sprite* s = TakeSprite(kIconAtlas, UIInGame_MissionSlot::GetMissionSpriteName(kind));
  if (!s || !flights_) {
    // Called at once when nothing can fly, so that code waiting for the landing still gets its
    // call.
    if (onLand) onLand();
    return;
  }
  flights_->StartRoutine(
      Flight(eng::Handle<eng::Sprite>(s), BoardToHud(boardPos), slot, order, scale, std::move(onLand), 0));
}

void UIInGame_Mission::PlayGetMissionArtifactAni(eng::Node* target, int slot, PanelType kind, int order, bool scale,
                                                 std::function<void()> onLand) {
  eng::Sprite* s = TakeSprite(kIconAtlas, ArtifactSpriteName(kind));
  if (!s || !flights_) {
    if (onLand) onLand();
    return;
  }
  // Without a target the flight starts from the board's origin.
  const eng::Vec3 first = BoardToHud(target ? target->position() : eng::Vec3{});
  // Has to come before the shift below, which reads the size that this call may change from the
  // icon size.
  s->MakePixelPerfect();
  // the picture's top-left corner sits on the artifact, then the shake
  s->setPosition(first);
  // The sprite is placed by its centre, so half its size is added: at 100 by 100 the shift is (14,
  // -14), which puts the left edge 36 to the left of the artifact's point and the top edge 36
  // above it.
  s->setLocalPosition(s->localPosition() + eng::Vec3{-36 + s->size().x / 2, 36 - s->size().y / 2, 0});
  auto shake = eng::Tween::Sequence().SetTarget(s);
  shake.Append(eng::Tween::Scale(s, 1.2f, 0.2));
  for (int i = 0; i < 8; ++i) shake.Append(eng::Tween::Rotate(s, i % 2 == 0 ? 10.f : -10.f, 0.1));
  // The delay of 1.0 is the length of the shake: 0.2 for the growth plus eight turns of 0.1.
  flights_->StartRoutine(Flight(eng::Handle<eng::Sprite>(s), first, slot, order, scale, std::move(onLand), 1.0));
}

// The sprite is reached through its handle again after a wait, and if it is gone the routine ends
// without calling onLand.
eng::Routine UIInGame_Mission::Flight(eng::Handle<eng::Sprite> hs, eng::Vec3 first, int slot, int order, bool scale,
                                      std::function<void()> onLand, double delay) {
  if (delay > 0) co_await eng::Seconds(delay);
  eng::Sprite* s = hs.get();
  if (!s) co_return;
  // Ends what is left of the artifact's shake, which would otherwise go on setting the scale and
  // rotation that the flight sets itself.
  eng::Tween::Kill(s);
  UIInGame_MissionSlot* target =
      slot >= 0 && slot < int(missionSlots.size()) ? missionSlots[size_t(slot)].get() : nullptr;
  // With no such slot the path ends where it began, and the icon flies out and comes back.
  const eng::Vec3 end = target ? target->position() : first;
  const float r = eng::Random::Looks().Range(-1.f, 1.f) * kMissionHudUnit;
  // The curve's middle point lies halfway up between start and end, at a random x up to one HUD
  // unit either side of the centre, so icons from the same cell take different paths.
  const eng::Vec3 middle{r, (first.y + end.y) / 2, 0.1f};
  float speed = FlightSpeed(order);
  float progress = 0;
  s->setLocalRotation(0);
  s->setLocalScale(eng::Vec3::one());
  s->setPosition(first);
  if (scale) {
    eng::Tween::Sequence().SetTarget(s).Append(eng::Tween::Scale(s, 1.5f, 0.2)).Append(eng::Tween::Scale(s, 1.f, 0.2));
    // Waits only for the growth to 1.5; the shrinking back overlaps the start of the flight.
    co_await eng::Seconds(0.2);
  }
  while (progress <= 1) {
    co_await eng::NextFrame();
    if (!(s = hs.get())) co_return;
    // Speed is the progress added in each frame, and it rises a little with the time passed, so an
    // icon that starts at 0 gets going too.
    speed += 0.01f * eng::Time::deltaTime();
    progress += speed;
    s->setLocalRotation(progress * 360.f);
    // The last step can pass 1, for example 0.98 + 0.03, and without the limit the icon would
    // overshoot its slot.
    s->setPosition(Bezier::Bezier2(first, middle, end, std::min(progress, 1.f)));
  }
  // Given back before onLand runs, so a callback that launches another icon can already get this
  // sprite again.
  ReturnSprite(s);
  if (onLand) onLand();
}

void UIInGame_Mission::ClearMissionItemAnim() {
  // Stopped first, so no flight goes on moving a sprite after it is given back. The onLand calls
  // of flights cut short here are not made.
  if (eng::Node* f = flights_.get()) f->StopAllRoutines();
  ObjectPool* pool = Current<ObjectPool>();
  if (playingMissionItems.empty()) return;
  if (pool && pool->activeInHierarchy()) {
    // Restores directly instead of through ReturnSprite, which would erase from the list while
    // this loop walks it.
    for (auto& h : playingMissionItems)
      if (eng::Sprite* s = h.get()) pool->Restore(s);
    playingMissionItems.clear();
  } else {
    // Without an active pool the sprites are only hidden and stay listed, so a later call can
    // still give them back.
    for (auto& h : playingMissionItems)
      if (eng::Sprite* s = h.get()) s->SetActive(false);
  }
}
