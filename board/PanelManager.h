#pragma once
// The single layer factory of the game scene: lends pooled layers of a kind.
#include <map>

#include "core/Current.h"
#include "board/BoardTypes.h"
#include "engine/Node.h"

class Panel;
struct PanelTemplate;

class PanelManager : public eng::Node {
 public:
  std::map<PanelType, Panel*> Dic_PanelInfo;  // made empty, not used

  void Awake() override;
  void OnDestroy() override;

  // A layer of that kind under `parent`, or null when the kind has no template.
  eng::Node* CreatePanel(PanelType kind, eng::Node* parent);
  Panel* CreatePanelOf(PanelType kind, eng::Node* parent);
  // The template of a kind (not an instance), or null.
  const PanelTemplate* GetPanelInfo(PanelType kind) const;
};
