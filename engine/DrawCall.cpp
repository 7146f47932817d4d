/*
 * Draws one textured copy or one batch of triangles through SDL, changing the texture's blend mode
 * where a fade needs it and putting it back afterwards.
 */
#include "engine/DrawCall.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace eng {

void DrawPlainCopy(SDL_Renderer* sdl, const DrawCall& c) {
  SDL_Texture* tex = c.tex;
  SDL_BlendMode own = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(tex, &own);
  // an opaque picture drawn faded blends after all
  const SDL_BlendMode mode = own == SDL_BLENDMODE_NONE && c.mod[3] < 255 ? SDL_BLENDMODE_BLEND : own;
  SDL_SetTextureColorMod(tex, c.mod[0], c.mod[1], c.mod[2]);
  SDL_SetTextureAlphaMod(tex, c.mod[3]);
  SDL_SetTextureBlendMode(tex, mode);
  // The null source takes the whole texture; the null centre turns it about the middle of dst.
  SDL_RenderCopyExF(sdl, tex, nullptr, &c.dst, c.angle, nullptr, c.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
  // Tint and alpha belong to the texture, so they would leak into its next draw.
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_SetTextureBlendMode(tex, own);
}

void DrawPlainGeometry(SDL_Renderer* sdl, SDL_Texture* tex, const SDL_Vertex* v, int nv, const int* idx, int ni) {
  SDL_BlendMode own = SDL_BLENDMODE_BLEND;
  // Without a texture, own stays BLEND, so fade is false and no blend call gets null.
  if (tex) SDL_GetTextureBlendMode(tex, &own);
  const bool fade = own == SDL_BLENDMODE_NONE && std::any_of(v, v + nv, [](const SDL_Vertex& x) { return x.color.a < 255; });
  if (fade) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(sdl, tex, v, nv, idx, ni);
  if (fade) SDL_SetTextureBlendMode(tex, own);
}

}  // namespace eng
