/*
 * Turns requests such as "a bomb burst here" into pooled effect objects and starts them. Nearly
 * every request follows one path: Lend finds the template by name, the pool supplies an object
 * under Root, and the object's own play method does the rest. The templates are filled in Awake,
 * so a request made before that finds nothing. A failed lend gives null, which the play requests
 * tolerate, so a missing effect costs a picture and not the game's flow. The last helpers put work
 * off through Invoke, for callers that cannot act on the tree at once.
 */
#include "effects/EffectManager.h"

#include "board/MatchManagerBase.h"
#include "effects/EffectLooks.h"
#include "effects/ItemEffect.h"
#include "effects/LineEffect.h"
#include "effects/ParticleManager.h"
#include "effects/RainbowConvertEffect.h"
#include "effects/SignEffect.h"
#include "effects/TwinLineEffect.h"
#include "engine/Debug.h"
#include "engine/Sprite.h"

namespace {
// Passed to each ParticleManager played from here, so they all share one depth.
constexpr float kPlayDepth = -2;
// Logged when a colour outside the known range arrives; the text says that reaching this point is
// a problem.
constexpr const char* kBadColour = "여기를 타는건 문제 있음!!";
}  // namespace

void EffectManager::Awake() {
  SetCurrent<EffectManager>(this);
  Templates = MakeEffectTemplates();
}

void EffectManager::Start() {
  // Making objects ahead is only a saving. Without a pool this step is skipped and nothing is
  // logged until an effect is actually requested.
  if (ObjectPool* pool = Current<ObjectPool>()) {
    auto it = Templates.find("PF_DefaultEffect");
    // The pool gets the address of the entry inside the map. A std::map does not move its entries,
    // so the address holds as long as Templates is neither refilled nor loses that entry.
    if (it != Templates.end()) pool->CreatePool(&it->second, kPreparedDefaultEffects);
  }
}

void EffectManager::OnDestroy() {
  // nothing to clear: the current slot reads empty once its node is being destroyed
}

// Looked up anew on each call, because the board's field may appear or change after this manager
// does. Until there is one, effects go under a child node that is made on first need and then
// reused.
eng::Node* EffectManager::Root() {
  if (MatchManagerBase* mm = Current<MatchManagerBase>(); mm && mm->GameField) return mm->GameField;
  if (!ownRoot_) ownRoot_ = AddChild<eng::Node>("Effects");
  return ownRoot_;
}

eng::Node* EffectManager::Lend(const std::string& templateName, eng::Node* parent) {
  auto it = Templates.find(templateName);
  ObjectPool* pool = Current<ObjectPool>();
  if (it == Templates.end() || !pool) {
    // Each name is reported once, so an effect requested every frame does not flood the log. The
    // note is kept by name alone: a name first reported for want of a pool stays silent if its
    // template is missing later.
    if (!missingLogged_[templateName])
      eng::Debug::LogError("EffectManager: no template '" + templateName + "'" + (pool ? "" : " (no object pool)"), this);
    missingLogged_[templateName] = true;
    return nullptr;
  }
  return pool->GetObject(&it->second, parent ? parent : Root());
}

ItemEffect* EffectManager::GetDefaultEffect() { return Lend<ItemEffect>("PF_DefaultEffect"); }
LineEffect* EffectManager::GetLineEffect() { return Lend<LineEffect>("PF_LineEffect"); }
TwinLineEffect_test* EffectManager::GetTwinLineEffect() { return Lend<TwinLineEffect_test>("PF_TwinLineEffect"); }
::RainbowConvertEffect* EffectManager::GetRainbowConvertEffect() {
  // The leading colons are needed because inside this class the plain name means the method, not
  // the effect's type.
  return Lend<::RainbowConvertEffect>("PF_RainbowConvertEffect");
}
::GhostEffect* EffectManager::GetGhostEffect() { return Lend<::GhostEffect>("PF_GhostEffect"); }

// Shared by the bundles that need only a place and a sheet index. The object is returned for
// callers that want to hold on to it, and is null when nothing could be lent.
ParticleManager* EffectManager::PlayIndexed(const char* templateName, Vec3 pos, int index) {
  auto* pm = Lend<ParticleManager>(templateName);
  if (pm) pm->Play(pos, index, kPlayDepth);
  return pm;
}

// ---- play requests ----

void EffectManager::DefaultBrustEffect(Vec3 pos, ColorType c) {
  if (ItemEffect* e = GetDefaultEffect()) e->DefaultBrustEffect(pos, c);
}
void EffectManager::SwitchEffect(eng::Node* piece) {
  if (ItemEffect* e = GetDefaultEffect()) e->SwitchEffect(piece);
}
void EffectManager::PieceEffect(Vec3 pos, ColorType c) {
  // only the six colours have shards; anything else shows the first
  const int i = ToInt(c) - 1;
  // Colour code 1 gives index 0 and code 6 gives 5; code 0 gives -1 and code 7 gives 6, and both
  // fall back to 0. The index thus stays within the 12-frame sheet at two frames a colour.
  PlayIndexed("PF_DefaultPiece", pos, i >= 0 && i < 6 ? i : 0);
}
void EffectManager::DonutEffect(Vec3 pos) { PlayIndexed("PF_DonutEffect", pos, 0); }
void EffectManager::SpiralEffect(Vec3 pos) { PlayIndexed("PF_SpiralEffect", pos, 0); }
void EffectManager::TimeBombEffect(Vec3 pos, int index) { PlayIndexed("PF_TimeBombEffect", pos, index); }
void EffectManager::WaferEffect(Vec3 pos, int index) { PlayIndexed("PF_WaferEffect", pos, index); }
void EffectManager::BreadEffect(Vec3 pos, int index) { PlayIndexed("PF_BreadEffect", pos, index); }
void EffectManager::IceCageEffect(Vec3 pos, int index) { PlayIndexed("PF_IceCageEffect", pos, index); }
void EffectManager::IceCreamEffect(Vec3 pos, int index) { PlayIndexed("PF_IceCreamEffect", pos, index); }
void EffectManager::LollyCageEffect(Vec3 pos, int index) { PlayIndexed("PF_LollyCageEffect", pos, index); }
void EffectManager::CakeEffect(Vec3 pos, int index) { PlayIndexed("PF_CakeEffect", pos, index); }
void EffectManager::CrackerEffect(Vec3 pos, int index) { PlayIndexed("PF_CrackerEffect", pos, index); }
void EffectManager::BottleEffect(Vec3 pos, int index) {
  // Two objects are lent for one bottle, each with its own frame of the four-frame glass sheet:
  // index 0 shows frames 0 and 2, index 1 shows 1 and 3.
  PlayIndexed("PF_BottleEffect", pos, index);
  PlayIndexed("PF_BottleEffect", pos, index != 0 ? 3 : 2);
}
void EffectManager::JamEffect(Vec3 pos) { PlayIndexed("PF_JamEffect", pos, 0); }
// Hands the shine back so the caller can move it or end it early; the caller must expect null.
eng::Node* EffectManager::BottleShine(Vec3 pos) { return PlayIndexed("PF_BottleShine", pos, 0); }
void EffectManager::S_TreeEffect(Vec3 pos) { PlayIndexed("PF_S_TreeEffect", pos, 0); }
void EffectManager::JewelTreeEffect(Vec3 pos) { PlayIndexed("PF_JewelTreeEffect", pos, 0); }
void EffectManager::ItemChangeEffect(Vec3 pos) { PlayIndexed("PF_ItemChangeEffect", pos, 0); }
void EffectManager::BonusItemChangeEffect(Vec3 pos) { PlayIndexed("PF_BonusItemChangeEffect", pos, 0); }
void EffectManager::Combine_TileEffect(Vec3 pos) { PlayIndexed("PF_Combine_TileEffect", pos, 0); }
void EffectManager::Brust_TileEffect(Vec3 pos) { PlayIndexed("PF_Brust_TileEffect", pos, 0); }
void EffectManager::BombEffect(Vec3 pos, ColorType c) {
  // The colour is only checked and does not alter the burst, which plays even after the error is
  // logged.
  if (ToInt(c) < ToInt(ColorType::None) || ToInt(c) > ToInt(ColorType::ORANGE)) eng::Debug::LogError(kBadColour, this);
  PlayIndexed("PF_BombEffect", pos, 0);
}
void EffectManager::BombBombEffect(Vec3 pos) { PlayIndexed("PF_BombBombEffect", pos, 0); }
void EffectManager::BombBigEffect(Vec3 pos) { PlayIndexed("PF_BombBigEffect", pos, 0); }
void EffectManager::BigBrustEffect(Vec3 pos) { PlayIndexed("PF_BigBrustEffect", pos, 0); }
void EffectManager::RainbowRainbowEffect(Vec3 pos) { PlayIndexed("PF_RainbowRainbowEffect", pos, 0); }
void EffectManager::RainbowBigBrustEffect(Vec3 pos) { PlayIndexed("PF_RainbowBigBrustEffect", pos, 0); }
void EffectManager::SmokeEffect(Vec3 pos) { PlayIndexed("PF_SmokeEffect", pos, 0); }
void EffectManager::CashItemEffect(Vec3 pos) { PlayIndexed("PF_CashItemEffect", pos, 0); }
void EffectManager::MagicColorEffect(Vec3 pos) { PlayIndexed("PF_MagicColorEffect", pos, 0); }

void EffectManager::SignEffect(eng::Node* sprite, float seconds) {
  // The cast also yields null for a null node, so one test covers both cases. It comes before the
  // lend, so no object is taken from the pool for nothing.
  auto* s = dynamic_cast<eng::Sprite*>(sprite);
  if (!s) return;
  if (auto* e = Lend<::SignEffect>("PF_SignEffect")) e->Play(s, seconds);
}

void EffectManager::ButterflyEffect(eng::Node* parent, ColorType c) {
  auto* pm = Lend<ParticleManager>("PF_ButterflyEffect");
  if (!pm) return;
  // Played at the origin first and moved under the piece afterwards. The order matters: the
  // position is reset last, so the effect sits exactly on its parent whatever place it had before.
  // Without a parent it stays at the origin.
  pm->Play(Vec3{}, DisplayColor(c), kPlayDepth);
  // under the flying piece; should the piece go back to the pool first, the
  // effect is given back with it (see PooledEffect)
  if (parent) {
    pm->SetParent(parent, false);
    pm->setLocalPosition({0, 0, 0});
  }
}

void EffectManager::LineParticle(Vec3 pos, float directionDegrees) {
  auto* pm = Lend<ParticleManager>("PF_LineParticle");
  if (!pm) return;
  // Turned before playing, so that the first sparks already leave in the right direction. At 0
  // degrees they fly along x, at 90 along y.
  pm->setLocalRotation(directionDegrees);
  pm->Play({pos.x, pos.y, pos.z + 1}, 0, kPlayDepth);
}

void EffectManager::LineParticleCenter(Vec3 pos) {
  if (auto* pm = Lend<ParticleManager>("PF_LineParticleCenter")) pm->Play({pos.x, pos.y, pos.z + 1}, 0, kPlayDepth);
}

// ---- beams ----

void EffectManager::LineXEffect(Vec3 pos, ColorType c) {
  if (auto* t = GetTwinLineEffect()) t->LineXEffect(pos, c);
}
void EffectManager::LineYEffect(Vec3 pos, ColorType c) {
  if (auto* t = GetTwinLineEffect()) t->LineYEffect(pos, c);
}
void EffectManager::LineCEffect(Vec3 pos, ColorType c, bool bonus) {
  if (auto* t = GetTwinLineEffect()) t->LineCEffect(pos, c, bonus);
}

// The burst and the 3 s hold of a bomb combination share one object: the
// burst lends it, the holds that follow in the same frame find it again.
void EffectManager::CombineBrust_Sprite(Vec3 pos, ColorType c, bool cross) {
  if (LineEffect* l = GetLineEffect()) {
    l->CombineBrust_Sprite(pos, c, cross);
    // Remembered through a handle, not a bare pointer, since the object may be gone by the time a
    // hold asks for it.
    lastLineEffect_ = eng::Handle<LineEffect>(l);
  }
}
void EffectManager::LineShotBigEffect(Vec3 pos, ColorType c, LineType line) {
  LineEffect* l = lastLineEffect_.get();
  // An inactive object has already finished, so a new one is lent. That new one is not remembered,
  // so several holds without a burst before them each take their own.
  if (!l || !l->activeSelf()) l = GetLineEffect();
  if (l) l->LineShotBigEffect(pos, c, line);
}

// ---- links and flights ----

void EffectManager::RainbowConvertEffect(eng::Node* from, eng::Node* to, float seconds, ColorType c,
                                         std::function<void()> onEnd) {
  ::RainbowConvertEffect* link = to && seconds > 0 ? GetRainbowConvertEffect() : nullptr;
  // With no target, no duration or nothing to lend, the end callback still runs, and at once. Game
  // steps that wait for the link would otherwise never go on.
  if (!link) {
    if (onEnd) onEnd();
    return;
  }
  // A missing start falls back to the target, so the link begins and ends on the same node.
  link->SetInfo(from ? from : to, to, seconds, c, nullptr, std::move(onEnd));
}

void EffectManager::GhostEffect(eng::Node* from, eng::Node* to) {
  if (!from || !to) return;
  if (::GhostEffect* g = GetGhostEffect()) g->SetInfo(from, to);
}

// ---- helpers ----

eng::Color EffectManager::DisplayColor(ColorType c) {
  // The values are read as red, green, blue, alpha from the highest byte down; each ends in FF and
  // so is fully opaque. None gives white without complaint, while an unknown value gives white and
  // an error.
  switch (c) {
    case ColorType::None: return eng::Color::white();
    case ColorType::RED: return eng::Color::FromRGBA(0xFF3737FF);
    case ColorType::YELLOW: return eng::Color::FromRGBA(0xFFD939FF);
    case ColorType::GREEN: return eng::Color::FromRGBA(0x6DFF37FF);
    case ColorType::BLUE: return eng::Color::FromRGBA(0x1EBEFFFF);
    case ColorType::PURPLE: return eng::Color::FromRGBA(0xBD37FFFF);
    case ColorType::ORANGE: return eng::Color::FromRGBA(0xFF9F26FF);
    default: eng::Debug::LogError(kBadColour); return eng::Color::white();
  }
}

void EffectManager::ReturnOrphan(eng::Node* effect) {
  EffectManager* m = Current<EffectManager>();
  if (!m || !effect) return;
  // The return is put off instead of done on the spot, and the effect is held by a handle because
  // it may be destroyed in between.
  m->Invoke("ReturnOrphan", 0, [h = eng::Handle<eng::Node>(effect)] {
    eng::Node* n = h.get();
    // Checked again when the call runs: only an effect that is itself active but hidden by a
    // parent counts as an orphan. One that was given back or became visible meanwhile is left
    // alone.
    if (!n || !n->activeSelf() || n->activeInHierarchy()) return;
    if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(n);
    else n->SetActive(false);
  });
}

void EffectManager::RunSoon(std::function<void()> fn) {
  if (!fn) return;
  // With a manager the function runs later, and without one it runs before this returns, so
  // callers must not rely on either.
  if (EffectManager* m = Current<EffectManager>()) m->Invoke("RunSoon", 0, std::move(fn));
  else fn();
}
