#pragma once
// The booster bar of the HUD: one slot per booster showing its stock, a buy
// marker when it is empty or a lock until the booster is unlocked. A tap on a
// slot selects its booster, and the next press on a board cell uses it there:
// the stock is spent and stored on the tap, the booster strikes 0.35 or 0.55 s
// later. A selection belongs to the idle board of a level in play: it never
// outlives the level, a popup or the end of play.
#include <array>
#include <functional>
#include <vector>

#include "core/PlayerRecord.h"
#include "board/BoardTypes.h"
#include "engine/Node.h"
#include "engine/Routine.h"

class Board;
namespace eng { class Label; class UIButton; }

enum class CashItemType : int { None = -1, One = 0, CrossLine = 1, SameColor = 2, Max = 3 };

class UIInGame_CashItemSlot : public eng::Node {
 public:
  eng::Handle<eng::Node> countlabel, buyIcon, lockIcon, unLockEffect;
  eng::Handle<eng::UIButton> button;
  int itemIdx = 0;
  std::function<void(int)> onClicked;

  // Makes the slot's parts (button, picture, count, buy marker, lock, effect).
  void Build(int index);
  void Init(int index, std::function<void(int)> action);
  void UpdateCashItemSlot();
  // Lifts the slot's widgets above the input block (by 1001) or puts them back.
  void ToggleDepth(bool raise);
  void UnLock();
  void EnableUnLockEffect(bool on);
  void OnClick();
  bool Locked() const;
  bool Raised() const { return raised_; }

 private:
  bool raised_ = false;
};

class UIInGame_CashItemManager : public eng::Node {
 public:
  static constexpr int kSlots = int(CashItemType::Max);
  // Seconds from the tap to the strike, by booster.
  static constexpr std::array<double, kSlots> kStrikeDelay = {0.55, 0.35, 0.35};

  std::vector<eng::Handle<UIInGame_CashItemSlot>> cashItemSlots;
  CashItemType selectedCashItem = CashItemType::None;
  std::array<int, kSlots> UsedCashItemCounts{};
  // Shows or hides the HUD's input block (set by the HUD).
  std::function<void(bool)> setBlock;

  void Awake() override;
  void Update() override;
  // The slots' counts follow the record while the bar is shown.
  void OnEnable() override;
  void OnDisable() override;

  void Init();
  // Selects a booster (None clears); only while the board is idle in play.
  void SelectCashItem(CashItemType t);
  // Clears the selection whatever the board does (level start and end, popups).
  void ClearSelection();
  // A booster is aimed: its slot raised over the block, the next cell tap uses it.
  // A booster chosen with none in stock stays selected without being aimed.
  bool Aimed() const { return aimed_; }
  void OnItemClicked(int index);
  // Uses the selected booster on the cell; false when the press was refused.
  bool UseCashItem(Board* cell);
  void UpdateCashItemSlot(int index);
  void UnLockCashItem(int index);
  int CashItemCount() const { return int(cashItemSlots.size()); }
  UIInGame_CashItemSlot* Slot(int index) const;
  // Boosters whose strike is still to come.
  int pendingStrikes = 0;

 private:
  eng::Routine UseCashItemRoutine(eng::Handle<Board> cell, CashItemType t, int serial);
  void SaveUsedCashItemCount(CashItemType t);
  // Lowers the slots, hides the block and gives the board its swaps back.
  void Disarm();
  int serial_ = 0;
  bool aimed_ = false;
  PlayerRecord::Listener record_;
};
