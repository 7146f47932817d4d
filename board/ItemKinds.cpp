/*
 * Gives the butterfly, rainbow, time bomb, candy mine and candy mon their animations, counts and
 * effects on top of Item. AfterTemplate makes the child nodes and frame lists when the object is
 * created, and Init puts them back to rest at each use, relying on Item::Init to set the colour
 * and end old routines. A frame clock only names a picture; Sync passes that name on to the
 * piece's SpriteRender. Idle animations are endless routines that restart the clock, so another
 * animation has to stop them first.
 */
#include "board/ItemKinds.h"

#include <cmath>

#include "board/BoardArt.h"
#include "board/MatchManagerBase.h"
#include "core/Pictures.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Tween.h"

// ---- butterfly ----

void ButterflyFrames::Sync() {
  // The names are compared first, so the picture is set again only when the frame has changed.
  if (picture && !spriteName().empty() && picture->picture() != spriteName()) picture->ShowPicture(spriteName());
}

namespace {
// The wings open, close and open again from the template's picture; the extra
// frames are that picture's name with _1 (half closed) and _2 (closed).
Item_ButterFly::Frames IdleFrames(const std::string& base) { return {base, base + "_1", base + "_2", base + "_1", base}; }
// One frame shorter than the idle list: this one loops, and a closing open frame would show the
// open wings twice in a row.
Item_ButterFly::Frames FlyFrames(const std::string& base) { return {base, base + "_1", base + "_2", base + "_1"}; }
}  // namespace

void Item_ButterFly::AfterTemplate() {
  Frames* idle[] = {&IdleSprites1, &IdleSprites2, &IdleSprites3, &IdleSprites4, &IdleSprites5, &IdleSprites6};
  Frames* fly[] = {&FlySprites1, &FlySprites2, &FlySprites3, &FlySprites4, &FlySprites5, &FlySprites6};
  const auto& sprites = Template().sprites;
  // The lists must be filled before the pushes below, which store copies.
  for (size_t i = 0; i < 6 && i < sprites.size(); ++i) {
    *idle[i] = IdleFrames(sprites[i]);
    *fly[i] = FlyFrames(sprites[i]);
  }
  // All six lists go in, empty ones included, so that the index stays colour number less one;
  // FramesOf answers null for an empty list.
  if (allIdleSpriteLists.empty())
    for (Frames* f : idle) allIdleSpriteLists.push_back(*f);
  if (allFlySpriteLists.empty())
    for (Frames* f : fly) allFlySpriteLists.push_back(*f);
  if (!SpriteAnimation) {
    SpriteAnimation = AddChild<ButterflyFrames>("SpriteAnimation");
    SpriteAnimation->picture = SpriteRender;
  }
}

const Item_ButterFly::Frames* Item_ButterFly::FramesOf(const std::vector<Frames>& lists, ColorType c) {
  // Colour number 3 reads list 2. A colour outside the lists gives null, and callers then leave
  // the clock alone.
  const int i = ToInt(c) - 1;
  if (i < 0 || i >= int(lists.size()) || lists[size_t(i)].empty()) return nullptr;
  return &lists[size_t(i)];
}

void Item_ButterFly::Init(Board* cell, ItemType type, ColorType c, int val, bool copy) {
  // Must come first: it sets the colour that the idle routine reads, and it stops all routines,
  // which would end one started earlier.
  Item::Init(cell, type, c, val, copy);
  if (SpriteRender) {
    SpriteRender->setLocalPosition({0, 0, 0});
    SpriteRender->setLocalRotation(0);
  }
  StopAnimation();
  // A piece set up while inactive gets no idle loop from here.
  if (activeInHierarchy()) StartRoutine(PlayIdleAnimation());
}

void Item_ButterFly::SetSprite(int index) {
  Item::SetSprite(index);
  if (!SpriteAnimation) return;
  // The frames follow `color`, not `index`, so the colour must be set before this call. Speed and
  // looping are kept from whatever was playing.
  if (const Frames* f = FramesOf(allIdleSpriteLists, color)) {
    SpriteAnimation->SetFrames(*f, SpriteAnimation->fps(), SpriteAnimation->loop());
    SpriteAnimation->Sync();
  }
}

eng::Routine Item_ButterFly::PlayIdleAnimation() {
  if (color == ColorType::None) {
    eng::Debug::LogError("ButterFlySprite Color is NONE");
    co_return;
  }
  const Frames* f = FramesOf(allIdleSpriteLists, color);
  if (!f || !SpriteAnimation) co_return;
  // Set once, outside the loop, so that frames put in by SetSprite on a later recolour are not
  // overwritten.
  SpriteAnimation->SetFrames(*f, kFramesPerSecond, false);
  for (;;) {
    SpriteAnimation->Play();
    SpriteAnimation->Sync();
    // The wait starts together with the flap, so kIdlePause covers both the flap and the rest
    // after it. Only stopping the routine ends the loop.
    co_await eng::Seconds(kIdlePause);
  }
}

void Item_ButterFly::PlayFlyAnimation() {
  // Without this the idle loop would wake up and restart the clock in mid-flight.
  StopAnimation();
  const Frames* f = FramesOf(allFlySpriteLists, color);
  if (!f || !SpriteAnimation) return;
  SpriteAnimation->SetFrames(*f, kFramesPerSecond, true);
  SpriteAnimation->Play();
  SpriteAnimation->Sync();
}

void Item_ButterFly::StopAnimation() {
  if (SpriteAnimation) SpriteAnimation->Pause();
  // Ends every routine on the piece, not just the idle loop.
  StopAllRoutines();
}

// ---- rainbow ----

RainbowAura::RainbowAura() {
  settings.burst = 4;
  settings.rate = 6;
  settings.duration = 1e9f;  // glows for as long as the piece is on the board
  settings.lifetimeMin = 0.8f;
  settings.lifetimeMax = 1.3f;
  settings.speedMin = 0.05f;
  settings.speedMax = 0.25f;
  settings.gravity = {0, 0};
  settings.sizeStart = 0.55f;
  settings.sizeEnd = 0.85f;
  settings.colorStart = {1, 0.95f, 1, 0.35f};
  settings.colorEnd = {1, 1, 1, 0};
  settings.atlas = "Common";
  settings.sprite = Pic("Common", "spark");
  settings.maxParticles = 24;
}

void RainbowAura::Update() {
  eng::ParticleBundle::Update();
  if (rotationOverLifetime == 0) return;
  // The speed is in radians per second and the node's angle in degrees: 0.1111 becomes about 6.4
  // degrees a second, one turn in some 57 seconds.
  const float turned = localRotation() + rotationOverLifetime * eng::Time::deltaTime() * 180.f / eng::kPi;
  // Wrapping keeps the angle small, so a float does not lose precision on a long-lived piece.
  setLocalRotation(std::fmod(turned, 360.f));
}

void Item_Rainbow::AfterTemplate() {
  if (!auraEffect) auraEffect = AddChild<RainbowAura>("Aura");
}

void Item_Rainbow::Init(Board* cell, ItemType type, ColorType c, int val, bool copy) {
  Item::Init(cell, type, c, val, copy);
  setLocalScale({1, 1, 1});
  if (SpriteRender) {
    // Tweens are killed before the values are reset; one still running from the last use would
    // write over them.
    eng::Tween::Kill(SpriteRender);
    SpriteRender->setLocalRotation(0);
  }
  if (RainbowAura* aura = auraEffect) {
    aura->rotationOverLifetime = 0.11111111f;
    aura->SetActive(true);
    eng::Tween::Kill(aura);
    aura->setLocalScale({1, 1, 1});
    // Smaller z lies nearer the viewer here, so the positive z puts the glow behind the picture.
    aura->setLocalPosition({0, 0, 0.1f});
    aura->Play();
  }
}

// ---- live counts ----

int* LiveCount(int LevelState::*count) {
  MatchManagerBase* mm = Current<MatchManagerBase>();
  // Points into the current driver's level state, so use it at once rather than keep it across
  // levels. Null when there is no driver, which callers must check.
  return mm ? &(mm->level().*count) : nullptr;
}

// ---- time bomb ----

void Item_TimeBomb::AfterTemplate() {
  if (textMesh) return;
  // on the picture, so the count hides with it
  eng::Node* on = SpriteRender ? static_cast<eng::Node*>(SpriteRender) : this;
  textMesh = on->AddChild<eng::Label>("Count", "", "Font/Sansita-Bold", 0.34f);
  textMesh->setAlignment(eng::Label::Align::Center);
  textMesh->SetOutline({0, 0, 0, 1}, 0.03f);
  textMesh->setLocalPosition({0, -0.02f, -0.05f});
}

void Item_TimeBomb::Init(Board* cell, ItemType type, ColorType c, int val, bool copy) {
  Item::Init(cell, type, c, val, copy);
  // Makes the first count appear without pulse or sound, even when it already stands at or below
  // kPulseFrom.
  isFirstTimeBomb = true;
  pulse_.Kill();
  int moves = val;
  // Only a copy takes its count from `val`; a fresh bomb starts from the level's drop data, or
  // from 0 without a driver.
  if (!copy) {
    MatchManagerBase* mm = Current<MatchManagerBase>();
    moves = mm ? mm->CurrentLevelData.timeBombDropData.firstCount : 0;
  }
  SetTimeBombCount(moves);
}

void Item_TimeBomb::SetTimeBombCount(int v) {
  AdditionalValue = v;
  if (textMesh) textMesh->setText(std::to_string(v));
  if (v <= kPulseFrom && !isFirstTimeBomb) {
    pulse_.Kill();
    // The yoyo returns to the size it started from. A pulse cut off at 1.3 would otherwise make
    // the next one settle at 1.3 instead of 1.
    setLocalScale({1, 1, 1});
    // Two loops of 0.3 seconds: up to 1.5 and back to 1.
    pulse_ = eng::Tween::Scale(this, 1.5f, 0.3).SetLoops(2, eng::LoopType::Yoyo);
    if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("timebomb_ticking");
  }
  isFirstTimeBomb = false;
}

void Item_TimeBomb::OnEnable() {
  CountedItem::OnEnable();
  // A listener id other than 0 means already subscribed; a second subscription would run the
  // handler twice for each switch.
  if (listener_) return;
  // The handler holds a handle instead of `this`, so a bomb that is gone reads as null.
  eng::Handle<Item_TimeBomb> self(this);
  listener_ = MatchManagerBase::OnSwitchCompleted.Add([self] {
    if (Item_TimeBomb* b = self.get(); b && b->activeInHierarchy()) b->OnSwitchCompleted();
  });
}

void Item_TimeBomb::OnDisable() {
  CountedItem::OnDisable();
  if (listener_) MatchManagerBase::OnSwitchCompleted.Remove(listener_);
  // Back to 0, so that the next OnEnable subscribes again when the pool reuses the bomb.
  listener_ = 0;
  pulse_.Kill();
}

// ---- candy mine ----

namespace {
// The frame clock shown on the piece's own picture.
ButterflyFrames* FramesOn(Item* piece) {
  auto* f = piece->AddChild<ButterflyFrames>("SpriteAnimation");
  f->picture = piece->SpriteRender;
  return f;
}
// A soft sparkle on the piece for as long as it is shown.
eng::ParticleBundle* SparkleOn(Item* piece, const char* name, int burst, float rate, int most) {
  auto* fx = piece->AddChild<eng::ParticleBundle>(name);
  fx->settings.burst = burst;
  fx->settings.rate = rate;
  fx->settings.duration = 1e9f;
  fx->settings.atlas = "Common";
  fx->settings.sprite = Pic("Common", "spark");
  fx->settings.maxParticles = most;
  // Stays off until the owner switches it on.
  fx->SetActive(false);
  return fx;
}
}  // namespace

void Item_CandyMine::AfterTemplate() {
  const auto& sprites = Template().sprites;
  const std::string base = sprites.empty() ? std::string(PicPath("Board/candymine_idle")) : sprites[0];
  // The second template picture is the armed look; with only one picture the armed frames fall
  // back to the idle ones.
  const std::string armed = sprites.size() > 1 ? sprites[1] : base;
  IdleSprites = {base, base + "_1", base + "_2", base + "_1", base};
  PlaySprites = {armed, armed + "_1", armed + "_2", armed + "_1"};
  if (!spriteAnimation) spriteAnimation = FramesOn(this);
  if (!explosionEffect) explosionEffect = SparkleOn(this, "ExplosionEffect", 6, 10, 24);
}

void Item_CandyMine::Init(Board* cell, ItemType type, ColorType c, int val, bool copy) {
  Item::Init(cell, type, c, val, copy);
  InitSprite();
}

void Item_CandyMine::InitSprite() {
  if (spriteAnimation) spriteAnimation->Pause();
  // Set explicitly because Item::Init leaves the picture alone for a colourless piece, and a
  // reused mine may still show look 1. The clock is paused first so that it does not put its own
  // frame back.
  SetSprite(0);
  if (SpriteRender) eng::Tween::Kill(SpriteRender);
  // Starts a new idle loop without ending an old one, so the routines must already be stopped, as
  // Item::Init does.
  if (activeInHierarchy()) StartRoutine(PlayIdleAnimation());
  if (explosionEffect) explosionEffect->SetActive(false);
}

eng::Routine Item_CandyMine::PlayIdleAnimation() {
  if (!spriteAnimation) co_return;
  spriteAnimation->SetFrames(IdleSprites, kFramesPerSecond, false);
  for (;;) {
    spriteAnimation->Play();
    spriteAnimation->Sync();
    co_await eng::Seconds(kIdlePause);
  }
}

void Item_CandyMine::PlayAnimation() {
  // Ends the idle loop, which would otherwise restart the clock during the armed animation.
  StopAllRoutines();
  if (!spriteAnimation) return;
  spriteAnimation->Pause();
  spriteAnimation->SetFrames(PlaySprites, kFramesPerSecond, true);
  spriteAnimation->Play();
  spriteAnimation->Sync();
}

void Item_CandyMine::SetExplosionSprite() {
  StopAllRoutines();
  if (spriteAnimation) spriteAnimation->Pause();
  // Needs a second template picture; with one only, SetSprite logs an error and the current
  // picture stays.
  SetSprite(1);
  if (SpriteRender) eng::Tween::Kill(SpriteRender);
  if (explosionEffect) {
    explosionEffect->SetActive(true);
    if (auto* fx = dynamic_cast<eng::ParticleBundle*>(explosionEffect)) fx->Play();
  }
}

void Item_CandyMine::StopAnimation() {
  // Holds the current frame but leaves routines running, so an idle loop still under way will play
  // again at its next turn.
  if (spriteAnimation) spriteAnimation->Pause();
}

// ---- candy mon ----

CandyMonHint::CandyMonHint() {
  setLocalPosition({0, 0, -0.6f});  // over the pieces around it
  auto* ring = AddChild<eng::Sprite>("Ring", "Effects", Pic("Effects", "fx_ring"), eng::Vec2{0.9f, 0.9f});
  ring->setColor({1, 0.95f, 0.55f, 0.9f});
  ring_ = ring;
  finger_ = AddChild<eng::Sprite>("Finger", "InGame", Pic("InGame", "tutorial_finger"), eng::Vec2{0.42f, 0.51f});
}

void CandyMonHint::Update() {
  time_ += eng::Time::deltaTime();
  Pose();
}

void CandyMonHint::Pose() {
  // the finger presses in on the first half of a tap and lifts on the second
  const double t = std::fmod(time_, kTapSeconds) / kTapSeconds;
  // Rises and falls in a straight line: t of 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives 0.5. At 1
  // the finger is at (0.16, -0.22) and the ring is 1.15 times its size.
  const float press = float(t < 0.5 ? t * 2 : (1 - t) * 2);
  finger_->setLocalPosition({0.22f - 0.06f * press, -0.3f + 0.08f * press, -0.01f});
  const float grow = 1 + 0.15f * press;
  ring_->setLocalScale({grow, grow, 1});
}

void Item_CandyMon::AfterTemplate() {
  const auto& sprites = Template().sprites;
  allSpriteLists.clear();
  for (size_t i = 0; i < 6 && i < sprites.size(); ++i) {
    const std::string& b = sprites[i];
    allSpriteLists.push_back({b + "_eat1", b + "_eat2", b + "_eat3", b + "_eat2", b});
  }
  if (!spriteAnimation) spriteAnimation = FramesOn(this);
  if (!touchEffect) touchEffect = SparkleOn(this, "TouchEffect", 4, 8, 16);
  if (!TutorialEffect) TutorialEffect = AddChild<CandyMonHint>("TutorialEffect");
  touchEffect->SetActive(false);
  TutorialEffect->SetActive(false);
  // Lets the first Update run the end-of-eating check once, so a piece already full gets its full
  // look.
  isPlayingEatAnimation = true;
}

void Item_CandyMon::Init(Board* cell, ItemType type, ColorType c, int val, bool copy) {
  // Cleared before Item::Init, which calls this class's SetSprite; a full count left from the last
  // use would pick the full look for a new piece.
  AteCount = 0;
  Item::Init(cell, type, c, val, copy);
  // Clears the level's picked candy mon whichever piece it was, not just this one.
  if (MatchManagerBase* mm = Current<MatchManagerBase>()) mm->level().PickedCandyMon.reset();
  if (touchEffect) touchEffect->SetActive(false);
  if (TutorialEffect) TutorialEffect->SetActive(false);
}

void Item_CandyMon::SetSprite(int index) {
  // Callers pass the plain colour index and the shift happens here: index 2 becomes 8 once the
  // piece is full. The frame lists are still looked up by the plain index.
  Item::SetSprite(IsFullCount() ? index + 6 : index);
  if (spriteAnimation && index >= 0 && index < int(allSpriteLists.size())) {
    // the frame clock puts its frame on the picture: it rests on the look just set
    std::vector<std::string> frames = allSpriteLists[size_t(index)];
    // Done on a copy, so the stored list keeps its plain last frame.
    frames.back() = spriteName();
    spriteAnimation->SetFrames(std::move(frames), spriteAnimation->fps(), false);
    // Rests on the last of the five frames, index 4, which now holds the look just set.
    spriteAnimation->SetFrameIndex(int(allSpriteLists[size_t(index)].size()) - 1);
  }
}

void Item_CandyMon::PlayEatAnimation() {
  isPlayingEatAnimation = true;
  const int i = ToInt(color) - 1;
  if (spriteAnimation && i >= 0 && i < int(allSpriteLists.size())) {
    // The list ends on the plain picture even for a full piece; Update puts the full look back
    // once the clock stops.
    spriteAnimation->SetFrames(allSpriteLists[size_t(i)], 20, false);
    spriteAnimation->Play();
    spriteAnimation->Sync();
  }
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("jellymon_eat");
}

void Item_CandyMon::CopyJellyMon(int eatcnt) {
  AteCount = eatcnt;
  // Sets the look directly, with no eating animation or sound.
  if (IsFullCount()) SetFullSprite();
}

void Item_CandyMon::SetFullSprite() {
  // Goes through the SetSprite above, which adds the 6 for a full piece.
  if (color != ColorType::None) SetSprite(ToInt(color) - 1);
  if (touchEffect) touchEffect->SetActive(true);
  MatchManagerBase* mm = Current<MatchManagerBase>();
  // The tap hint shows on stage 96 only, and once for as long as the driver keeps its flag set.
  if (mm && !mm->candyMonHintShown && mm->PlayingStage() == 96) {
    mm->candyMonHintShown = true;
    if (TutorialEffect) TutorialEffect->SetActive(true);
  }
}

void Item_CandyMon::Update() {
  Item::Update();
  // Past this point only once for each meal: the flag is up and the clock has come to rest, or
  // there is no clock.
  if (!isPlayingEatAnimation || (spriteAnimation && spriteAnimation->isPlaying())) return;
  isPlayingEatAnimation = false;
  if (IsFullCount()) SetFullSprite();
}

void Item_CandyMon::OnDisable() {
  Item::OnDisable();
  MatchManagerBase* mm = Current<MatchManagerBase>();
  // Only the picked piece cleans up. If it goes away while picked, the pick, the jump flag and the
  // touch state must be released together, or the level would go on referring to a piece no longer
  // in play.
  if (!mm || mm->level().PickedCandyMon.get() != this) return;
  mm->level().PickedCandyMon.reset();
  mm->level().isJumpingCandyMon = false;
  mm->CurrentTouchState = TouchState::Switching;
}
