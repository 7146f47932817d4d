#pragma once
// Our turned copy (engine/TurnedCopy.h) follows the software renderer's own
// arithmetic pixel for pixel, as one version of SDL does it; another SDL may
// draw a turned picture otherwise. The first software renderer made finds out
// whether the SDL in use draws as ours does, and where it does not, turned
// pictures are left to SDL.
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "engine/TurnedCopy.h"

namespace eng {

using TurnedDrawFn = void (*)(const TurnedDraw&, uint32_t*, int, const SDL_Rect&);

// A few small pictures turned, mirrored and tinted, drawn over a background
// by SDL's software renderer and by `draw` (ours; tests give another):
// whether every pixel is the same. `why`: where they differ.
bool TurnedCopyAgrees(TurnedDrawFn draw = DrawTurned, std::string* why = nullptr);

// Whether the software renderer turns pictures by our own turned copy: found
// by TurnedCopyAgrees the first time it is asked (logged when not), unless set.
bool OwnTurnedCopy();
void SetOwnTurnedCopy(bool on);

// Our turned draw of `src` (the picture at its drawn size) for SDL's copy of
// it to `dst`, turned `angle` degrees clockwise about its centre.
TurnedDraw TurnedFor(const uint32_t* src, const SDL_FRect& dst, double angle, bool flipY, const uint8_t mod[4]);

}  // namespace eng
