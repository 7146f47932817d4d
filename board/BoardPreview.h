#pragma once
// A laid-out level under a root node, for looking at a layout without playing
// it (the --level option and its screenshots). The pool, the two factories and
// the board side of the level driver are made under the root when the scene
// has none yet.
#include <optional>
#include <string>

#include "board/LevelData.h"
#include "engine/Node.h"

// A level named on the command line: a stage number ("12") or a file path.
std::optional<LevelData> LoadLevelArgument(const std::string& fileOrStage);

// The board root (its cells, layers and starting pieces), or null when the
// level is refused (the log says why).
eng::Node* BuildBoardPreview(const LevelData& level, eng::Node* root);
