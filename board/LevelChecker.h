#pragma once
// Refuses a level that would crash or hang the game, or that no stage could
// mean: a move budget below 1 or past kMaxMoveLimit, a negative goal count,
// lists of the wrong length, cells with neither a background nor a hole, fewer
// than three colours, gravity rings (portals included), belt cells without
// their record, portal numbers used twice and kinds without a template. What still plays is let through (a
// portal without its partner, a belt that does not reach its end, a block cut
// by the board's edge); the lay-out logs the belts and blocks.
#include <optional>
#include <string>

#include "board/LevelData.h"

class TemplateTable;

// The most moves a level may give. The stages run from 10 to 55; a budget past
// this is a broken file, not a stage.
inline constexpr int kMaxMoveLimit = 999;

// The first fault found, as a short sentence; nullopt for a playable level.
// Uses the running template table unless one is given.
std::optional<std::string> FindLevelFault(const LevelData& level, const TemplateTable* templates = nullptr);

// Logs "Level <name> refused: <fault>" and answers false for a faulty level.
bool CheckLevelData(const LevelData& level, const std::string& levelName);
