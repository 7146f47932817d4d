// The rainbow's colour burst, its conversions and the double rainbow.
#include <algorithm>
#include <cmath>
#include <memory>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/MatchManagerBase.h"
#include "core/SoundManager.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/MatchManager.h"
#include "match/MatchCalls.h"

namespace {

constexpr double kBeamTime = 0.2;
constexpr double kEffectTime = 0.75;
constexpr double kHopTime = 0.16;

// A piece remembered for one use: pooled pieces are never destroyed, so a
// piece that went back to the pool (or on to another cell) must not count.
struct Use {
  eng::Handle<Item> piece;
  uint64_t generation = 0;
  explicit Use(Item* p) : piece(p), generation(p ? p->lifeGeneration() : 0) {}
  Item* get() const {
    Item* p = piece.get();
    return p && p->lifeGeneration() == generation ? p : nullptr;
  }
};

// The colour burst's shakes, shared with the beams that start them.
struct BurstLooks {
  std::vector<eng::TweenRef> shakes;
  bool over = false;  // a beam landing after the burst starts no shake
};

// Back on its cell: the shake only moved, turned and grew the drawing.
void Settle(Item* p, float spriteRotation) {
  p->setLocalScale({1, 1, 1});
  if (BoardPicture* s = p->SpriteRender) {
    s->setLocalPosition({0, 0, 0});
    s->setLocalRotation(spriteRotation);
  }
}

// The target's shake. The swings and the turn go on the picture, never on the
// piece, which stays on its cell (a layer may keep it there after the burst).
eng::TweenRef ShakeTarget(Item* p) {
  BoardPicture* s = p->SpriteRender;
  eng::Tween::Kill(p);
  if (s) eng::Tween::Kill(s);
  const float rest = s ? s->localRotation() : 0.f;
  auto seq = eng::Tween::Sequence();
  seq.AppendInterval(0.1);
  seq.Append(eng::Tween::Scale(p, 1.25f, 0.2).SetEase(eng::Ease::OutBack));
  if (s) {
    seq.Append(eng::Tween::Rotate(s, 360.f, kEffectTime).SetRelative().SetEase(eng::Ease::OutQuart));
    seq.Append(eng::Tween::LocalMoveX(s, -0.02f, 0.03));
    seq.Append(eng::Tween::LocalMoveX(s, 0.04f, 0.03).SetLoops(20, eng::LoopType::Yoyo));
  }
  Use use(p);
  seq.SetTarget(p).OnComplete([use, rest] {
    if (Item* q = use.get()) Settle(q, rest);
  });
  return seq;
}

// The rainbow grows, spins five times and shrinks away; its glow lifts and grows with it.
void RainbowLooks(Item* r) {
  BoardPicture* s = r->SpriteRender;
  auto* kind = dynamic_cast<Item_Rainbow*>(r);
  RainbowAura* aura = kind ? kind->auraEffect : nullptr;
  eng::Tween::Kill(r);
  if (s) {
    eng::Tween::Kill(s);
    const eng::Vec3 at = s->localPosition();
    s->setLocalPosition({at.x, at.y, -2.5f});
    s->setLocalRotation(0);
  }
  eng::Handle<eng::Node> glow(aura);
  if (aura) {
    const eng::Vec3 at = aura->localPosition();
    aura->setLocalPosition({at.x, at.y, -2.4f});
    eng::Tween::Scale(aura, 1.5f, 1.0);
  }
  r->setLocalRotation(0);
  auto seq = eng::Tween::Sequence();
  seq.AppendInterval(0.1);
  seq.Append(eng::Tween::Scale(r, 2.f, 0.2).SetEase(eng::Ease::OutQuad));
  // the picture turns: a new use of the piece starts it upright again
  eng::Node* turner = s ? static_cast<eng::Node*>(s) : r;
  for (int i = 0; i < 5; ++i)
    seq.Append(eng::Tween::Rotate(turner, 360.f, 0.3).SetRelative().SetEase(eng::Ease::Linear));
  seq.Append(eng::Tween::Scale(r, 0.f, 0.2).SetEase(eng::Ease::OutQuad));
  seq.AppendCallback([glow] {
    if (eng::Node* g = glow.get()) eng::Tween::Kill(g);
  });
  seq.SetTarget(r);
}

// One chain of hops; each hop converts its cell when its beam lands.
eng::Routine Chain(std::vector<Board*> cells, Board* from, ItemType target, Board* jamCell,
                   std::shared_ptr<int> running) {
  Board* prev = from;
  for (Board* cell : cells) {
    const ColorType beam = cell->item ? cell->item->Color() : ColorType::None;
    auto landed = std::make_shared<bool>(false);
    EffectsPort::Get().RainbowConvertEffect(prev, cell, float(kHopTime), beam, [landed] { *landed = true; });
    // looked at after the frame's routines and tweens, so a beam landing in a
    // frame converts its cell in that frame
    while (!*landed) co_await eng::EndOfFrame();
    prev = cell;
    ItemType kind = target;
    if (target == ItemType::RowBreaker)
      kind = eng::Random::Rules().Chance(0.5f) ? ItemType::RowBreaker : ItemType::ColumnBreaker;
    // another effect may have cleared the cell meanwhile: then it stays empty
    if (!cell->item) continue;
    cell->GenItem(kind, cell->item->Color(), 0, false, false, false);
    PlayClip("tm");
    EffectsPort::Get().ItemChangeEffect(cell->GetPosition());
    if (jamCell && jamCell->IsJamBoard) CellExplosion::JamPanelCreate(cell, 0.f);
  }
  --*running;
}

}  // namespace

int AbilityRoutines::RainbowChainCount(int n) {
  const double v = std::nearbyint(n / 10.0);  // default rounding: half to even
  return std::clamp(int(v), 1, 5);
}

Board* AbilityRoutines::PartnerOf(Board* rainbow) {
  Board* a = CellA();
  Board* b = CellB(nullptr);
  if (a == rainbow) return b;
  return a;
}

bool AbilityRoutines::CheckSpreadJamCondition(Board* rainbow, Board* partner) {
  if (partner) {
    Board* b = CellB(partner);
    return b && b->IsJamBoard;
  }
  return rainbow && rainbow->IsJamBoard;
}

eng::Routine AbilityRoutines::Co_Ability_RainBowColorBrust(Board* rainbow, Board* partner, Done complete) {
  ColorType colour = ColorType::None;
  if (MatchManagerBase* mm = Current<MatchManagerBase>(); mm && !mm->AppearColors.empty())
    colour = eng::Random::Rules().Pick(mm->AppearColors);
  if (partner) colour = partner->item ? partner->item->Color() : ColorType::None;
  PlayClip("line_ready");
  eng::Handle<Item> self(rainbow ? rainbow->item.get() : nullptr);
  if (Item* r = self.get()) RainbowLooks(r);
  co_await eng::Seconds(0.5);
  auto looks = std::make_shared<BurstLooks>();
  std::vector<Use> targets;
  for (Board* b : Cells())
    if (b->item && b->item->Color() == colour && !b->IsItemExploding && b->item != self.get()) {
      Use target(b->item);
      targets.push_back(target);
      EffectsPort::Get().RainbowConvertEffect(self.get(), b->item, float(kBeamTime), colour, [looks, target] {
        if (Item* p = target.get(); p && !looks->over) looks->shakes.push_back(ShakeTarget(p));
      });
      PlayClip("swish");
    }
  co_await eng::Seconds(kEffectTime + 0.25);
  looks->over = true;
  for (eng::TweenRef& t : looks->shakes) {
    t.Complete();
    t.Kill();
  }
  const bool jam = CheckSpreadJamCondition(rainbow, partner);
  for (const Use& u : targets) {
    Item* p = u.get();
    if (!p || !p->board || p->itemType == ItemType::Rainbow) continue;
    Board* cell = p->board;
    if (auto* plain = dynamic_cast<IRainbowExplodable*>(p)) plain->SetRainbowExplode(true);
    Hit(cell, false, 0.f, true, false);
    if (jam) CellExplosion::JamPanelCreate(cell, 0.f);
  }
  PlayClip("bomb");
  Shake(0.05f);
  co_await eng::NextFrame();
  if (complete) complete();
}

eng::Routine AbilityRoutines::Co_Ability_RainBowChangeItem(Board* rainbow, ItemType target) {
  SetSpecialEffect(true);
  Board* partner = PartnerOf(rainbow);
  Board* b = CellB(partner);
  if (b) EffectsPort::Get().BonusItemChangeEffect(b->GetPosition());
  PlayClip("ch_2");
  co_await eng::Seconds(0.2);
  std::vector<eng::Handle<Item>> burst;
  std::vector<Board*> tracked;
  if (partner && partner->item) {
    const ColorType colour = partner->item->Color();
    burst.emplace_back(partner->item);
    for (Board* cell : Cells()) {
      if (cell == partner || !cell->item || cell->IsItemExploding || cell->item->Color() != colour) continue;
      const ItemType k = cell->item->itemType;
      const bool ofTarget =
          target == ItemType::RowBreaker ? (k == ItemType::RowBreaker || k == ItemType::ColumnBreaker) : k == target;
      if (k == ItemType::Normal || ofTarget) tracked.push_back(cell);
    }
    eng::Random::Rules().Shuffle(tracked);
  }
  const int n = int(tracked.size());
  const int count = RainbowChainCount(n);
  const int length = n / count;
  auto running = std::make_shared<int>(count);
  for (int c = 0; c < count; ++c) {
    const auto first = tracked.begin() + c * length;
    const auto last = c == count - 1 ? tracked.end() : first + length;
    Start(Chain(std::vector<Board*>(first, last), partner, target, b, running));
  }
  while (*running > 0) co_await eng::NextFrame();
  for (Board* cell : tracked)
    if (cell->item) burst.emplace_back(cell->item);
  co_await eng::Seconds(0.7);
  for (size_t k = 0; k < burst.size(); ++k)
    if (Item* p = burst[k].get(); p && p->board) Hit(p->board, false, float(k) * 0.05f, true, false);
  SetSpecialEffect(false);
  co_await eng::NextFrame();
}

eng::Routine AbilityRoutines::Co_Ability_RainbowRainbow(Board* rainbow, Done complete) {
  SetSpecialEffect(true);
  Board* r2 = PartnerOf(rainbow);
  Board* b = CellB(r2 ? r2 : rainbow);
  eng::Handle<Item> dragged(DraggedPiece());
  if (Item* a = dragged.get()) {
    const eng::Vec3 p = a->localPosition();
    a->setLocalPosition({p.x, p.y, p.z - 1.f});
    eng::Tween::Scale(a, 2.5f, 0.1);
  }
  co_await eng::Seconds(0.1);
  Shake2(0.03f);
  // the width and then the height wobble against each other
  if (Item* a = dragged.get()) eng::Tween::ScaleX(a, 1.2f, 0.2).SetLoops(5, eng::LoopType::Yoyo);
  co_await eng::Seconds(0.1);
  if (Item* a = dragged.get()) eng::Tween::ScaleY(a, 1.2f, 0.2).SetLoops(5, eng::LoopType::Yoyo);
  if (r2) {
    const eng::Vec3 at = r2->GetPosition();
    EffectsPort::Get().RainbowRainbowEffect({at.x, at.y, at.z + 2.f});
  }
  co_await eng::Seconds(0.8);
  if (Item* a = dragged.get(); a && a->SpriteRender) EffectsPort::Get().SignEffect(a->SpriteRender, 0.5f);
  co_await eng::Seconds(0.3);
  if (r2) EffectsPort::Get().RainbowBigBrustEffect(r2->GetPosition());
  if (complete) complete();
  if (rainbow) CellExplosion::CombineExplode(rainbow, ItemType::None);
  if (r2) CellExplosion::CombineExplode(r2, ItemType::None);
  if (b) {
    for (int r = 1; r <= 8; ++r) {
      if (r > 1) co_await eng::Seconds(0.1);
      for (Board* cell : b->GetBoardAround(r, true)) {
        Hit(cell, true, 0.f, true, false);
        if (b->IsJamBoard) CellExplosion::JamPanelCreate(cell, 0.f);
      }
    }
  }
  co_await eng::Seconds(0.1);
  SetSpecialEffect(false);
  co_await eng::NextFrame();
}
