#pragma once
// The template of every piece and layer kind: capability flags, scores, destroy
// times and pictures, read from "Data/Templates/Items" and "Data/Templates/Panels".
// The kind decides the class; the template decides how it behaves on a cell.
#include <memory>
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
};

class TemplateTable {
 public:
  // The table of the running game, read from the resources on first use.
  static TemplateTable& Get();

  // Replaces the table from the two files' text. Rows that break a rule the
  // board depends on are corrected, each with a log line; a broken file logs
  // and leaves that half of the table empty. False when anything was wrong.
  bool Load(const std::string& itemsJson, const std::string& panelsJson);
  bool LoadFromResources();

  const ItemTemplate* FindItem(ItemType t) const;
  const PanelTemplate* FindPanel(PanelType t) const;
  const std::vector<ItemTemplate>& items() const { return items_; }
  const std::vector<PanelTemplate>& panels() const { return panels_; }

  // Pool templates lending objects of a kind; they live as long as the program
  // (the pool keys on them), and a reload makes new ones.
  const PoolTemplate* ItemPoolTemplate(ItemType t);
  const PoolTemplate* PanelPoolTemplate(PanelType t);
  const PoolTemplate* CellPoolTemplate();

 private:
  bool LoadItems(const std::string& text);
  bool LoadPanels(const std::string& text);
  void DropPoolTemplates();

  std::vector<ItemTemplate> items_;
  std::vector<PanelTemplate> panels_;
  bool loaded_ = false;
  std::vector<std::pair<ItemType, PoolTemplate*>> itemPools_;
  std::vector<std::pair<PanelType, PoolTemplate*>> panelPools_;
  PoolTemplate* cellPool_ = nullptr;
  std::vector<std::unique_ptr<PoolTemplate>> keep_;
};
