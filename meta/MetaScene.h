#pragma once
// The meta game's part of the game scene: its popup classes, the desktop
// services, the interface fit, the stage list, the world map and the garden.
namespace Scenes { struct GameScene; }
class ReportsPort;

namespace MetaScene {
// Registers the meta popups' classes with the dialog manager (once per run is enough).
void RegisterDialogs();
// What a level played on its own needs of the meta game: the popup classes
// (a continue may open the coin shop) and the desktop services.
void AddToLevelScene();
// Everything of the meta game, added to a game scene being built.
void AddToGameScene(Scenes::GameScene& scene);
// The meta game's end-of-level reports (a special stage's bonus air goes to
// the garden).
ReportsPort& Reports();
}  // namespace MetaScene
