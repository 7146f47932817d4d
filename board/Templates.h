#pragma once
// The template of every piece and layer kind: capability flags, scores, destroy
// times and pictures, read from "Data/Templates/Items" and "Data/Templates/Panels".
// The kind decides the class; the template decides how it behaves on a cell.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardTypes.h"
#include "core/ObjectPool.h"

struct ItemTemplate {
  ItemType itemType = ItemType::None;
  std::vector<std::string> sprites;
  int createdScore = 0;
  int destoryedScore = 0;
  float destroyDelayTime = 0.25f;
  bool IsMatchable = true;
  bool IsSwitchable = true;
  bool IsDropable = true;
  bool IsExplodable = true;
  bool CanActivatedByExplosion = false;
  bool HasNextItem = false;
};

struct PanelTemplate {
  PanelType panelType = PanelType::Default_Full;
  std::vector<std::string> sprites;
  int destoryedScore = 0;
  float DESTROY_TIME = 0.25f;
  bool CanHasItem = true;
  bool CanGoOut = true;
  bool Matchable = true;
  bool Switchable = true;
  bool CanItemExplode = true;
  bool CanPanelExplode = true;
  bool Destroyable = true;
  bool CanActivatedByExplosion = false;
  bool CanHasMissionPanel = true;
  // A picture that turns on its own (a generator's handle), at a place of the cell.
  struct Handle {
    std::string sprite;  // "Atlas/sprite"
    float x = 0, y = 0;  // world units from the cell's middle
  };
  std::optional<Handle> handle;
};

// What a piece or layer reads before the pool points it at its kind's record.
inline const ItemTemplate kDefaultItemTemplate{};
inline const PanelTemplate kDefaultPanelTemplate{};

// Counts the changes that may alter what a placed layer's template says: every
// load (records are rewritten in place), every layer pointed at another record
// or given another kind. Never 0, so 0 can stand for "never taken".
inline uint32_t& PanelTemplateEpochRef() {
  static uint32_t epoch = 1;
  return epoch;
}
inline uint32_t PanelTemplateEpoch() { return PanelTemplateEpochRef(); }
inline void BumpPanelTemplateEpoch() {
  if (++PanelTemplateEpochRef() == 0) PanelTemplateEpochRef() = 1;
}

class TemplateTable {
 public:
  // The table of the running game, read from the resources on first use.
  static TemplateTable& Get();

  // Replaces the table from the two files' text. Rows that break a rule the
  // board depends on are corrected, each with a log line; a broken file logs
  // and leaves that half of the table empty. False when anything was wrong.
  // A kind's record is made on its first load and never moves or goes while
  // the table lives; a reload writes the new values into it, so pieces and
  // layers pointing at it see them. A kind a reload leaves out keeps its last
  // values for the objects already made, but is no longer found.
  bool Load(const std::string& itemsJson, const std::string& panelsJson);
  bool LoadFromResources();

  const ItemTemplate* FindItem(ItemType t) const;
  const PanelTemplate* FindPanel(PanelType t) const;
  // The kinds of the last load, in the files' order.
  const std::vector<std::reference_wrapper<const ItemTemplate>>& items() const { return items_; }
  const std::vector<std::reference_wrapper<const PanelTemplate>>& panels() const { return panels_; }

  // Pool templates lending objects of a kind (null for a kind not loaded); one
  // per kind for as long as the table lives (the pool keys on them), making
  // objects that point at the kind's record.
  const PoolTemplate* ItemPoolTemplate(ItemType t);
  const PoolTemplate* PanelPoolTemplate(PanelType t);
  const PoolTemplate* CellPoolTemplate();

 private:
  bool LoadItems(const std::string& text);
  bool LoadPanels(const std::string& text);

  // the records, one per kind ever loaded, and the last load's kinds among them
  std::vector<std::unique_ptr<ItemTemplate>> itemStore_;
  std::vector<std::unique_ptr<PanelTemplate>> panelStore_;
  std::vector<std::reference_wrapper<const ItemTemplate>> items_;
  std::vector<std::reference_wrapper<const PanelTemplate>> panels_;
  bool loaded_ = false;
  template <class K> struct KindPool {
    K kind;
    bool loaded;  // the kind is in the last load
    std::unique_ptr<PoolTemplate> pool;
  };
  std::vector<KindPool<ItemType>> itemPools_;
  std::vector<KindPool<PanelType>> panelPools_;
  std::unique_ptr<PoolTemplate> cellPool_;
};
