#pragma once
// A scene for levels on their own (the bot, a level in the window, tests):
// the game manager with the save record and the tables, the dialogs, the HUD,
// the goal keeper and the level driver, without the world map.
namespace eng { class Engine; class Node; }
class GameManager;
class MatchManager;
class MissionManager;
class UIInGame;

struct InGameScene {
  eng::Node* root = nullptr;
  GameManager* game = nullptr;
  MatchManager* match = nullptr;
  MissionManager* goals = nullptr;
  UIInGame* hud = nullptr;

  // Builds it in the current (empty) scene and hands the frame its answers
  // (no network time is asked for).
  static InGameScene Build();
  // Runs the game manager's loading (record, tables, texts) to its end.
  bool Load(eng::Engine& engine) const;
};
