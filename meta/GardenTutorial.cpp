/*
 * Runs the garden tutorial as a chain of steps read from the layout. SetGardenTutorial shows a
 * step and lifts its target onto the overlay; a tap on the target or on Next reaches
 * OnTutorialButtonClicked, which puts the target back and starts StepEnd, and that calls
 * SetGardenTutorial again for the next step. Skipping and leaving the screen cut the chain short.
 * The shared state is the current step, the index of the next one, and the flags for a lifted
 * target, a live listener and an overlay that needs clearing. A target must be back in its parent
 * before another is lifted, as there is room to remember just one.
 */
#include "meta/GardenTutorial.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/BaseDialog.h"
#include "core/GameManager.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Routine.h"
#include "meta/GardenPop.h"

using nlohmann::json;
using TT = GardenTutorialData::TargetType;

GardenTutorial* GardenTutorial::Create(eng::Node* uiParent, const json& layout) {
  auto* t = eng::Node::Create<GardenTutorial>("GardenTutorial", uiParent);
  t->Build(layout);
  return t;
}

// The first instance stays the current one; a later one does not displace it, and OnDestroy clears
// the entry only for the instance that holds it.
void GardenTutorial::Awake() {
  if (!Current<GardenTutorial>()) SetCurrent<GardenTutorial>(this);
}

void GardenTutorial::OnDestroy() {
  if (Current<GardenTutorial>() == this) SetCurrent<GardenTutorial>(nullptr);
}

void GardenTutorial::Build(const json& layout) {
  const json values = layout.value("values", json::object());
  auto* root = AddChild<eng::UIPanel>("TutorialOverlay");
  root->setDepth(values.value("tutorialDepth", 90));
  root_ = eng::Handle<eng::UIPanel>(root);
  DialogLayout::BuildChildren(root, layout.value("tutorial", json::array()));
  talkBox_ = eng::Handle<eng::Node>(FindDescendant("TalkBox"));
  finger_ = eng::Handle<eng::Node>(FindDescendant("Finger"));
  talkLabel_ = eng::Handle<eng::Label>(DialogLayout::Find<eng::Label>(this, "TalkLabel"));
  nextLabel_ = eng::Handle<eng::Label>(DialogLayout::Find<eng::Label>(this, "NextLabel"));
  skipLabel_ = eng::Handle<eng::Label>(DialogLayout::Find<eng::Label>(this, "SkipLabel"));
  next_ = eng::Handle<eng::UIButton>(DialogLayout::Find<eng::UIButton>(this, "NextButton"));
  skip_ = eng::Handle<eng::UIButton>(DialogLayout::Find<eng::UIButton>(this, "SkipButton"));
  // Next takes the same path as a tap on the target, so a step without a clickable target can
  // still end.
  if (eng::UIButton* b = next_.get())
    b->onClick = [this] {
      if (currentGardenTutorialData) OnTutorialButtonClicked(currentGardenTutorialData->targetType);
    };
  if (eng::UIButton* b = skip_.get()) b->onClick = [this] { OnSkip(); };
  if (auto s = layout.find("tutorialButtonSlots"); s != layout.end() && s->is_object()) {
    slotY_ = s->value("y", slotY_);
    slotX_ = s->value("x", slotX_);
  }
  for (const auto& e : layout.value("tutorialSteps", json::array())) {
    if (!e.is_object()) continue;
    GardenTutorialData d;
    d.index = e.value("index", 0);
    d.m_TalkBox_Hight = e.value("m_TalkBox_Hight", 0.f);
    d.textTableIndex = e.value("textTableIndex", 0);
    // Clamped to the three known targets, since the value later indexes the finger offsets: a 7 in
    // the layout becomes 2, FirstMyGardenSlot.
    d.targetType = static_cast<TT>(std::clamp(e.value("targetType", 0), 0, 2));
    d.isTargetClickable = e.value("isTargetClickable", false);
    d.hasNextButton = e.value("hasNextButton", false);
    d.hasFinger = e.value("hasFinger", false);
    d.isReverseFinger = e.value("isReverseFinger", false);
    gardenTutorialDatas.push_back(d);
  }
  root->SetActive(false);
}

GardenPop* GardenTutorial::Garden() const { return Current<GardenPop>(); }

// The stored flag is read again at each call, so a finish saved earlier counts even if the member
// was still false.
void GardenTutorial::ShowGardenTutorial() {
  LoadIsGardenTutorialDone();
  SetGardenTutorial();
}

void GardenTutorial::LoadIsGardenTutorialDone() { isGardenTutorialDone = SecurityPlayerPrefs::GetBool(kDoneKey, false); }

void GardenTutorial::SaveIsGardenTutorialDone() {
  SecurityPlayerPrefs::SetBool(kDoneKey, true);
  SecurityPlayerPrefs::Save();
}

void GardenTutorial::SetGardenTutorialDone() {
  isGardenTutorialDone = true;
  SaveIsGardenTutorialDone();
}

void GardenTutorial::SetGardenTutorial() {
  if (isGardenTutorialDone || gardenTutorialDatas.empty()) return;
  // The index is compared with the number of steps but looked up by each step's own index field,
  // so those fields must run from 0 without gaps. With three steps, 0 to 2 are shown and 3 marks
  // the tutorial done; an index with no matching step shows nothing.
  if (currentGardenTutorialIndex >= static_cast<int>(gardenTutorialDatas.size())) {
    isGardenTutorialDone = true;
    SaveIsGardenTutorialDone();
    GerdenTutorialReset();
    return;
  }
  currentGardenTutorialData.reset();
  for (const auto& d : gardenTutorialDatas)
    if (d.index == currentGardenTutorialIndex) {
      currentGardenTutorialData = d;
      break;
    }
  if (!currentGardenTutorialData) return;
  const GardenTutorialData step = *currentGardenTutorialData;
  // Moved on before the step is shown: from here the index names the next step, and StepEnd can
  // simply call this method again.
  ++currentGardenTutorialIndex;
  IsTutorial = true;
  root_->SetActive(true);
  // The step belongs to the screen it shows on and ends when that is left.
  if (GameManager* gm = Current<GameManager>(); gm && gm->Screens().Top())
    gm->Screens().AddOverlay(gm->Screens().Top(), this, [self = eng::Handle<GardenTutorial>(this)] {
      if (GardenTutorial* t = self.get()) t->EndWithScreen();
    });
  GardenPop::PlaySound("popup");
  if (eng::Node* tb = talkBox_.get()) {
    tb->setLocalPosition({-700, step.m_TalkBox_Hight, 0});
    eng::Tween::LocalMoveX(tb, 0, 0.15).SetEase(eng::Ease::OutSine);
  }
  if (eng::Label* l = talkLabel_.get()) l->setText(GardenPop::Text(step.textTableIndex));
  // Marks the overlay as in use; without it GerdenTutorialReset would return before hiding
  // anything.
  isDirty = true;
  SetGardenTarget(step.targetType);
  if (!IsTutorial) return;  // the step finished the tutorial at once
  if (eng::UIButton* n = next_.get()) {
    n->SetActive(step.hasNextButton);
    SetButtonPosition(n, 0);
  }
  if (eng::Label* l = nextLabel_.get()) l->setText(GardenPop::Text(kNextTextIdx));
  if (eng::Label* l = skipLabel_.get()) l->setText(GardenPop::Text(kSkipTextIdx));
  if (eng::UIButton* s = skip_.get()) {
    s->SetActive(true);
    SetButtonPosition(s, step.hasNextButton ? 1 : -1);
  }
}

// Slot -1 is the place of a lone button, 0 and 1 are the places of a pair, and adding 1 gives the
// index into slotX_. With the default values Next at slot 0 gets x 150, and Skip gets -150 beside
// it or 0 alone. A talk box height of 200 with slotY_ -150 puts the button at y 50.
void GardenTutorial::SetButtonPosition(eng::Node* button, int slot) {
  const size_t i = size_t(std::clamp(slot + 1, 0, int(slotX_.size()) - 1));
  const float y = (talkBox_ ? currentGardenTutorialData->m_TalkBox_Hight : 0) + slotY_;
  button->setLocalPosition({slotX_.empty() ? 0 : slotX_[i], y, 0});
}

// Null when the map has not set its hook or there is no garden; the step then shows its talk box
// without a lifted target or finger.
eng::Node* GardenTutorial::TargetOf(TT type) const {
  GardenPop* g = Garden();
  switch (type) {
    case TT::GardenButton: return GetOpenGardenButton ? GetOpenGardenButton() : nullptr;
    case TT::FirstPlantSlot: return g ? g->GetFirstPlantSlot() : nullptr;
    case TT::FirstMyGardenSlot: return g ? g->GetFirstMyGardenSlot() : nullptr;
  }
  return nullptr;
}

void GardenTutorial::Subscribe(TT type, bool on) {
  GardenPop* g = Garden();
  GardenTutorialListener l = [this](TT t) { OnTutorialButtonClicked(t); };
  switch (type) {
    case TT::GardenButton:
      if (on && AddOpenGardenButtonClickEvent) AddOpenGardenButtonClickEvent(l);
      if (!on && RemoveOpenGardenButtonClickEvent) RemoveOpenGardenButtonClickEvent();
      break;
    case TT::FirstPlantSlot:
      if (g) on ? g->AddFirstPlantSlotClickEvent(l) : g->RemoveFirstPlantSlotClickEvent();
      break;
    case TT::FirstMyGardenSlot:
      if (g) on ? g->AddFirstMyGardenSlotClickEvent(l) : g->RemoveFirstMyGardenSlotClickEvent();
      break;
  }
  // Records the last request, so that OnSkip and EndWithScreen know whether a listener has to be
  // taken off.
  subscribed_ = on;
}

void GardenTutorial::SetGardenTarget(TT type) {
  const GardenTutorialData& step = *currentGardenTutorialData;
  eng::Node* obj = TargetOf(type);
  if (step.isTargetClickable && obj) Subscribe(type, true);
  // This check comes before the lift, so there is no target to put back. The listener added just
  // above is removed, and with the done flag set StepEnd closes the overlay without showing
  // another step.
  if (step.index == 1 && type == TT::FirstPlantSlot) {
    PlantSlot* pot = dynamic_cast<PlantSlot*>(obj);
    if (pot && pot->PlantedSlotData()) {
      // Planted already: nothing left to show.
      Subscribe(type, false);
      isGardenTutorialDone = true;
      SaveIsGardenTutorialDone();
      OnGardenTutorialEnd();
      return;
    }
  }
  if (!obj) return;
  eng::Vec3 point = obj->position();
  point.z = 0;
  // One offset per TargetType, in the order of its values, added in the overlay's own coordinates.
  static constexpr eng::Vec3 kOffsets[] = {{22, 0, 0}, {0, -35, 0}, {112, 0, 0}};
  fingerOffset_ = kOffsets[static_cast<int>(type)];
  MoveTargetToTouchPos(obj, point);
  SetFinger(point, fingerOffset_);
}

void GardenTutorial::LateUpdate() {
  // A target lifted while its screen still slides in keeps to its place
  // there, so that it lines up with what stands beside it.
  eng::Node* t = gardenTutorialTarget_.get();
  eng::Node* from = originParent_.get();
  if (!lifted_ || !t || !from) return;
  eng::Vec3 place = from->TransformPoint(originLocal_);
  const eng::Vec3 at = t->position();
  // Differences under 0.01 count as standing still. Otherwise SetFinger would restart the finger's
  // swing in each frame and it would never get far.
  if (std::fabs(place.x - at.x) < 0.01f && std::fabs(place.y - at.y) < 0.01f) return;
  // Only x and y follow the old parent; the depth given by the lift is kept.
  place.z = at.z;
  t->setPosition(place);
  place.z = 0;
  SetFinger(place, fingerOffset_);
}

// The parent and local place are noted before SetParent, because afterwards they would describe
// the overlay. MoveTargetToOriginPos relies on both, and LateUpdate uses them to work out where
// the target would now stand.
void GardenTutorial::MoveTargetToTouchPos(eng::Node* target, eng::Vec3 point) {
  gardenTutorialTarget_ = eng::Handle<eng::Node>(target);
  originParent_ = eng::Handle<eng::Node>(target->parent());
  originLocal_ = target->localPosition();
  targetCollider_ = {};
  // A target that is only being pointed at loses its collider while lifted, so a tap cannot set it
  // off. The handle stays empty if none was found, and then nothing is enabled later.
  if (!currentGardenTutorialData->isTargetClickable) {
    eng::Collider2D* c = dynamic_cast<eng::Collider2D*>(target);
    if (!c) c = target->GetComponentInChildren<eng::Collider2D>();
    if (c) {
      c->setEnabled(false);
      targetCollider_ = eng::Handle<eng::Collider2D>(c);
    }
  }
  target->SetParent(root_.get(), true);
  target->setPosition(point);
  eng::Vec3 lp = target->localPosition();
  lp.z = -1;
  target->setLocalPosition(lp);
  lifted_ = true;
}

// Does nothing unless a target is lifted, so the ways a step can end may all call it. A target
// destroyed in the meantime is skipped after its collider has been seen to.
void GardenTutorial::MoveTargetToOriginPos() {
  if (!lifted_) return;
  lifted_ = false;
  if (eng::Collider2D* c = targetCollider_.get()) c->setEnabled(true);
  targetCollider_ = {};
  eng::Node* t = gardenTutorialTarget_.get();
  if (!t) return;
  t->SetParent(originParent_.get(), true);
  t->setLocalPosition(originLocal_);
  gardenTutorialTarget_ = {};
}

void GardenTutorial::SetFinger(eng::Vec3 point, eng::Vec3 offset) {
  eng::Node* f = finger_.get();
  if (!f || !currentGardenTutorialData->hasFinger) return;
  const bool reverse = currentGardenTutorialData->isReverseFinger;
  f->SetActive(true);
  if (auto* c = dynamic_cast<eng::Colored*>(f)) c->setColor(eng::Color::white());
  f->setLocalRotation(reverse ? 180.f : 0.f);
  const eng::Vec3 local = root_->InverseTransformPoint(point);
  // The finger stands 50 below the offset point, or 50 above it when reversed, and swings 20
  // further out. With local y 100 and offset -35 it moves between 15 and -5, or between 115 and
  // 135 when reversed.
  const float y = local.y + offset.y + (reverse ? 50.f : -50.f);
  f->setLocalPosition({local.x + offset.x, y, 0});
  // The swing loops forever, so the old one has to be stopped before another drives the same node.
  fingerTween_.Kill();
  fingerTween_ = eng::Tween::LocalMoveY(f, y + (reverse ? 20.f : -20.f), 0.4)
                     .SetEase(eng::Ease::InOutQuad)
                     .SetLoops(-1, eng::LoopType::Yoyo);
}

// Ignored between steps, when IsTutorial is false, so a double tap cannot end a step twice.
void GardenTutorial::OnTutorialButtonClicked(TT type) {
  if (!IsTutorial) return;
  switch (type) {
    case TT::FirstMyGardenSlot:
      Subscribe(type, false);
      // Stored at the tap itself, so leaving the screen during the closing move does not bring the
      // tutorial back.
      SaveIsGardenTutorialDone();
      break;
    case TT::FirstPlantSlot:
      Subscribe(type, false);
      break;
    case TT::GardenButton:
      // Next can end this step without the garden button being tapped, and the pot and plant
      // targets need the garden, so it is opened here unless it already is.
      if (GardenPop* g = Garden(); g && !g->IsOpen()) g->Open();
      Subscribe(type, false);
      break;
  }
  MoveTargetToOriginPos();
  OnGardenTutorialEnd();
}

// Closes at once without StepEnd, so no further step follows. The listener must go while the
// current step still tells which target it sits on.
void GardenTutorial::OnSkip() {
  if (!IsTutorial) return;
  isGardenTutorialDone = true;
  SaveIsGardenTutorialDone();
  // A skipped step stops listening to its target too.
  if (subscribed_ && currentGardenTutorialData) Subscribe(currentGardenTutorialData->targetType, false);
  MoveTargetToOriginPos();
  GerdenTutorialReset();
}

void GardenTutorial::OnGardenTutorialEnd() {
  IsTutorial = false;  // taps go to the next step only once it shows
  StartRoutine(StepEnd());
}

eng::Routine GardenTutorial::StepEnd() {
  if (eng::Node* tb = talkBox_.get()) eng::Tween::LocalMoveY(tb, -800, 0.1).SetEase(eng::Ease::Linear);
  // Waits out the 0.1 second slide of the talk box before the overlay is hidden.
  co_await eng::Seconds(0.2);
  isDirty = true;
  GerdenTutorialReset();
  SetGardenTutorial();
}

void GardenTutorial::EndWithScreen() {
  // A StepEnd still waiting would otherwise show the next step after the screen was left.
  StopAllRoutines();  // a step's end under way
  if (subscribed_ && currentGardenTutorialData) Subscribe(currentGardenTutorialData->targetType, false);
  MoveTargetToOriginPos();
  isDirty = true;
  GerdenTutorialReset();
  currentGardenTutorialIndex = 0;  // not done: it starts again at the next visit of the map
}

// The screen's overlay entry is removed even when nothing is dirty; the rest runs once per shown
// step. The step index is left alone, so StepEnd can carry on from it.
void GardenTutorial::GerdenTutorialReset() {
  if (GameManager* gm = Current<GameManager>()) gm->Screens().RemoveOverlay(this);
  if (!isDirty) return;
  if (eng::Node* s = skip_.get()) s->SetActive(false);
  if (eng::Node* n = next_.get()) n->SetActive(false);
  fingerTween_.Kill();
  if (eng::Node* f = finger_.get()) f->SetActive(false);
  IsTutorial = false;
  isDirty = false;
  if (eng::UIPanel* r = root_.get()) r->SetActive(false);
}
