// The level reader, the checker and the board laid out from what passes.
#include <string>

#include "FuzzTargets.h"
#include "board/ItemManager.h"
#include "board/LevelChecker.h"
#include "board/LevelData.h"
#include "board/MatchManagerBase.h"
#include "board/PanelManager.h"
#include "core/ObjectPool.h"
#include "engine/Engine.h"
#include "engine/Random.h"

namespace fuzz {

int LevelSetup(const uint8_t* data, size_t size) {
  auto level = LevelData::FromJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!level) return 0;
  // A level reads back as it was written.
  auto back = LevelData::FromJson(level->ToJson());
  if (!back || !(*back == *level)) Broken("a level does not read back as written: " + level->ToJson());
  if (FindLevelFault(*level)) return 0;

  eng::Random::SeedAll(size);
  eng::Engine engine;
  eng::Node* root = eng::Node::Create<eng::Node>("Root", nullptr);
  eng::Node::Create<ObjectPool>("ObjectPool", root);
  eng::Node::Create<PanelManager>("PanelManager", root);
  eng::Node::Create<ItemManager>("ItemManager", root);
  auto* mm = eng::Node::Create<MatchManagerBase>("MatchManager", root);
  mm->CreateBoard();
  mm->LayOutLevel(*level, true);
  for (int frame = 0; frame < 10; ++frame) engine.Step();
  return 0;
}

}  // namespace fuzz
