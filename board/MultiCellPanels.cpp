// The layers that cover a block of cells: candy trees, giant pastries and artifacts.
#include <memory>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/EffectsPort.h"
#include "board/GoalsPort.h"
#include "board/Item.h"
#include "board/LevelState.h"
#include "board/MatchManagerBase.h"
#include "board/PanelKinds.h"
#include "core/ObjectPool.h"
#include "core/Pictures.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Tween.h"

namespace {
void PlayPartSound(const char* clip) {
  // Without a sound manager, as in a headless run, the part is silent.
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect(clip, false, 1.f);
}
eng::Vec3 PartPosition(const Panel* p) { return p->board ? p->board->GetPosition() : p->position(); }
// Prefers the driver of the part's own cell and falls back to the current one. The result can be
// null, so callers check it.
MatchManagerBase* Driver(const Panel* p) {
  return p->board && p->board->matchManager ? p->board->matchManager : Current<MatchManagerBase>();
}
void LogLonePart(const Panel* p) {
  // Coordinates of -1 mean that the part has no cell.
  eng::Debug::LogError(eng::Debug::Str("Board (", p->board ? p->board->X : -1, ", ", p->board ? p->board->Y : -1, "): ",
                                       ToName(p->panelType), " finds no root part; it stands alone"));
}
}  // namespace

// ---- candy tree ----

namespace {
// Where the candies hang on the 2 by 2 tree (from the top-left cell) and their sizes.
constexpr float kCandyX[Panel_CandyTree::kCandies] = {0.16f, 0.56f, 0.2f, 0.52f};
constexpr float kCandyY[Panel_CandyTree::kCandies] = {-0.12f, -0.2f, -0.52f, -0.6f};
// The three tables share one index, the order in which the candies appear; the thrown pieces take
// their place and size from the same entries.
constexpr float kCandyScale[Panel_CandyTree::kCandies] = {0.6f, 0.7f, 0.55f, 0.65f};
}  // namespace

void Panel_CandyTree::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) {
  Panel::Init(cell, kind, grade, value, text);
  // The candy pictures are made on the first Init only; a layer used again keeps them and just has
  // them hidden.
  if (jewelRenderers.empty())
    for (int i = 0; i < kCandies; ++i) {
      BoardPicture* c = AddChild<BoardPicture>("Candy");
      c->ShowPicture(PicPath("Board/candytree_candy"));
      c->fallbackShape = BoardPicture::Shape::Circle;
      c->fallbackColor = eng::Color::FromRGBA(0xff5c8aff);
      c->setLocalPosition({kCandyX[i], kCandyY[i], -0.01f});
      jewelRenderers.push_back(c);
    }
  InitCandy();
  isCreatingCandy = false;
}

void Panel_CandyTree::InitCandy() {
  candyCount = 0;
  for (BoardPicture* c : jewelRenderers) c->SetActive(false);
}

// The thrown pieces are the tree's to destroy, so one switched off in the middle of a throw takes
// them along. Clearing the flag lets the tree accept hits when it is used again.
void Panel_CandyTree::OnDisable() {
  for (auto& h : thrown_)
    if (Item* it = h.get()) it->Destroy();
  thrown_.clear();
  isCreatingCandy = false;
}

void Panel_CandyTree::Explode(Board* /*source*/, ExplodeEnd onEnd) {
  // A hit during a growing candy or a throw adds nothing, but onEnd is still called so that its
  // caller is not left waiting.
  if (isCreatingCandy || !activeInHierarchy()) {
    if (onEnd) onEnd(false, this);
    return;
  }
  StartRoutine(CandyRoutine(std::move(onEnd)));
}

eng::Routine Panel_CandyTree::CandyRoutine(ExplodeEnd onEnd) {
  isCreatingCandy = true;
  // The count before this hit is the index of the candy to show: the first hit shows candy 0 and
  // raises the count to 1.
  if (candyCount < int(jewelRenderers.size())) {
    BoardPicture* c = jewelRenderers[size_t(candyCount)];
    c->SetActive(true);
    c->setLocalScale({0, 0, 0});
    eng::Tween::Scale(c, kCandyScale[candyCount], 0.3).SetEase(eng::Ease::Linear);
    EffectsPort::Get().JewelTreeEffect(c->position());
  }
  ++candyCount;
  co_await eng::Seconds(0.2);
  PlayPartSound("cre_candy2");
  co_await eng::Seconds(0.3);
  // The first three hits end here, half a second after they began. The flag is lowered before
  // onEnd, so a new hit made from inside it is accepted.
  if (candyCount < kCandies) {
    isCreatingCandy = false;
    if (onEnd) onEnd(false, this);
    co_return;
  }

  // the fourth: the candies become the level's tree pieces and fly onto plain pieces
  std::vector<eng::Vec3> from;
  for (int i = 0; i < kCandies; ++i)
    from.push_back(position() + eng::Vec3{kCandyX[i], kCandyY[i] - 0.36f, -1.f});
  // Hides the candies and sets the count to 0, so the tree can be filled again after this throw.
  InitCandy();
  const LevelData* level = board ? board->levelData : nullptr;
  thrown_.clear();
  for (int i = 0; i < kCandies && board; ++i) {
    // Used when the level's lists are missing or shorter than the number of candies: an Xbreaker
    // of random colour.
    ItemType kind = ItemType::Xbreaker;
    ColorType colour = ColorType::Rnd;
    if (level && size_t(i) < level->candyTreeItem.size()) kind = level->candyTreeItem[size_t(i)];
    if (level && size_t(i) < level->candyTreeItemColor.size()) colour = level->candyTreeItemColor[size_t(i)];
    Item* free = board->CreateItem(kind, colour);
    // A piece that could not be made is left out, so thrown_ can be shorter than the number of
    // candies.
    if (!free) continue;
    free->setPosition(from[size_t(i)]);
    free->setLocalScale({kCandyScale[i], kCandyScale[i], kCandyScale[i]});
    EffectsPort::Get().ItemChangeEffect(from[size_t(i)]);
    thrown_.emplace_back(free);
  }
  PlayPartSound("tm");
  co_await eng::Seconds(0.5);

  MatchManagerBase* mm = Driver(this);
  // Asks for one target per piece. The hook may return fewer, and returns none without the turn
  // engine; then nothing flies and the pieces are destroyed below.
  std::vector<Board*> targets = mm ? mm->GetNormalItemBoards(int(thrown_.size())) : std::vector<Board*>{};
  PlayPartSound("blockchange");
  // only the targets found are waited for; the rest of the pieces go back unused
  auto flying = std::make_shared<int>(0);
  std::vector<eng::Handle<Board>> aimed;
  for (size_t i = 0; i < targets.size() && i < thrown_.size(); ++i) {
    Item* free = thrown_[i].get();
    if (!free) continue;
    Board* t = targets[i];
    // Both flags keep the target cell marked as busy for the length of the flight; they are
    // lowered together once the new piece is in.
    t->SetItemExploding(true);
    t->SetPlayingDropAnim(true);
    aimed.emplace_back(t);
    // Counted up here and down in OnKill. The wait below ends when the count is back at 0 or after
    // 600 frames, so a flight that never reports cannot hold the turn for good. The counter is
    // shared because a callback may outlive this routine.
    ++*flying;
    auto seq = eng::Tween::Sequence();
    // The piece swells to double size in the first 0.4 s and shrinks to normal in the next 0.4 s,
    // while the move runs evenly over the whole 0.8 s.
    seq.Insert(0, eng::Tween::Scale(free, 2.f, 0.4).SetEase(eng::Ease::OutCubic));
    seq.Insert(0.4, eng::Tween::Scale(free, 1.f, 0.4).SetEase(eng::Ease::InCubic));
    seq.Insert(0, eng::Tween::Move(free, t->GetPosition() + eng::Vec3{0, 0, -1}, 0.8).SetEase(eng::Ease::Linear));
    seq.OnKill([flying] { --*flying; });
  }
  // a flight ends in 0.8 s; a killed one reports through OnKill as well
  for (int frames = 0; *flying > 0 && frames < 600; ++frames) co_await eng::NextFrame();
  for (size_t i = 0; i < aimed.size(); ++i) {
    Board* t = aimed[i].get();
    Item* free = i < thrown_.size() ? thrown_[i].get() : nullptr;
    if (!t) continue;
    // The flying piece never enters the cell: the cell generates its own piece of the same kind
    // and colour, and the flying one is destroyed afterwards.
    if (free) t->GenItem(free->itemType, free->color, 0, false, false, false);
    EffectsPort::Get().ItemChangeEffect(t->GetPosition());
    t->SetItemExploding(false);
    t->SetPlayingDropAnim(false);
    t->CanMatch = true;
  }
  PlayPartSound("tm");
  // Takes away the pieces that flew as well as those that found no target.
  for (auto& h : thrown_)
    if (Item* it = h.get()) it->Destroy();
  thrown_.clear();
  isCreatingCandy = false;
  if (onEnd) onEnd(false, this);
}

// ---- giant pastry ----

void Panel_GiantPastry::Init(Board* cell, PanelType kind, int grade, int value,
                             const std::optional<std::string>& text) {
  Panel::Init(cell, kind, grade, value, text);
  explodedCount = 0;
  // A new pastry starts with side hits counting, whatever the flag was before.
  if (MatchManagerBase* mm = Driver(this)) mm->level().giantPastryExploding = false;
  Board* rootCell = nullptr;
  // The four parts form a square with A at the top left, B to its right, C below it and D
  // diagonally below. Each part steps back to A's cell, so A has to be laid first.
  switch (kind) {
    case PanelType::GiantPastry_A: rootCell = cell; break;
    case PanelType::GiantPastry_B: rootCell = cell ? cell->Left() : nullptr; break;
    case PanelType::GiantPastry_C: rootCell = cell ? cell->Top() : nullptr; break;
    case PanelType::GiantPastry_D: rootCell = cell ? cell->TopLeft() : nullptr; break;
    default: break;
  }
  RootPanel = kind == PanelType::GiantPastry_A
                  ? this
                  : dynamic_cast<Panel_GiantPastry*>(rootCell ? rootCell->GetPanel(PanelType::GiantPastry_A) : nullptr);
  // A part without A becomes its own root and counts its own hits, so RootPanel is set either way.
  if (!RootPanel) {
    LogLonePart(this);
    RootPanel = this;
  }
}

void Panel_GiantPastry::Explode(Board* source, ExplodeEnd onEnd) {
  MatchManagerBase* mm = Driver(this);
  // Only a hit with a source cell is turned away during a blast; one with a null source still
  // counts. A refused hit reports false, a counted one true.
  if (source && mm && mm->level().giantPastryExploding) {
    if (onEnd) onEnd(false, this);
    return;
  }
  // A part of grade 3 goes to 2 on the first hit. The second brings it to 1, whose picture is set
  // here before the grade is stored as -1 below.
  Grade -= 1;
  SetSprite(Grade);
  EffectsPort::Get().CakeEffect(PartPosition(this), 0);
  PlayPartSound("defense_destroy");
  if (onEnd) onEnd(true, this);
  // the last grade is never taken: the part stays until the blast
  if (Grade == 1) Grade = -1;
  Panel_GiantPastry* root = RootPanel ? RootPanel : this;
  // Hits on all four parts add up in the root. Testing for exactly kBurstHits starts the blast
  // once, as further hits push the count past it.
  if (++root->explodedCount != kBurstHits || !mm || !root->board) return;
  Board* topLeft = root->board;
  // The blast may finish much later, so the callback holds a handle and does nothing if the cell
  // has gone by then.
  eng::Handle<Board> h(topLeft);
  mm->Ability_CakePanel(topLeft, [h] {
    Board* r = h.get();
    if (!r) return;
    for (Board* b : {r->Right(), r->Bottom(), r->BottomRight(), r})
      if (b) {
        // Each of the four cells is asked for every part kind, so the loop need not know which
        // part stands where.
        for (PanelType k : {PanelType::GiantPastry_B, PanelType::GiantPastry_C, PanelType::GiantPastry_D,
                            PanelType::GiantPastry_A})
          b->DestroyPanel(k);
        b->IsGiantPastryBoard = false;
        b->CanMatch = true;
      }
  });
}

// ---- artifact ----

std::pair<int, int> Panel_Artifact::OffsetFromRoot(PanelType kind) {
  using P = PanelType;
  // Offsets are columns to the right, then rows down, from the A part. The names give rows first:
  // 2X3 is two rows of three, so its F part lies at {2, 1}. The A kinds fall to the default, and
  // Init takes {0, 0} as the mark of a root.
  switch (kind) {
    case P::Artifact1X2_B: return {1, 0};
    case P::Artifact2X1_B: return {0, 1};
    case P::Artifact2X2_B: return {1, 0};
    case P::Artifact2X2_C: return {0, 1};
    case P::Artifact2X2_D: return {1, 1};
    case P::Artifact2X3_B: return {1, 0};
    case P::Artifact2X3_C: return {2, 0};
    case P::Artifact2X3_D: return {0, 1};
    case P::Artifact2X3_E: return {1, 1};
    case P::Artifact2X3_F: return {2, 1};
    case P::Artifact3X2_B: return {1, 0};
    case P::Artifact3X2_C: return {0, 1};
    case P::Artifact3X2_D: return {1, 1};
    case P::Artifact3X2_E: return {0, 2};
    case P::Artifact3X2_F: return {1, 2};
    default: return {0, 0};
  }
}

std::vector<std::pair<int, int>> Panel_Artifact::PartOffsets(PanelType root) {
  using P = PanelType;
  // Must agree with OffsetFromRoot. The root comes first in every list, which Explode relies on,
  // and a kind that is no root gives just its own cell.
  switch (root) {
    case P::Artifact1X2_A: return {{0, 0}, {1, 0}};
    case P::Artifact2X1_A: return {{0, 0}, {0, 1}};
    case P::Artifact2X2_A: return {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    case P::Artifact2X3_A: return {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    case P::Artifact3X2_A: return {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
    default: return {{0, 0}};
  }
}

void Panel_Artifact::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) {
  Panel::Init(cell, kind, grade, value, text);
  type = kind;
  rootPanel = nullptr;
  auto [dx, dy] = OffsetFromRoot(kind);
  if (dx == 0 && dy == 0) {
    rootPanel = this;
    return;
  }
  MatchManagerBase* mm = cell ? cell->matchManager : nullptr;
  // Goes back by the part's offset: a 2X2 D part at (4, 5) looks for its root at (3, 4). The
  // root's layer must already be there, and GetBoard gives null off the board.
  Board* rootCell = mm ? mm->GetBoard(cell->X - dx, cell->Y - dy) : nullptr;
  // Accepts an artifact that is its own root and of another kind, so a lone part of the same kind
  // is not taken for the root.
  if (rootCell)
    for (Panel* p : rootCell->Panels)
      if (auto* a = dynamic_cast<Panel_Artifact*>(p); a && a->rootPanel == a && a->type != kind) rootPanel = a;
  // A lone part as its own root is collected alone, because PartOffsets returns only its own cell
  // for such a kind.
  if (!rootPanel) {
    LogLonePart(this);
    rootPanel = this;
  }
}

void Panel_Artifact::FulfillMission() {
  GoalsPort::Get().FulfillMission(this, MissionType::Artifact, MissionKind::Artifact, type);
}

// A hit wears nothing down; it only checks whether the whole artifact lies open. Any part can be
// hit, and the check always runs from the root over all its parts.
void Panel_Artifact::Explode(Board* /*source*/, ExplodeEnd onEnd) {
  Panel_Artifact* root = rootPanel ? rootPanel : this;
  Board* r = root->board;
  MatchManagerBase* mm = r ? r->matchManager : nullptr;
  std::vector<std::pair<Board*, Panel_Artifact*>> parts;  // root first
  bool uncovered = r && mm;
  if (uncovered) {
    for (auto [dx, dy] : PartOffsets(root->type)) {
      Board* b = mm->GetBoard(r->X + dx, r->Y + dy);
      Panel_Artifact* part = nullptr;
      if (b)
        for (Panel* p : b->Panels)
          if (auto* a = dynamic_cast<Panel_Artifact*>(p); a && (a == root || a->rootPanel == root)) part = a;
      if (!part) continue;  // a block cut at the board's edge has fewer parts
      // One covered cell is enough to keep the entire artifact on the board.
      uncovered = uncovered && IsEmptyPanel(b);
      parts.emplace_back(b, part);
    }
  }
  if (uncovered && !parts.empty()) {
    // This part is among those destroyed below, so onEnd is given what the handle still finds and
    // not the raw pointer.
    eng::Handle<Panel> self(this);
    root->FulfillMission();
    // The other parts go first and the root last, as they point to it. The goal was reported once,
    // by the root, while all of them still stood.
    for (size_t i = 1; i < parts.size(); ++i) parts[i].first->DestroyPanel(parts[i].second);
    parts[0].first->DestroyPanel(parts[0].second);
    if (onEnd) onEnd(false, self.get());
    return;
  }
  if (onEnd) onEnd(false, this);
}
