/*
 * Turns a piece or layer kind into something visible. ShowPicture splits a name into atlas and
 * sprite, and Draw checks on each call whether that picture exists, so art takes over without a
 * new call here. ApplyItemLook and ApplyPanelLook don't draw: they store a shape, colour and size
 * in the picture's fallback fields, which Draw reads only when the art is missing, and they also
 * set the node's rotation or position. ApplyItemLook asks the atlas about the picture's current
 * name, so ShowPicture has to run before it.
 */
#include "board/BoardArt.h"

#include <cmath>
#include <vector>

#include "board/EffectsPort.h"
#include "engine/Atlas.h"

using eng::Color;
using eng::Vec2;

// Only the first slash splits the name, so "A/b/c" gives atlas "A" and sprite "b/c". The full text
// stays in picture_, which is how Draw tells a picture that was never named from one whose art is
// missing.
void BoardPicture::ShowPicture(const std::string& name) {
  picture_ = name;
  auto slash = name.find('/');
  if (slash == std::string::npos) Set("Board", name);
  else Set(name.substr(0, slash), name.substr(slash + 1));
}

void BoardPicture::Draw(eng::DrawContext& ctx) {
  // Without a name nothing is drawn or reported, even when the fallback fields are set.
  if (picture_.empty()) return;
  if (HasPicture()) {
    eng::Sprite::Draw(ctx);
    return;
  }
  // the stand-in below is told as any missing picture is, once a name
  ctx.renderer.NoteMissing(atlas() + "/" + spriteName(), this);
  std::vector<eng::LocalVertex> v;
  std::vector<int> idx;
  // Half the size, because every shape is built around the local origin: a size of 0.66 gives
  // corners at -0.33 and 0.33.
  const float h = fallbackSize * 0.5f;
  const Color c = fallbackColor;
  auto add = [&](Vec2 p, Color col) {
    v.push_back({p, {0, 0}, col});
    return int(v.size()) - 1;
  };
  // Splits the quad along the diagonal from a to cc, so the corners must be passed in order around
  // the outline; swapping two would make the triangles overlap and leave a gap.
  auto quad = [&](Vec2 a, Vec2 b, Vec2 cc, Vec2 d, Color col) {
    int i0 = add(a, col), i1 = add(b, col), i2 = add(cc, col), i3 = add(d, col);
    idx.insert(idx.end(), {i0, i1, i2, i0, i2, i3});
  };
  // Builds a disc when r0 is zero or less, otherwise a ring between r0 and r1. With n at 24 each
  // slice spans 15 degrees, and neighbouring slices repeat their shared edge vertices.
  auto fan = [&](int n, float r0, float r1, Color col) {
    for (int i = 0; i < n; ++i) {
      float a0 = 2 * eng::kPi * float(i) / float(n), a1 = 2 * eng::kPi * float(i + 1) / float(n);
      Vec2 o0{std::cos(a0), std::sin(a0)}, o1{std::cos(a1), std::sin(a1)};
      if (r0 <= 0) {
        // single triangles: a degenerate quad can be taken for a rectangle by the renderer
        int c0 = add({0, 0}, col), c1 = add(o0 * r1, col), c2 = add(o1 * r1, col);
        idx.insert(idx.end(), {c0, c1, c2});
      } else {
        quad(o0 * r0, o0 * r1, o1 * r1, o1 * r0, col);
      }
    }
  };
  switch (fallbackShape) {
    case Shape::Square: quad({-h, -h}, {h, -h}, {h, h}, {-h, h}, c); break;
    case Shape::Circle: fan(24, 0, h, c); break;
    case Shape::Ring: fan(24, h * 0.6f, h, c); break;
    case Shape::Diamond: quad({0, -h}, {h, 0}, {0, h}, {-h, 0}, c); break;
    // The bar is a fifth as tall as it is wide: size 0.62 gives 0.62 by 0.124.
    case Shape::Bar: quad({-h, -h * 0.2f}, {h, -h * 0.2f}, {h, h * 0.2f}, {-h, h * 0.2f}, c); break;
    case Shape::Frame: {
      // The top and bottom strips take the full width and the side strips fill only the height
      // between them. No corner is covered twice, so a translucent colour would stay even.
      float t = h * 0.22f;
      quad({-h, -h}, {h, -h}, {h, -h + t}, {-h, -h + t}, c);
      quad({-h, h - t}, {h, h - t}, {h, h}, {-h, h}, c);
      quad({-h, -h + t}, {-h + t, -h + t}, {-h + t, h - t}, {-h, h - t}, c);
      quad({h - t, -h + t}, {h, -h + t}, {h, h - t}, {h - t, h - t}, c);
      break;
    }
  }
  DrawLocal(ctx, nullptr, v, idx);
}

namespace {
Color Rgba(uint32_t v) { return Color::FromRGBA(v); }
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
}  // namespace

void ApplyItemLook(BoardPicture* p, ItemType t, ColorType c) {
  if (!p) return;
  using S = BoardPicture::Shape;
  // This colour is the default. Cases that assign col, such as Rainbow or CandyMine, look the same
  // whatever c is.
  Color col = EffectsPort::Get().GetColor(c);
  S shape = S::Circle;
  float size = 0.56f;
  switch (t) {
    case ItemType::Normal: break;
    case ItemType::RowBreaker:
    case ItemType::ColumnBreaker:
    case ItemType::Xbreaker:
    case ItemType::BonusBreaker: shape = S::Bar; size = 0.62f; break;
    case ItemType::Bomb:
    case ItemType::BonusBomb: shape = S::Square; size = 0.5f; break;
    case ItemType::Butterfly: shape = S::Diamond; break;
    case ItemType::Rainbow: shape = S::Ring; col = Rgba(0xf5f5f5ff); break;
    case ItemType::CandyBall: shape = S::Circle; col = Rgba(0xc98a4bff); break;
    case ItemType::Spiral: shape = S::Ring; col = Rgba(0x8e7dd6ff); break;
    case ItemType::JellyBear: shape = S::Diamond; size = 0.6f; break;
    case ItemType::TimeBomb: shape = S::Square; size = 0.46f; break;
    case ItemType::SurpriseBalloon: shape = S::Ring; break;
    case ItemType::SwirlyCandy: shape = S::Diamond; size = 0.48f; break;
    case ItemType::CandyMon: shape = S::Square; size = 0.6f; break;
    case ItemType::CandyMine: shape = S::Diamond; col = Rgba(0x404040ff); break;
    case ItemType::JuiceBottle: shape = S::Bar; size = 0.5f; break;
    // None and CombinableItemEnd also land here and keep the plain circle in the colour of c.
    default:
      if (IsMissionCandyKind(t)) {
        shape = S::Diamond;
        col = Rgba(0xffffffff);
      }
      break;
  }
  p->fallbackShape = shape;
  p->fallbackColor = col;
  p->fallbackSize = size;
  // the stand-in bar and cross show direction by turning; real art is drawn upright
  const bool standIn = !eng::Atlas::Has(p->atlas(), p->spriteName());
  // The last branch writes 0 rather than leaving the rotation alone, so a picture that showed a
  // column breaker before doesn't stay turned when it is reused for another kind.
  if (standIn && t == ItemType::ColumnBreaker) p->setLocalRotation(90);
  else if (standIn && t == ItemType::Xbreaker) p->setLocalRotation(45);
  else p->setLocalRotation(0);
}

// The grade has two meanings here: it picks the opacity of ice, syrup and biscuit, but is a colour
// number for RockCandy and MagicPotion, where grade 3 asks for GREEN.
void ApplyPanelLook(BoardPicture* p, PanelType t, int grade) {
  if (!p) return;
  using S = BoardPicture::Shape;
  S shape = S::Square;
  Color col = Rgba(0xffffffff);
  float size = kCellPictureSize;
  // Grade 2 and up is the denser look; 1, 0 and negative grades all get 0.55.
  float strength = grade > 1 ? 0.75f : 0.55f;
  switch (t) {
    case PanelType::Default_Full:
    case PanelType::Default_Default: col = Rgba(0x5a4a7aff); size = 0.7f; break;
    case PanelType::Default_Empty: col = Color::clear(); break;
    case PanelType::Fixed: col = Rgba(0x2a2a2aff); break;
    case PanelType::IceBlock: col = WithAlpha(Rgba(0xbfe9ffff), strength); break;
    case PanelType::LicoriceCage: shape = S::Frame; col = Rgba(0x222222ff); break;
    case PanelType::Syrup: col = WithAlpha(Rgba(0xff7fbfff), strength); break;
    case PanelType::CupCake: col = Rgba(0xe0a86aff); size = 0.64f; break;
    case PanelType::Biscuit: col = WithAlpha(Rgba(0xd9b47cff), strength); size = 0.7f; break;
    case PanelType::Jam: col = WithAlpha(Rgba(0xc0305aff), 0.5f); size = 0.7f; break;
    case PanelType::Chocolate: col = Rgba(0x6b3e23ff); size = 0.66f; break;
    case PanelType::Chocolate_Generator: shape = S::Ring; col = Rgba(0x4a2a16ff); break;
    case PanelType::RockCandy: shape = S::Diamond; col = EffectsPort::Get().GetColor(ColorType(grade)); break;
    case PanelType::MagicPotion: shape = S::Ring; col = EffectsPort::Get().GetColor(ColorType(grade)); break;
    case PanelType::CandyBox: col = Rgba(0xf06292ff); size = 0.64f; break;
    case PanelType::ColorChanger: shape = S::Frame; col = Rgba(0xffffffff); break;
    case PanelType::ConveyerBelt: shape = S::Frame; col = Rgba(0x9e9e9eff); break;
    case PanelType::BluePortal: shape = S::Bar; col = Rgba(0x2f7bffff); break;
    case PanelType::PinkPortal: shape = S::Bar; col = Rgba(0xff5fc8ff); break;
    case PanelType::MissionGoal: shape = S::Bar; col = Rgba(0x3dd17aff); break;
    case PanelType::JellyBearStart: shape = S::Bar; col = Rgba(0xffc04dff); size = 0.4f; break;
    case PanelType::Generator_Empty: shape = S::Frame; col = Rgba(0x777777ff); break;
    default:
      if (IsGeneratorKind(t)) {
        shape = S::Ring;
        col = Rgba(0xe0e0e0ff);
      } else if (IsArtifactKind(t)) {
        col = WithAlpha(Rgba(0xffd700ff), 0.45f);
      } else if (ToInt(t) >= ToInt(PanelType::GiantPastry_A) && ToInt(t) <= ToInt(PanelType::GiantPastry_D)) {
        col = Rgba(0xf3c1d6ff);
      } else if (ToInt(t) >= ToInt(PanelType::CandyTree_A) && ToInt(t) <= ToInt(PanelType::CandyTree_D)) {
        col = Rgba(0x2e8b57ff);
      }
      break;
  }
  // one tree object stands for its whole 2 by 2 block
  const bool tree = t == PanelType::CandyTree_A;
  // With a cell of 0.72 the square becomes 1.44 wide and its centre moves by 0.36 right and 0.36
  // down. It then spans -0.36 to 1.08 in x, exactly this cell and its right neighbour. Other kinds
  // have their position reset to zero, so a caller's own offset must be set after this call.
  if (tree) size = kCellPictureSize * 2;
  p->setLocalPosition(tree ? eng::Vec3{kCellPictureSize * 0.5f, -kCellPictureSize * 0.5f, 0} : eng::Vec3{});
  p->fallbackShape = shape;
  p->fallbackColor = col;
  p->fallbackSize = size;
}
