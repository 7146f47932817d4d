/*
 * Checks a triangle list once when it is set, so that drawing can hand it on unchecked, with an
 * atlas picture, a placeholder or no texture.
 */
#include "engine/Mesh.h"

#include "engine/Atlas.h"
#include "engine/Debug.h"

namespace eng {

bool Mesh::SetGeometry(std::vector<LocalVertex> vertices, std::vector<int> triangles) {
  Redraw::Mark();
  bool ok = triangles.size() % 3 == 0;
  // The sign is tested before the cast, which would turn -1 into a huge index.
  for (int i : triangles) ok = ok && i >= 0 && size_t(i) < vertices.size();
  if (!ok) {
    Debug::LogError(Debug::Str("Mesh '", name(), "': bad triangle list (", triangles.size(), " indices, ",
                               vertices.size(), " vertices)"));
    // The earlier geometry goes too, so a refused list does not leave the old shape on screen.
    verts_.clear();
    tris_.clear();
    return false;
  }
  verts_ = std::move(vertices);
  tris_ = std::move(triangles);
  return true;
}

void Mesh::Draw(DrawContext& ctx) {
  if (tris_.empty()) return;
  SDL_Texture* tex = nullptr;
  if (!sprite_.empty()) {
    if (const Texture* t = Atlas::GetTexture(ctx.renderer, atlas_, sprite_, pixels_)) {
      tex = t->tex;
    } else {
      ctx.renderer.NoteMissing(atlas_ + "/" + sprite_, this);
      tex = ctx.renderer.Placeholder();
    }
  }
  DrawLocal(ctx, tex, verts_, tris_);
}

}  // namespace eng
