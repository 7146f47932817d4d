/*
 * Reads a level by stage number or path and lays it out under a root node, reusing managers that
 * already exist.
 */
#include "board/BoardPreview.h"

#include <algorithm>

#include "board/ItemManager.h"
#include "board/LevelChecker.h"
#include "board/MatchManagerBase.h"
#include "board/PanelManager.h"
#include "core/ObjectPool.h"

std::optional<LevelData> LoadLevelArgument(const std::string& fileOrStage) {
  // Eight digits at most always fit an int, so std::stoi can't throw; longer digit strings are
  // treated as file names.
  const bool number = !fileOrStage.empty() && fileOrStage.size() < 9 &&
                      std::all_of(fileOrStage.begin(), fileOrStage.end(), [](char c) { return c >= '0' && c <= '9'; });
  return number ? LoadStage(std::stoi(fileOrStage)) : LoadLevelFile(fileOrStage);
}

eng::Node* BuildBoardPreview(const LevelData& level, eng::Node* root) {
  // Checked before any node is created, so a refused level adds no managers.
  if (!CheckLevelData(level, "preview")) return nullptr;
  if (!Current<ObjectPool>()) eng::Node::Create<ObjectPool>("ObjectPool", root);
  if (!Current<PanelManager>()) eng::Node::Create<PanelManager>("PanelManager", root);
  if (!Current<ItemManager>()) eng::Node::Create<ItemManager>("ItemManager", root);
  MatchManagerBase* mm = Current<MatchManagerBase>();
  if (!mm) mm = eng::Node::Create<MatchManagerBase>("MatchManager", root);
  mm->CreateBoard();
  mm->LayOutLevel(level, true);
  return mm->GameField;
}
