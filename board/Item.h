#pragma once
// A piece on a cell. The kind decides the class; the kind's template holds the
// capability flags, scores and pictures, read through the piece's pointer to it
// (set once, when the pool makes the object). Pieces are lent by the pool
// through the factory and never destroyed.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "board/BoardTypes.h"
#include "board/Templates.h"
#include "engine/Node.h"

class Board;
class BoardPicture;
class MatchManagerBase;

class Item : public eng::Node {
 public:
  // --- per use ---
  ItemType itemType = ItemType::None;
  ColorType color = ColorType::None;
  ItemType combineType = ItemType::None;
  float destroyDelayTime = 0.25f;
  // The cell holding the piece; the cell outlives its pieces (both belong to
  // the board root), and Init sets it on every use.
  Board* board = nullptr;
  MatchManagerBase* matchManager = nullptr;
  BoardPicture* SpriteRender = nullptr;
  int AdditionalValue = 0;
  bool IsPlayExplosionEffect = true;
  bool IsPlayExplosionScore = true;
  bool IsPlayExplosionSound = true;
  bool IsPlayCreatedAnim = false;
  bool IsExplodeArround = true;
  int UsedPortalCount = 0;
  bool IsFulfilledMission = false;
  bool isPlayingDropAni = false;
  int permissibleFrame = 0;
  // The fall state child, remembered by ItemDrop::Of so it is not looked for
  // among the children on every step of a fall; kept across pool uses.
  eng::Handle<> dropState;

  ColorType Color() const { return color; }

  // The kind's template (the defaults until the pool points the piece at one).
  // Its pictures are one per colour (index colour - 1) for coloured kinds.
  const ItemTemplate& Template() const { return *template_; }
  // Points the piece at a record that outlives it.
  void SetTemplate(const ItemTemplate& t) {
    template_ = &t;
    Changed();
  }
  // The pool's creation hook: points the piece at the kind's record and makes
  // the picture child.
  void ApplyTemplate(const ItemTemplate& t);

  virtual int GetCreatedScore() { return template_->createdScore; }
  virtual int GetDestoryedScore(bool /*combo*/) { return template_->destoryedScore; }
  virtual void Init(Board* cell, ItemType type, ColorType c, int val, bool copy);
  // A kind's explosion must call onEnd when its part is done.
  virtual void Explode(std::function<void()> onEnd);
  virtual void Take(std::function<void()> onEnd);
  virtual bool CheckCombine(ItemType) { return false; }
  virtual void CombineExplode(ItemType other, std::function<void()> onEnd);
  virtual void FulfillMission() { IsFulfilledMission = true; }
  // Back to the pool.
  virtual void Destroy();
  virtual void SetSprite(int index);

  // Which of the kind classes the rules single out this piece's class is (or
  // derives from), known without a cast: the bonus sequence asks it of every
  // cell each time it looks for a piece.
  enum ClassFamily : unsigned { kPlainClass = 1, kSpecialClass = 2, kButterflyClass = 4 };
  virtual unsigned classFamily() const { return 0; }

  void SetVisible(bool on);
  void SetColor(ColorType c);
  void SetColorRandom() { SetColor(GetRandomColor(true)); }
  // A spawn colour of the level; the rare colour (last of the spawn colours)
  // only with its rate in ten, and never when not included.
  ColorType GetRandomColor(bool isIncludeCrazyColor);
  void SetOtherRandomColor();
  ColorType GetOtherRandomColor(bool isIncludeCrazyColor);
  void SetExplosionSound(bool on) { IsPlayExplosionSound = on; }
  // True when `other` stands on one of the four straight neighbours of this piece's cell.
  bool CheackNeighbor(const Item* other) const;

  using ClickHandler = std::function<void(Item*)>;
  static int AddOnClickHandler(ClickHandler h);
  static void RemoveOnClickHandler(int id);
  void CallOnClickHandler();

  // The picture now shown ("" for none).
  const std::string& spriteName() const { return spriteName_; }

 protected:
  // A kind whose template names six looks and that has a second six named
  // after them with this ending (index 6 to 11); null for none.
  virtual const char* SecondLooksSuffix() const { return nullptr; }

 private:
  int SpriteCount() const;
  // What the searches read of the piece changed: its cell's change record hears of it.
  void Changed() const;
  const ItemTemplate* template_ = &kDefaultItemTemplate;
  std::string spriteName_;
  // A press calls the handlers there when it began, without copying them:
  // each entry keeps when it was added and removed on one clock, and a
  // removed one stays until no press is being handled. A deque, so a handler
  // added meanwhile moves none of those running.
  struct ClickEntry {
    int id;
    ClickHandler handler;
    uint64_t added, removed;
  };
  static constexpr uint64_t kSubscribed = UINT64_MAX;
  static void DropRemovedHandlers();
  static inline std::deque<ClickEntry> onClicked_;
  static inline uint64_t clickClock_ = 0;
  static inline int pressesHandled_ = 0;
  static inline int nextClickId_ = 1;
};

// Makes the scene object of a kind from its template (the pool's factory).
eng::Node* MakeItemObject(const ItemTemplate& t, eng::Node* parent);
// The kinds a level or the board can ask the factory for.
const std::vector<ItemType>& AllItemKinds();
