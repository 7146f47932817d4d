#pragma once
// The meta game's part of the game scene: its popup classes, the desktop
// services, the interface fit, the stage list and the world map.
namespace Scenes { struct GameScene; }

namespace MetaScene {
// Registers the meta popups' classes with the dialog manager (once per run is enough).
void RegisterDialogs();
// Everything of the meta game, added to a game scene being built.
void AddToGameScene(Scenes::GameScene& scene);
}  // namespace MetaScene
