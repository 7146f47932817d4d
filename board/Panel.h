#pragma once
// A layer on a cell: background, hole, wall, blocker, mark, generator, portal,
// belt, multi-cell part or special cell. The kind decides the class; the kind's
// template holds the pictures, points and capability flags, read through the
// layer's pointer to it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardTypes.h"
#include "board/Templates.h"
#include "engine/Node.h"

class Board;
class BoardPicture;

class Panel : public eng::Node {
 public:
  BoardPicture* SpriteRenderer = nullptr;
  // The cell holding the layer; cells outlive their layers, and Init sets it.
  Board* board = nullptr;
  PanelType panelType = PanelType::Default_Full;
  int Grade = 0;
  int AdditionalValue = 0;

  // Called with whether the layer took the hit, and the layer.
  using ExplodeEnd = std::function<void(bool, Panel*)>;

  // The kind's template (the defaults until the pool points the layer at one);
  // grade g shows its picture g - 1.
  const PanelTemplate& Template() const { return *template_; }
  // Points the layer at a record that outlives it.
  void SetTemplate(const PanelTemplate& t) {
    template_ = &t;
    BumpPanelTemplateEpoch();
  }
  // The pool's creation hook: points the layer at the kind's record and makes
  // the picture child.
  void ApplyTemplate(const PanelTemplate& t);

  virtual void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text);
  virtual void SetSprite(int grade);
  virtual void Create() {}
  // A kind that can be chosen by a hit must call onEnd exactly once.
  virtual void Explode(Board* /*source*/, ExplodeEnd /*onEnd*/) {}
  virtual void FulfillMission() {}
  virtual void PlayAdditionalAction() {}

  void SetVisible(bool on);
  const std::string& spriteName() const { return spriteName_; }

 protected:
  void StoreInit(Board* cell, PanelType kind, int grade, int value);
  void ShowSpriteAt(int index);

 private:
  const PanelTemplate* template_ = &kDefaultPanelTemplate;
  std::string spriteName_;
};

eng::Node* MakePanelObject(const PanelTemplate& t, eng::Node* parent);
const std::vector<PanelType>& AllPanelKinds();
