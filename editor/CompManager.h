#pragma once
// The level editor's palette: every piece, layer, drop direction and mark
// that can be put on an editor cell, grouped into buttons whose strip lists
// their components. Lookups by kind turn a loaded level back into components.
#include <memory>
#include <string>
#include <vector>

#include "board/BoardTypes.h"

enum class CompType { Item = 0, Panel = 1, Drop = 2, Etc = 3 };
enum class EtcType { Focus = 0 };

struct Comp {
  explicit Comp(CompType t) : m_CompType(t) {}
  virtual ~Comp() = default;
  CompType m_CompType;
};

struct ItemComp : Comp {
  ItemComp(ItemType t, ColorType c) : Comp(CompType::Item), m_ItemType(t), m_ColorType(c) {}
  ItemType m_ItemType;
  ColorType m_ColorType;
};

struct PanelComp : Comp {
  PanelComp(PanelType t, int g, int value = 0) : Comp(CompType::Panel), m_PanelType(t), grade(g), Value(value) {}
  PanelType m_PanelType;
  int grade;
  int Value;  // the number a newly placed portal starts with
};

struct DropComp : Comp {
  explicit DropComp(DROP_DIR d) : Comp(CompType::Drop), m_DropDir(d) {}
  DROP_DIR m_DropDir;
};

struct EtcComp : Comp {
  explicit EtcComp(EtcType e) : Comp(CompType::Etc), m_EtcType(e) {}
  EtcType m_EtcType;
};

class CompManager {
 public:
  // One palette button: the component it shows and its strip.
  struct Group {
    std::string name;
    std::vector<Comp*> strip;  // shown components; the rest are registered only
    Comp* ShowComp = nullptr;
    bool m_ShowExtention = false;
    int Ext_Cnt() const { return int(strip.size()); }
  };

  // The palette of this game: every layer part that a multi-cell placement
  // looks up is registered, with the grades the level files use.
  CompManager();

  const ItemComp* GetItemComp(ItemType t, ColorType c) const;
  // Unlike a shared component whose number a lookup overwrites, the answer
  // is a plain lookup: the number of a loaded portal stays on its cell.
  const PanelComp* GetPanelComp(PanelType t, int grade) const;
  const EtcComp* GetEtcComp(EtcType e) const;
  const DropComp* GetDropComp(DROP_DIR d) const;

  std::vector<Group>& groups() { return groups_; }
  const std::vector<Group>& groups() const { return groups_; }
  // The palette's own portal components carry the number new portals take.
  PanelComp* mutablePanel(const PanelComp* c);

 private:
  template <class C, class... A> C* Add(Group* g, A&&... args);
  Group& NewGroup(std::string name);

  std::vector<std::unique_ptr<Comp>> all_;  // registration order
  std::vector<const ItemComp*> m_ListItemComp;
  std::vector<PanelComp*> m_ListPanelComp;
  std::vector<const EtcComp*> m_ListEtcComp;
  std::vector<const DropComp*> m_ListDropComp;
  std::vector<Group> groups_;
};
