#pragma once
// A layer on a cell: background, hole, wall, blocker, mark, generator, portal,
// belt, multi-cell part or special cell. The kind decides the class; the kind's
// template sets the pictures, points and capability flags.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardTypes.h"
#include "engine/Node.h"

class Board;
class BoardPicture;
struct PanelTemplate;

class Panel : public eng::Node {
 public:
  float DESTROY_TIME = 0.25f;
  std::vector<std::string> sprites;  // grade g shows entry g - 1
  int destoryedScore = 0;
  bool CanHasItem = true;
  bool CanGoOut = true;
  bool Matchable = true;
  bool Switchable = true;
  bool CanItemExplode = true;
  bool CanPanelExplode = true;
  bool Destroyable = true;
  bool CanActivatedByExplosion = false;
  bool CanHasMissionPanel = true;
  BoardPicture* SpriteRenderer = nullptr;
  // The cell holding the layer; cells outlive their layers, and Init sets it.
  Board* board = nullptr;
  PanelType panelType = PanelType::Default_Full;
  int Grade = 0;
  int AdditionalValue = 0;

  // Called with whether the layer took the hit, and the layer.
  using ExplodeEnd = std::function<void(bool, Panel*)>;

  // The pool's creation hook: copies the template and makes the picture child.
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
  std::string spriteName_;
};

eng::Node* MakePanelObject(const PanelTemplate& t, eng::Node* parent);
const std::vector<PanelType>& AllPanelKinds();
