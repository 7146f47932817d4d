// The rainbow's colour burst, its conversions and the double rainbow.
#include <algorithm>
#include <cmath>
#include <memory>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/EffectRequests.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/MatchManagerBase.h"
#include "core/SoundManager.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/MatchManager.h"

namespace {

constexpr double kBeamTime = 0.2;
constexpr double kEffectTime = 0.75;
constexpr double kHopTime = 0.16;

void PlayClip(const char* clip) {
  if (SoundManager* s = SoundManager::Instance()) s->PlayEffect(clip);
}

void SetSpecialEffect(bool on) {
  if (MatchManager* mm = MatchManager::Get()) mm->IsPlayingSpecialEffect = on;
}

const std::vector<Board*>& Cells() {
  static const std::vector<Board*> none;
  MatchManagerBase* mm = MatchManagerBase::Instance.get();
  return mm ? mm->Boards : none;
}

// One chain of hops; each hop converts its cell when its beam arrives.
eng::Routine Chain(std::vector<Board*> cells, ItemType target, Board* jamCell, std::shared_ptr<int> running) {
  for (Board* cell : cells) {
    co_await eng::Seconds(kHopTime);
    ItemType kind = target;
    if (target == ItemType::RowBreaker)
      kind = eng::Random::Rules().Chance(0.5f) ? ItemType::RowBreaker : ItemType::ColumnBreaker;
    // another effect may have cleared the cell meanwhile: then it stays empty
    if (!cell->item) continue;
    cell->GenItem(kind, cell->item->Color(), 0, false, false, false);
    PlayClip("tm");
    EffectRequests::Get().ItemChangeEffect(cell->GetPosition());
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
  if (MatchManagerBase* mm = MatchManagerBase::Instance.get(); mm && !mm->AppearColors.empty())
    colour = eng::Random::Rules().Pick(mm->AppearColors);
  if (partner) colour = partner->item ? partner->item->Color() : ColorType::None;
  PlayClip("line_ready");
  eng::Handle<Item> self(rainbow ? rainbow->item : nullptr);
  if (Item* r = self.get()) {
    eng::Tween::Kill(r);
    r->setLocalRotation(0);
    eng::Tween::Scale(r, 2.f, kBeamTime);
  }
  co_await eng::Seconds(0.5);
  std::vector<eng::Handle<Item>> targets;
  for (Board* b : Cells())
    if (b->item && b->item->Color() == colour && !b->IsItemExploding && b->item != self.get()) {
      targets.emplace_back(b->item);
      PlayClip("swish");
    }
  co_await eng::Seconds(kEffectTime + 0.25);
  const bool jam = CheckSpreadJamCondition(rainbow, partner);
  for (const auto& h : targets) {
    Item* p = h.get();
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
  if (b) EffectRequests::Get().BonusItemChangeEffect(b->GetPosition());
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
    Start(Chain(std::vector<Board*>(first, last), target, b, running));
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
  eng::Handle<Item> dragged = Item::swapA;
  if (Item* a = dragged.get()) {
    const eng::Vec3 p = a->localPosition();
    a->setLocalPosition({p.x, p.y, p.z - 1.f});
    eng::Tween::Scale(a, 2.5f, 0.1);
  }
  co_await eng::Seconds(0.1);
  Shake2(0.03f);
  co_await eng::Seconds(0.1);
  if (r2) {
    const eng::Vec3 at = r2->GetPosition();
    EffectRequests::Get().RainbowRainbowEffect({at.x, at.y, at.z + 2.f});
  }
  co_await eng::Seconds(0.8);
  if (Item* a = dragged.get(); a && a->SpriteRender) EffectRequests::Get().SignEffect(a->SpriteRender, 0.5f);
  co_await eng::Seconds(0.3);
  if (r2) EffectRequests::Get().RainbowBigBrustEffect(r2->GetPosition());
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
