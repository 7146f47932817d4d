#pragma once
// One cell of the 9 by 9 grid. What it is: its place and its own gravity (the
// sides it takes pieces from). What it holds: at most one piece, a background
// layer, a stack of further layers and the marks those layers set. And the
// per-turn marks through which the explosion, refill and match steps
// coordinate. The 81 cells are made once per game scene and re-initialised at
// every level start.
#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "board/BoardTypes.h"
#include "board/CellChanges.h"
#include "board/DropDirList.h"
#include "board/MatchManagerBase.h"
#include "board/Templates.h"
#include "engine/Node.h"

class Board;
class Item;
class ItemManager;
class LevelData;
struct LevelState;
class MatchManagerBase;
class Panel;
class Panel_ConveyerBelt;
class Panel_MagicPotion;
class Panel_Syrup;

// A field of a cell that reads as its value and that only the cell writes,
// through its setters, so that the board's change record hears of every write.
template <class T> class CellField {
 public:
  CellField() = default;
  explicit CellField(T v) : v_(v) {}
  operator T() const { return v_; }
  T get() const { return v_; }
  T operator->() const
    requires std::is_pointer_v<T>
  {
    return v_;
  }

 private:
  friend class Board;
  T v_{};
};

// A cell's mark that its piece is to be tested for a match. Every mark set
// counts on one clock, so a reader that saw every mark of its cells clear can
// tell, with one comparison, that none has been set since.
class MatchMark {
 public:
  MatchMark() = default;
  MatchMark(const MatchMark& o) : v_(o.v_) { sets_ += v_; }
  MatchMark& operator=(const MatchMark& o) { return *this = o.v_; }
  MatchMark& operator=(bool on) {
    if (on) ++sets_;
    v_ = on;
    return *this;
  }
  operator bool() const { return v_; }
  static uint64_t Sets() { return sets_; }

 private:
  bool v_ = false;
  static inline uint64_t sets_ = 0;
};

// What the generator layers of a cell make. A cell may hold several.
enum class GeneratorKind : uint16_t {
  Empty = 1 << 0,
  MissionCandy = 1 << 1,
  Spiral = 1 << 2,
  TimeBomb = 1 << 3,
  MissionCandySpiral = 1 << 4,
  MissionCandyTimeBomb = 1 << 5,
  SpiralTimeBomb = 1 << 6,
  Syrup = 1 << 7,
  SyrupMissionCandy = 1 << 8,
  SyrupTimeBomb = 1 << 9,
};

struct GeneratorKinds {
  uint16_t bits = 0;
  bool Has(GeneratorKind k) const { return (bits & uint16_t(k)) != 0; }
  void Add(GeneratorKind k) { bits = uint16_t(bits | uint16_t(k)); }
};

// What a cell's layers mark on it as they are laid: the kinds of piece its
// generators make, its portal partner and the multi-cell layers standing on it.
// The portal marks come last, next to the cell's own fields the refill reads
// every frame.
struct CellLayerMarks {
  GeneratorKinds generators;
  Board* PortalPinkBoard = nullptr;
  Board* PortalBlueBoard = nullptr;
  bool IsConveyerBeltBoard = false;
  bool IsGiantPastryBoard = false;
  bool IsMagicPotionBoard = false;
  bool IsJamBoard = false;
  bool IsPortalBlue = false;
  bool IsPortalPink = false;
};

// The marks through which the explosion, refill and match steps coordinate
// within a level. A level start clears them all at once, so a level left in the
// middle of a cascade hands none of them (nor a taken-up belt piece, by then
// back in the pool) to the next.
// The marks every frame's end checks read come last, next to the layer marks
// and the cell's own fields: the match step's passes over the cells then touch
// few cache lines of each.
struct CellTurnState {
  ItemType NextItemType = ItemType::None;
  Item* ConveyerItem = nullptr;
  Board* dropBoard = nullptr;
  Board* sideBoard = nullptr;
  SQR_DIR Side_Dir = SQR_DIR::TOPLEFT;
  std::vector<Board*> aroundBoards;
  bool IsShowScore = false;
  int explosionScore = 0;
  bool itemScoreDelay = false;
  bool panelScoreDelay = false;
  bool isNowItemExist = false;
  bool canDropFromTop = true;
  int PanelExplodingCount = 0;
  bool IsMatchExplode = false;
  CellField<bool> IsItemExploding{false};  // set with Board::SetItemExploding
  bool IsPanelExploding = false;
  CellField<bool> IsPlayingDropAnim{false};  // set with Board::SetPlayingDropAnim
  MatchMark CanMatch;  // counted: see MatchMark
};

// A cell's layers, bottom first, with a summary of their template flags kept
// beside them: the refill asks every cell of a column several of these each
// frame. Every change of the list drops the summary; so does a change of any
// layer's template or kind (see PanelTemplateEpoch), and the next question
// takes it again.
class LayerList {
 public:
  using const_iterator = std::vector<Panel*>::const_iterator;
  using const_reverse_iterator = std::vector<Panel*>::const_reverse_iterator;

  // The summary's bits; "all" bits hold on an empty list, "some" bits do not.
  enum : uint32_t {
    kAllCanHasItem = 1u << 0,
    kAllCanGoOut = 1u << 1,
    kAllMatchable = 1u << 2,
    kAllSwitchable = 1u << 3,
    kAllCanItemExplode = 1u << 4,
    kAllCanPanelExplode = 1u << 5,
    kAllDestroyable = 1u << 6,
    kSomeCanActivatedByExplosion = 1u << 7,
    kSomeCanHasMissionPanel = 1u << 8,
    kSomeFixed = 1u << 9,
    kSomeCage = 1u << 10,
    kSomeNeverMission = 1u << 11,
    kSomeHole = 1u << 12,
    kAllMask = (1u << 7) - 1,
  };

  const_iterator begin() const { return list_.begin(); }
  const_iterator end() const { return list_.end(); }
  const_reverse_iterator rbegin() const { return list_.rbegin(); }
  const_reverse_iterator rend() const { return list_.rend(); }
  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }
  Panel* operator[](size_t i) const { return list_[i]; }
  Panel* front() const { return list_.front(); }
  Panel* back() const { return list_.back(); }

  void push_back(Panel* p) {
    list_.push_back(p);
    epoch_ = 0;
  }
  const_iterator erase(const_iterator it) {
    epoch_ = 0;
    return list_.erase(it);
  }
  void clear() {
    list_.clear();
    epoch_ = 0;
  }

  uint32_t Summary() const {
    if (epoch_ != PanelTemplateEpoch()) Retake();
    assert(summary_ == Scan());  // else some change of a layer did not drop the summary
    return summary_;
  }
  bool All(uint32_t bits) const { return (Summary() & bits) == bits; }
  bool Some(uint32_t bit) const { return (Summary() & bit) != 0; }
  // The summary from the layers as they are now, without the kept one.
  uint32_t Scan() const;

 private:
  void Retake() const;
  // the summary first: it is what the cell's other hot fields are read with
  mutable uint32_t summary_ = 0;
  mutable uint32_t epoch_ = 0;  // 0: none taken
  std::vector<Panel*> list_;
};

// The layer marks and the per-turn marks are bases so that every step reads
// them by their own names, and a level start clears each by one assignment.
class Board : public eng::Node, public CellTurnState, public CellLayerMarks {
 public:
  // --- what the cell is: its place, its grid and the sides it takes pieces from ---
  // (the fields read every frame first, together)
  MatchManagerBase* matchManager = nullptr;
  int X = 0;
  int Y = 0;
  CellField<int> seleteDropIndex{0};  // set with SetDropDir or SetDropIndex
  DropDirList PossibleDropDirs;

  // --- what the cell holds (the marks its layers set are in CellLayerMarks) ---
  // Piece and layers are owned by the cell and go back to the pool through it.
  // (the background before the stack, so that the stack's summary is near)
  CellField<Item*> item;  // set with SetItem
  Panel* defaultPanel = nullptr;
  LayerList Panels;  // bottom first

  ItemManager* itemManager = nullptr;
  const LevelData* levelData = nullptr;
  bool IsListDrop = false;

  // The state of the level in play, held by the cell's driver.
  LevelState& Level() const;

  // --- the writes the change record hears of ---
  // The piece only: the piece's own `board` is the caller's to set.
  void SetItem(Item* p) {
    if (item.v_ == p) return;
    item.v_ = p;
    MarkChanged();
  }
  void SetItemExploding(bool on) {
    if (IsItemExploding.v_ == on) return;
    IsItemExploding.v_ = on;
    MarkChanged(CellChanges::kSearch);
  }
  void SetDropIndex(int i) {
    if (seleteDropIndex.v_ == i) return;
    seleteDropIndex.v_ = i;
    MarkChanged(CellChanges::kRefill);
  }
  void SetPlayingDropAnim(bool on) {
    if (IsPlayingDropAnim.v_ == on) return;
    IsPlayingDropAnim.v_ = on;
    MarkChanged(CellChanges::kSearch);
  }
  // Tells the board that something the searches read of this cell changed
  // (the piece's kind, colour or template; the layers; the gravity, the
  // background), for the readers `who`.
  void MarkChanged(CellChanges::Readers who = CellChanges::kBoth) const {
    if (matchManager) matchManager->cellChanges.Mark(X, Y, who);
  }

  void Start() override;

  // --- position and identity ---
  int Index() const { return X + MatchDefine::MaxX * Y; }
  eng::Vec3 GetPosition() const { return position(); }
  bool Equals(const Board* o) const { return o && o->X == X && o->Y == Y; }

  // --- neighbours (null off the grid) ---
  Board* Top() const { return At(X, Y - 1); }
  Board* Bottom() const { return At(X, Y + 1); }
  Board* Left() const { return At(X - 1, Y); }
  Board* Right() const { return At(X + 1, Y); }
  Board* TopLeft() const { return At(X - 1, Y - 1); }
  Board* TopRight() const { return At(X + 1, Y - 1); }
  Board* BottomLeft() const { return At(X - 1, Y + 1); }
  Board* BottomRight() const { return At(X + 1, Y + 1); }
  Board* operator[](DROP_DIR d) const {
    switch (d) {
      case DROP_DIR::U: return Top();
      case DROP_DIR::D: return Bottom();
      case DROP_DIR::L: return Left();
      case DROP_DIR::R: return Right();
      default: return nullptr;
    }
  }
  Board* operator[](SQR_DIR d) const {
    switch (d) {
      case SQR_DIR::TOP: return Top();
      case SQR_DIR::BOTTOM: return Bottom();
      case SQR_DIR::LEFT: return Left();
      case SQR_DIR::RIGHT: return Right();
      case SQR_DIR::TOPRIGHT: return TopRight();
      case SQR_DIR::TOPLEFT: return TopLeft();
      case SQR_DIR::BOTTOMLEFT: return BottomLeft();
      case SQR_DIR::BOTTOMRIGHT: return BottomRight();
      default: return nullptr;
    }
  }
  // 0 Top, 1 Bottom, 2 Right, 3 Left.
  Board* operator[](int i) const {
    switch (i) {
      case 0: return Top();
      case 1: return Bottom();
      case 2: return Right();
      case 3: return Left();
      default: return nullptr;
    }
  }

  // --- gravity ---
  DROP_DIR DropDir() const {
    if (seleteDropIndex < 0 || seleteDropIndex >= int(PossibleDropDirs.size())) return DROP_DIR::List;
    return PossibleDropDirs[size_t(seleteDropIndex)];
  }
  void SetDropDir(DROP_DIR d);
  Board* Drop() const { return (*this)[DropDir()]; }
  Board* RealDrop() const { return IsPortalPink ? PortalBlueBoard : Drop(); }
  Board* DropLeft() const;
  Board* DropRight() const;
  std::vector<Board*> Drops() const;
  std::vector<Board*> GetDropReferences() const;
  // f(n) for each of GetDropReferences in its order, until f says false; false then.
  template <class F> bool EachDropReference(F&& f) const;
  std::vector<Board*> GetGravityReferences() const;

  // --- regions ---
  std::vector<Board*> GetBoardDir(SQR_DIR dir, int limit) const;
  std::vector<Board*> GetBoardAround(int range, bool onlyBoundary) const;
  std::vector<Board*> GetBoardAround2X2(int range, bool onlyBoundary) const;

  // --- piece tests (false without a piece) ---
  bool IsItemExist() const { return item != nullptr; }
  bool IsItemMatchable() const;
  bool IsItemSwitchable() const;
  bool IsItemDropable() const;
  bool IsItemExplodable() const;
  bool IsItemCanActivatedByExplosion() const;
  bool IsItemHasNextItem() const;

  // --- layer tests over the stack ---
  // (read from the kept summary: the refill asks them of every cell each frame)
  bool IsPanelCanHasItem() const { return Panels.All(LayerList::kAllCanHasItem); }
  bool IsPanelCanGoOut() const { return Panels.All(LayerList::kAllCanGoOut); }
  bool IsPanelMatchable() const { return Panels.All(LayerList::kAllMatchable); }
  bool IsPanelSwitchable() const { return Panels.All(LayerList::kAllSwitchable); }
  bool IsPanelCanItemExplode() const { return Panels.All(LayerList::kAllCanItemExplode); }
  bool IsPanelCanExplode() const { return Panels.All(LayerList::kAllCanPanelExplode); }
  bool IsPanelDestroyable() const { return Panels.All(LayerList::kAllDestroyable); }
  bool IsPanelCanActivatedByExplosion() const { return Panels.Some(LayerList::kSomeCanActivatedByExplosion); }
  bool IsPanelCanHasMissionPanel() const { return Panels.Some(LayerList::kSomeCanHasMissionPanel); }
  bool IsPanelFixed() const { return Panels.Some(LayerList::kSomeFixed); }
  bool IsPanelCage() const { return Panels.Some(LayerList::kSomeCage); }
  bool IsPanelNeverMission() const { return Panels.Some(LayerList::kSomeNeverMission); }
  bool IsPanelCanExplodeAndDestroyable() const;
  bool IsNowPanelCanExplode() const;

  // --- combined tests of now ---
  bool IsNowItemEmpty() const { return !item && IsPanelCanHasItem(); }
  bool IsNowItemMatchable() const;
  bool IsNowItemExplodable() const;
  bool IsNowPanelCanExplodeAndDestroyable() const;
  bool IsNowBoardExploable() const;
  bool IsNowItemSwitchable() const;
  bool IsNowMatchSwitchable() const;
  bool IsNowItemDrop() const;
  bool IsItemCanDrop() const {
    if (!Panels.All(LayerList::kAllCanHasItem | LayerList::kAllCanGoOut)) return false;
    return !item || IsItemDropableHere();
  }
  // A cell whose stack holds a hole layer.
  bool IsHole() const { return Panels.Some(LayerList::kSomeHole); }

  // --- lifecycle ---
  void Init(int x, int y, const LevelData* level);

  // --- contents ---
  void SetDefaultPanel(PanelType kind, int grade, int value, const std::optional<std::string>& text);
  Panel* GenPanel(PanelType kind, int grade, int value, const std::optional<std::string>& text);
  Panel* GenSpecialPanel(PanelType kind, int grade, int value, const std::optional<std::string>& text);
  Panel* GetPanel(PanelType kind) const;
  template <class T> T* GetPanel() const {
    for (Panel* p : Panels)
      if (auto* t = dynamic_cast<T*>(p)) return t;
    return nullptr;
  }
  Panel_ConveyerBelt* GetConveyerBeltPanel() const;
  void DestroyPanel();
  void DestroyPanel(PanelType kind);
  void DestroyPanel(Panel* layer);
  eng::Vec3 GetDropPanelPostion(PanelType kind) const;
  void SetDropRotation(eng::Node* n) const;
  // The unit vector toward the source side, and one cell back from it.
  eng::Vec3 GetDropVector() const;
  eng::Vec3 GetWarpDropVector() const;

  Item* GenItem(ItemType kind, ColorType c, int value, bool falling, bool score, bool copy);
  Item* CreateItem(ItemType kind, ColorType c);
  void DestroyItem();

  // --- match search ---
  void FindMatches_Dir_Recursive(ColorType c, std::vector<Board*>& out, SQR_DIR dir) const;
  bool CheckSameColor(const Board* other) const;
  std::vector<Board*> FindMatchesHorizontal() const;
  std::vector<Board*> FindMatchesVertical() const;
  std::vector<Board*> Find2X2Match() const;
  std::vector<Board*> FindMatchesAround(int n) const;

  // The drawing depth of a layer kind.
  static float PanelDepth(PanelType kind);

 private:
  // The piece's part of IsItemCanDrop.
  bool IsItemDropableHere() const;
  Board* At(int x, int y) const { return matchManager ? matchManager->GetBoard(x, y) : nullptr; }
  Panel* MakePanel(PanelType kind, int grade, int value, const std::optional<std::string>& text);
  bool IsPartner(const Board* b, ColorType c) const;
  void LinkPortal(Panel* p, PanelType kind, int value);
};

template <class F> bool Board::EachDropReference(F&& f) const {
  // Sides 0-3 (top, bottom, right, left) as the neighbour there sees this
  // cell: on the grid it takes from here exactly when it drops from that side,
  // so its drop side is compared instead of its drop cell looked up (the
  // refill asks this down every chain).
  constexpr DROP_DIR kBack[4] = {DROP_DIR::D, DROP_DIR::U, DROP_DIR::L, DROP_DIR::R};
  if (IsPanelFixed()) return true;
  for (int i = 0; i < 4; ++i) {
    Board* n = (*this)[i];
    if (!n || n->IsPanelFixed()) continue;
    const DROP_DIR back = kBack[i];
    assert((n->Drop() == this) == (n->DropDir() == back));
    if (n->DropDir() == back) {
      if (!f(n)) return false;
    } else if (n->PossibleDropDirs.size() > 1) {
      for (DROP_DIR d : n->PossibleDropDirs) {
        assert(((*n)[d] == this) == (d == back));
        if (d == back && !f(n)) return false;
      }
    }
  }
  return true;
}
