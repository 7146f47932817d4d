#include "match/ItemActions.h"

#include <initializer_list>

#include "board/Board.h"
#include "board/EffectRequests.h"
#include "board/GameRequests.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/MatchManagerBase.h"
#include "core/SoundManager.h"
#include "engine/Routine.h"
#include "match/AbilityManager.h"

namespace {

using T = ItemType;

bool In(T t, std::initializer_list<T> set) {
  for (T s : set)
    if (s == t) return true;
  return false;
}

void PlayClip(const char* clip) {
  if (SoundManager* s = SoundManager::Instance()) s->PlayEffect(clip);
}

eng::Vec3 At(const Item* p) { return p->board ? p->board->GetPosition() : p->position(); }

bool IsLine(T t) { return t == T::RowBreaker || t == T::ColumnBreaker; }

// The pair goal a special piece counts when it went off with a partner.
MissionKind PairKind(T self, T partner) {
  switch (self) {
    case T::RowBreaker:
    case T::ColumnBreaker:
      return IsLine(partner) ? MissionKind::Line_Line : MissionKind::None;
    case T::Xbreaker:
      if (IsLine(partner)) return MissionKind::XBrearker_Line;
      return partner == T::Xbreaker ? MissionKind::XBreaker_XBreaker : MissionKind::None;
    case T::Bomb:
      if (IsLine(partner)) return MissionKind::Bomb_Line;
      if (partner == T::Xbreaker) return MissionKind::Bomb_XBreaker;
      return partner == T::Bomb ? MissionKind::Bomb_Bomb : MissionKind::None;
    case T::Rainbow:
      if (IsLine(partner)) return MissionKind::Rainbow_Line;
      if (partner == T::Xbreaker) return MissionKind::Rainbow_XBreaker;
      if (partner == T::Bomb) return MissionKind::Rainbow_Bomb;
      return partner == T::Rainbow ? MissionKind::Rainbow_Rainbow : MissionKind::None;
    default: return MissionKind::None;
  }
}

// Calls `onEnd` one frame later, on the cell (a new level stops it with the cell).
eng::Routine AfterAFrame(ItemActions::Done onEnd) {
  co_await eng::NextFrame();
  if (onEnd) onEnd();
}

eng::Routine BonusBombRoutine(Board* cell, ItemActions::Done onEnd) {
  AbilityManager::Ability_BonusBomb(cell, 1);
  co_await eng::Seconds(0.3);
  if (onEnd) onEnd();
}

void NextFrameEnd(Item* piece, ItemActions::Done onEnd) {
  if (Board* cell = piece->board; cell && cell->activeInHierarchy()) cell->StartRoutine(AfterAFrame(std::move(onEnd)));
  else if (onEnd) onEnd();
}

}  // namespace

void ItemActions::Explode(Item* piece, Done onEnd) {
  if (!piece) {
    if (onEnd) onEnd();
    return;
  }
  Board* cell = piece->board;
  EffectRequests& fx = EffectRequests::Get();
  const ColorType c = piece->color;
  switch (piece->itemType) {
    case T::Normal:
      // a piece marked by a rainbow's burst shows the same effect, and the mark goes
      if (auto* marked = dynamic_cast<IRainbowExplodable*>(piece); marked && marked->IsRainbowExplode())
        marked->SetRainbowExplode(false);
      if (piece->IsPlayExplosionEffect) fx.PieceEffect(At(piece), c);
      if (piece->IsPlayExplosionSound) PlayClip("combo1");
      break;
    case T::RowBreaker: AbilityManager::Ability_LineX(cell, c); break;
    case T::ColumnBreaker: AbilityManager::Ability_LineY(cell, c); break;
    case T::Xbreaker: AbilityManager::Ability_Cross(cell, c); break;
    case T::Bomb: AbilityManager::Ability_Bomb(cell, piece, 1, std::move(onEnd)); return;
    case T::Butterfly: AbilityManager::Ability_Butterfly(cell, c, T::None); break;
    case T::Rainbow: {
      if (cell) cell->IsPlayingDropAnim = true;
      eng::Handle<Board> busy(cell);
      AbilityManager::Ability_Rainbow(cell, [onEnd = std::move(onEnd), busy] {
        if (onEnd) onEnd();
        if (Board* b = busy.get()) b->IsPlayingDropAnim = false;
      });
      return;
    }
    case T::BonusBreaker: AbilityManager::Ability_BonusCross(cell); break;
    case T::BonusBomb:
      if (cell && cell->activeInHierarchy()) {
        cell->StartRoutine(BonusBombRoutine(cell, std::move(onEnd)));
        return;
      }
      break;
    case T::CandyBall: fx.DonutEffect(At(piece)); break;
    case T::Spiral: fx.SpiralEffect(At(piece)); break;
    case T::TimeBomb: fx.TimeBombEffect(At(piece), 0); break;
    case T::SurpriseBalloon:
    case T::SwirlyCandy:
    case T::JuiceBottle:
      if (piece->IsPlayExplosionEffect) fx.DefaultBrustEffect(At(piece), c);
      break;
    default: break;
  }
  if (onEnd) onEnd();
}

void ItemActions::CombineExplode(Item* piece, ItemType partner, Done onEnd) {
  if (!piece) {
    if (onEnd) onEnd();
    return;
  }
  piece->combineType = partner;
  Board* cell = piece->board;
  const ColorType c = piece->color;
  const T self = piece->itemType;
  if (IsLine(self)) {
    if (IsLine(partner)) {
      AbilityManager::Ability_LineLine(cell, c);
      NextFrameEnd(piece, std::move(onEnd));
      return;
    }
    if (partner == T::Butterfly) {
      if (self == T::RowBreaker) AbilityManager::Ability_LineXButterfly(cell, c);
      else AbilityManager::Ability_LineYButterfly(cell, c);
    }
  } else if (self == T::Xbreaker) {
    if (IsLine(partner) || partner == T::Xbreaker) {
      AbilityManager::Ability_CrossLine(cell, c);
      NextFrameEnd(piece, std::move(onEnd));
      return;
    }
    if (partner == T::Butterfly) AbilityManager::Ability_CrossButterfly(cell, c);
  } else if (self == T::Bomb) {
    if (IsLine(partner)) return AbilityManager::Ability_BombLine(cell, c, std::move(onEnd));
    if (partner == T::Xbreaker) return AbilityManager::Ability_BombCross(cell, c, std::move(onEnd));
    if (partner == T::Bomb) return AbilityManager::Ability_BombBomb(cell, 3, std::move(onEnd));
    if (partner == T::Butterfly) AbilityManager::Ability_BombButterfly(cell);
  } else if (self == T::Butterfly) {
    if (partner == T::Butterfly) AbilityManager::Ability_ButterflyButterfly(cell, c);
  } else if (self == T::Rainbow) {
    if (In(partner, {T::Normal, T::JellyBear, T::TimeBomb, T::SurpriseBalloon, T::SwirlyCandy, T::CandyMon,
                     T::JuiceBottle}))
      return AbilityManager::Ability_RainbowNormal(cell, std::move(onEnd));
    if (partner == T::Rainbow) return AbilityManager::Ability_RainbowRainbow(cell, std::move(onEnd));
    bool started = true;
    if (IsLine(partner)) AbilityManager::Ability_RainbowLine(cell);
    else if (partner == T::Butterfly) AbilityManager::Ability_RainbowButterfly(cell);
    else if (partner == T::Xbreaker) AbilityManager::Ability_RainbowCross(cell);
    else if (partner == T::Bomb) AbilityManager::Ability_RainbowBomb(cell);
    else started = false;
    if (started) {
      NextFrameEnd(piece, std::move(onEnd));
      return;
    }
  } else if (self == T::CandyMine && partner != T::None) {
    return AbilityManager::Ability_Ghost(cell, std::move(onEnd));
  }
  if (onEnd) onEnd();
}

void ItemActions::Take(Item* /*piece*/, Done onEnd) {
  if (onEnd) onEnd();
}

bool ItemActions::CheckCombine(const Item* piece, ItemType p) { return piece && CheckCombine(piece->itemType, p); }

bool ItemActions::CheckCombine(ItemType piece, ItemType p) {
  if (p == T::None) return false;
  switch (piece) {
    case T::RowBreaker:
    case T::ColumnBreaker: return In(p, {T::RowBreaker, T::ColumnBreaker, T::Butterfly});
    case T::Xbreaker: return In(p, {T::RowBreaker, T::ColumnBreaker, T::Butterfly, T::Xbreaker});
    case T::Bomb: return In(p, {T::RowBreaker, T::ColumnBreaker, T::Butterfly, T::Xbreaker, T::Bomb});
    case T::Butterfly: return p == T::Butterfly;
    case T::Rainbow:
      return In(p, {T::Normal, T::RowBreaker, T::ColumnBreaker, T::Xbreaker, T::Bomb, T::Butterfly, T::Rainbow,
                    T::JellyBear, T::TimeBomb, T::SurpriseBalloon, T::SwirlyCandy, T::CandyMon, T::JuiceBottle});
    case T::CandyMine: return true;
    default: return false;
  }
}

int ItemActions::GetDestoryedScore(Item* piece, bool combo) {
  if (!piece) return 0;
  if (piece->itemType != T::Normal) return piece->GetDestoryedScore(combo);
  if (!piece->IsPlayExplosionScore) return 0;
  MatchManagerBase* mm = piece->matchManager ? piece->matchManager : MatchManagerBase::Instance.get();
  return combo && mm ? piece->destoryedScore * mm->ComboCount : piece->destoryedScore;
}

void ItemActions::FulfillMission(Item* piece) {
  if (!piece || piece->IsFulfilledMission) return;
  piece->FulfillMission();  // marks it counted
  MissionRequests& goals = MissionRequests::Get();
  auto report = [&](MissionType t, MissionKind k) {
    if (k != MissionKind::None) goals.FulfillMission(piece, t, k);
  };
  const T self = piece->itemType;
  switch (self) {
    case T::Normal:
      if (piece->color != ColorType::None && piece->color != ColorType::Rnd)
        report(MissionType::Normal, MissionKind(ToInt(piece->color)));
      break;
    case T::CandyBall: report(MissionType::Normal, MissionKind::CandyBall); break;
    case T::Spiral: report(MissionType::Normal, MissionKind::Spiral); break;
    case T::RowBreaker:
    case T::ColumnBreaker: report(MissionType::Special, MissionKind::Line); break;
    case T::Xbreaker: report(MissionType::Special, MissionKind::XBreaker); break;
    case T::Bomb: report(MissionType::Special, MissionKind::Bomb); break;
    case T::Rainbow: report(MissionType::Special, MissionKind::Rainbow); break;
    case T::TimeBomb: report(MissionType::Special, MissionKind::TimeBomb); break;
    case T::JellyBear: report(MissionType::JellyBear, MissionKind::JellyBear); break;
    default:
      if (IsMissionCandyKind(self))
        report(MissionType::MissionCandy, MissionKind(int(MissionKind::MissionCandy1) + ToInt(self) - 100));
      break;
  }
  report(MissionType::Special, PairKind(self, piece->combineType));
}
