#pragma once
// The services as the game composes them: the services' objects, the screens
// that answer them, the payer of watched videos and the meta game's outside
// (the cloud save through the game service), handed in while the scene lives.
#include "services/Services.h"

namespace Scenes { struct GameScene; }

namespace GameServices {
void AddToGameScene(Scenes::GameScene& scene, const Services::Backends& backends);
// The same services for a level played on its own (--level), after its
// scene is built: its video, the result's Watch x5, the shop's free coins
// and the reports of a clear, as a level from the map has them.
void AddToLevelScene(const Services::Backends& backends);
}  // namespace GameServices
