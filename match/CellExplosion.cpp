/*
 * Carries a hit on a cell through to its end, for the piece and for the layers around it. The
 * entry points mark the cell as exploding and hand the piece to ItemActions; the callback from
 * ItemEnd then books the score, hits the top layer and starts ItemEndRoutine, which removes or
 * replaces the piece and wakes the match step. Layers follow a similar path from ExplodePanel to
 * PanelEndRoutine. Both add to the cell's explosionScore, which one ScoreRoutine shows when
 * neither side is pending. Callbacks hold handles, because a piece or cell may be gone when they
 * run.
 */
#include "match/CellExplosion.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "board/Board.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/LevelData.h"
#include "board/OutcomeTables.h"
#include "board/Panel.h"
#include "board/PanelKinds.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "match/ItemActions.h"
#include "board/LevelState.h"
#include "match/MatchManager.h"

namespace {

// Layer kinds whose hit comes later: they never answer a hit yet, so a hit
// must not wait on them.
bool AnswersHits(const Panel* p) {
  // The typeid test matches only the base class itself, while the casts also match classes derived
  // from the syrup and jam layers.
  return !(typeid(*p) == typeid(Panel) || dynamic_cast<const Panel_Syrup*>(p) || dynamic_cast<const Panel_Jam*>(p));
}

// The end of a piece's part (after its explosion, combination or side hit).
eng::Routine ItemEndRoutine(Board* cell, eng::Handle<Item> piece) {
  Item* p = piece.get();
  // A piece that itself answers neighbours' hits does not spread one, which keeps side hits from
  // running on across the board.
  if (p && p->IsExplodeArround && !cell->IsItemCanActivatedByExplosion()) CellExplosion::ExplodeArounds(cell);
  p = piece.get();
  if (p && p->itemType == ItemType::SurpriseBalloon && cell->NextItemType == ItemType::None) {
    // Copied before the wait, after which the piece may no longer be there to ask.
    const ColorType c = p->color;
    co_await eng::Seconds(0.2);
    CellExplosion::CreateItemBySurpriseBalloon(cell, c);
    cell->CanMatch = true;
  } else {
    ColorType color = ColorType::None;
    if (p) {
      p->SetVisible(false);
      color = p->color;
      co_await eng::Seconds(p->destroyDelayTime);
    }
    // Credited before the piece is destroyed or replaced below.
    if (cell->item) ItemActions::FulfillMission(cell->item);
    const ItemType next = cell->NextItemType;
    // Cleared before use, so a pending replacement is made once and the next explosion here does
    // not repeat it.
    cell->NextItemType = ItemType::None;
    if (next == ItemType::None) {
      cell->DestroyItem();
    } else if (ToInt(next) >= ToInt(ItemType::Normal) && ToInt(next) <= ToInt(ItemType::Bomb)) {
      // Kinds from Normal to Bomb inherit the old piece's colour, while a rainbow is made with
      // None. A Normal replacement is not counted as a special.
      if (cell->GenItem(next, color, 0, false, true, false) && next != ItemType::Normal) ++cell->Level().specialsMade;
      cell->CanMatch = true;
    } else if (next == ItemType::Rainbow) {
      if (cell->GenItem(ItemType::Rainbow, ColorType::None, 0, false, true, false)) ++cell->Level().specialsMade;
    }
  }
  CellExplosion::BackToMatch();
  // The mark is dropped last, so CombineExplode, Take and side hits refuse the cell until its
  // content is final.
  cell->SetItemExploding(false);
}

// Builds the callback for the end of a piece's action. The score is read here, while the piece can
// still be asked, and lowering itemScoreDelay lets ScoreRoutine go on. The null cause makes the
// layer hit a direct one, not a side hit.
std::function<void()> ItemEnd(Board* cell, Item* piece, bool comboscore) {
  eng::Handle<Board> c(cell);
  eng::Handle<Item> p(piece);
  return [c, p, comboscore] {
    Board* b = c.get();
    if (!b) return;
    if (Item* it = p.get()) b->explosionScore += ItemActions::GetDestoryedScore(it, comboscore);
    b->itemScoreDelay = false;
    CellExplosion::ExplodePanel(b, nullptr);
    b->StartRoutine(ItemEndRoutine(b, p));
  };
}

eng::Routine ExplodeRoutine(Board* cell, float delay, bool sound, bool comboscore) {
  // Without an explodable piece the hit goes to the layers. The mark reserves the cell during the
  // delay and must be lifted just before ExplodePanel, which returns at once on a marked cell.
  if (!cell->IsNowItemExplodable()) {
    // a layer hit still under way keeps its mark: this hit then finds the cell busy
    if (cell->IsPanelExploding) co_return;
    cell->IsPanelExploding = true;
    if (delay > 0) co_await eng::Seconds(delay);
    cell->IsPanelExploding = false;
    CellExplosion::ExplodePanel(cell, nullptr);
    co_return;
  }
  // Marked before the delay, so the cell counts as busy from the moment it is hit.
  cell->SetItemExploding(true);
  cell->itemScoreDelay = true;
  CellExplosion::ShowScore(cell, cell, cell->item->color);
  if (delay > 0) co_await eng::Seconds(delay);
  // Read only after the delay, since the piece may have changed while waiting.
  Item* piece = cell->item;
  if (!piece) {
    // taken away while it waited (a new piece, a restart): nothing left to end
    cell->itemScoreDelay = false;
    cell->SetItemExploding(false);
    co_return;
  }
  piece->SetExplosionSound(sound);
  ItemActions::Explode(piece, ItemEnd(cell, piece, comboscore));
}

// Waits before looking at the cell, whereas ExplodeRoutine reserves it first. The hit therefore
// lands on whatever is there when the delay ends.
eng::Routine RangeExplodeRoutine(Board* cell, float delay, bool sound, bool comboscore) {
  co_await eng::Seconds(delay);
  cell->StartRoutine(ExplodeRoutine(cell, 0, sound, comboscore));
}

eng::Routine PanelEndRoutine(Board* cell, eng::Handle<Panel> layer, bool took, bool destroy) {
  if (!took) {
    cell->IsPanelExploding = false;
    // Balances the increment in ExplodePanel; the normal path does so at its end.
    cell->PanelExplodingCount -= 1;
    co_return;
  }
  Panel* p = layer.get();
  if (destroy && p) p->SetVisible(false);
  co_await eng::Seconds(0.15);
  cell->IsPanelExploding = false;
  if (p) {
    // The layer accepts a new hit after 0.15 but is removed only after its full time: a
    // DESTROY_TIME of 0.5 leaves 0.35 to wait, one of 0.1 leaves nothing.
    const double rest = double(p->Template().DESTROY_TIME) - 0.15;
    if (rest > 0) co_await eng::Seconds(rest);
  }
  if (Panel* l = layer.get()) {
    l->FulfillMission();
    if (destroy) cell->DestroyPanel(l);
  }
  // an artifact looks whether it has been uncovered
  // (a collected block leaves the stack while it is looked at)
  const std::vector<Panel*> stack(cell->Panels.rbegin(), cell->Panels.rend());
  // Walks a top-down copy, because an artifact's Explode may change Panels. These calls bypass
  // ExplodePanel, so they add no score and no count.
  for (Panel* a : stack)
    if (IsArtifactKind(a->panelType) && a->Template().CanPanelExplode && std::find(cell->Panels.begin(), cell->Panels.end(), a) != cell->Panels.end())
      a->Explode(nullptr, [](bool, Panel*) {});
  cell->PanelExplodingCount -= 1;
  cell->CanMatch = true;
  CellExplosion::BackToMatch();
}

// Gathers a cell's points into one text: a piece worth 60 and a layer worth 40 show as 100. A zero
// sum shows nothing.
eng::Routine ScoreRoutine(Board* cell, eng::Handle<Board> at, ColorType c) {
  cell->IsShowScore = true;
  while (cell->itemScoreDelay || cell->panelScoreDelay) co_await eng::NextFrame();
  if (cell->explosionScore > 0)
    if (MatchManager* mm = Current<MatchManager>()) {
      Board* where = at ? at.get() : cell;
      mm->ShowScoreTextAni(cell->explosionScore, where->GetPosition(), c);
    }
  cell->explosionScore = 0;
  cell->IsShowScore = false;
}

// The quieter end for a taken piece: its score is shown directly, and no layer, neighbour,
// replacement or match step is touched.
eng::Routine TakeEndRoutine(Board* cell, eng::Handle<Item> piece) {
  Item* p = piece.get();
  if (p) {
    p->SetVisible(false);
    ItemActions::FulfillMission(p);
    if (MatchManager* mm = Current<MatchManager>())
      mm->ShowScoreTextAni(ItemActions::GetDestoryedScore(p, false), cell->GetPosition(), p->color);
    co_await eng::Seconds(p->destroyDelayTime);
  }
  cell->DestroyItem();
  cell->SetItemExploding(false);
}

eng::Routine JamRoutine(Board* cell, float delay) {
  if (delay > 0) co_await eng::Seconds(delay);
  // Checked after the delay, as another call may have laid jam here meanwhile.
  if (!CellExplosion::CanMakeJamPanel(cell) || cell->GetPanel(PanelType::Jam)) co_return;
  if (Panel* jam = cell->GenPanel(PanelType::Jam, -1, 0, std::nullopt)) jam->Create();
}

bool Runnable(const Board* cell) { return cell && cell->activeInHierarchy(); }

}  // namespace

void CellExplosion::BackToMatch() {
  MatchManager* mm = Current<MatchManager>();
  // Does nothing when the step is already Match, so several endings close together do not restart
  // it.
  if (mm && mm->CurrentStep && mm->CurrentStepType != ProcessType::Match) mm->ChangeStep(ProcessType::Match);
}

void CellExplosion::Explode(Board* cell, bool rangebrust, float delay, bool sound, bool comboscore) {
  if (!Runnable(cell)) return;
  // With no delay, a range hit is handled like any other.
  if (rangebrust && delay > 0) cell->StartRoutine(RangeExplodeRoutine(cell, delay, sound, comboscore));
  else cell->StartRoutine(ExplodeRoutine(cell, delay, sound, comboscore));
}

void CellExplosion::CombineExplode(Board* cell, ItemType partner) {
  if (!Runnable(cell) || cell->IsItemExploding || !cell->item) return;
  cell->SetItemExploding(true);
  // Raised before ShowScore, or the score routine could find nothing pending and finish before any
  // points arrive.
  cell->itemScoreDelay = true;
  ShowScore(cell, cell, cell->item->color);
  Item* piece = cell->item;
  ItemActions::CombineExplode(piece, partner, ItemEnd(cell, piece, false));
}

void CellExplosion::Take(Board* cell) {
  if (!Runnable(cell) || cell->IsItemExploding || !cell->item) return;
  cell->SetItemExploding(true);
  eng::Handle<Board> c(cell);
  eng::Handle<Item> p(cell->item);
  ItemActions::Take(cell->item, [c, p] {
    if (Board* b = c.get()) b->StartRoutine(TakeEndRoutine(b, p));
  });
}

void CellExplosion::ExplodeArounds(Board* cell) {
  cell->aroundBoards.clear();
  // Sides without a cell are left out. On each neighbour a piece that answers explosions comes
  // first, and a layer is tried only otherwise.
  for (SQR_DIR d : {SQR_DIR::TOP, SQR_DIR::BOTTOM, SQR_DIR::LEFT, SQR_DIR::RIGHT})
    if (Board* n = (*cell)[d]) cell->aroundBoards.push_back(n);
  for (Board* n : cell->aroundBoards) {
    if (n->IsNowItemExplodable() && !n->IsItemExploding && n->IsItemCanActivatedByExplosion()) {
      n->SetItemExploding(true);
      n->itemScoreDelay = true;
      ShowScore(n, n, n->item->color);
      Item* piece = n->item;
      eng::Handle<Board> nc(n);
      eng::Handle<Item> np(piece);
      // Unlike ItemEnd, this callback leaves the neighbour's layers alone.
      ItemActions::Explode(piece, [nc, np] {
        Board* b = nc.get();
        if (!b) return;
        if (Item* it = np.get()) b->explosionScore += ItemActions::GetDestoryedScore(it, false);
        b->itemScoreDelay = false;
        b->StartRoutine(ItemEndRoutine(b, np));
      });
    } else if (n->IsPanelCanActivatedByExplosion()) {
      ExplodePanel(n, cell);
    }
  }
}

// Looks from the top of the stack for the one layer to hit. Jam is passed over, as are layers deaf
// to side hits when there is a cause. The first other layer decides: if it cannot be hit the call
// ends, and nothing beneath it is tried. With jam over a breakable layer, the breakable one takes
// the hit.
void CellExplosion::ExplodePanel(Board* cell, Board* cause) {
  if (!Runnable(cell) || cell->IsPanelExploding || cell->Panels.empty()) return;
  Panel* hit = nullptr;
  for (auto it = cell->Panels.rbegin(); it != cell->Panels.rend(); ++it) {
    Panel* p = *it;
    if (cause && !p->Template().CanActivatedByExplosion) continue;
    if (p->panelType == PanelType::Jam) continue;  // jam is never worn down
    if (!p->Template().CanPanelExplode || p->Grade <= 0 ||
        (ToInt(p->panelType) > 0 && cell->IsItemCanActivatedByExplosion()))
      return;
    hit = p;
    break;
  }
  if (!hit) return;
  cell->PanelExplodingCount += 1;
  cell->IsPanelExploding = true;
  cell->panelScoreDelay = true;
  ShowScore(cell, cell, ColorType::None);
  eng::Handle<Board> c(cell);
  auto answered = std::make_shared<bool>(false);
  auto onEnd = [c, answered](bool took, Panel* layer) {
    if (*answered) return;  // exactly once
    *answered = true;
    Board* b = c.get();
    if (!b) return;
    if (took && layer) b->explosionScore += layer->Template().destoryedScore;
    b->panelScoreDelay = false;
    // Judged when the layer answers, so its grade after the hit counts.
    const bool destroy = layer && layer->Grade <= 0;
    b->StartRoutine(PanelEndRoutine(b, eng::Handle<Panel>(layer), took, destroy));
  };
  if (AnswersHits(hit)) hit->Explode(cause, onEnd);
  else onEnd(false, hit);
}

void CellExplosion::ShowScore(Board* cell, Board* at, ColorType c) {
  // The first call wins: a layer hit during a piece's explosion adds points but keeps the piece's
  // colour and place.
  if (!Runnable(cell) || cell->IsShowScore) return;
  cell->StartRoutine(ScoreRoutine(cell, eng::Handle<Board>(at), c));
}

void CellExplosion::CreateItemBySurpriseBalloon(Board* cell, ColorType c) {
  ItemManager* im = cell->itemManager ? cell->itemManager : Current<ItemManager>();
  const LevelData* level = cell->levelData;
  // Without the outcome data or the level, the balloon becomes a plain piece of its own colour.
  if (!im || !level) {
    cell->GenItem(ItemType::Normal, c, 0, false, false, false);
    return;
  }
  auto& rnd = eng::Random::Rules();
  const int column = DrawSurpriseBalloon(im->surpriseBalloonData, level->surpriseBalloonType, cell->IsConveyerBeltBoard, rnd);
  MakeSurpriseBalloonOutcome(cell, column, c, rnd);
}

void CellExplosion::JamPanelCreate(Board* cell, float delay) {
  if (!Runnable(cell) || cell->GetPanel(PanelType::Jam)) return;
  cell->StartRoutine(JamRoutine(cell, delay));
}

bool CellExplosion::CanMakeJamPanel(const Board* cell) {
  return cell && !cell->IsPanelFixed() && !cell->IsPanelNeverMission() && cell->IsPanelCanHasItem() &&
         cell->IsPanelCanItemExplode();
}

// Tells whether a spreading jam may carry on past this cell. It lays jam where allowed and
// missing, and a cell already jammed also returns true. A cell that cannot take jam lets it pass
// only if IsPanelNeverMission holds.
bool CellExplosion::CanCreateJamPanelContinuously(Board* cell, bool spreading) {
  if (!spreading || !cell) return false;
  if (CanMakeJamPanel(cell)) {
    if (!cell->GetPanel(PanelType::Jam))
      if (Panel* jam = cell->GenPanel(PanelType::Jam, -1, 0, std::nullopt)) jam->Create();
    return true;
  }
  return cell->IsPanelNeverMission();
}
