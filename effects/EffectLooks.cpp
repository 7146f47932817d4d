/*
 * Builds the recipes from which effect objects are made: each PoolTemplate pairs a name with a
 * function that builds a small node tree under the parent it is given. Making the table creates no
 * nodes; that waits until one of those functions is called. A plain burst goes from Sys rows
 * through Bundle into a ParticleManager, while effects with named parts have their own builder
 * functions. Both routes pass through AddSystem, which lays down defaults and then lets a helper
 * such as Glow, Bits or Stream overwrite them. The board's templates are returned in a map by
 * name, and the interface ones live in function statics and are handed out by reference or
 * address.
 */
#include "effects/EffectLooks.h"

#include <functional>
#include <vector>

#include "effects/ItemEffect.h"
#include "effects/LineEffect.h"
#include "effects/ParticleManager.h"
#include "effects/RainbowConvertEffect.h"
#include "effects/SignEffect.h"
#include "effects/TwinLineEffect.h"

using eng::Color;
using Settings = eng::ParticleBundle::Settings;

namespace {

// A system: a picture (or sheet), and the settings that differ from a small burst.
struct Sys {
  // Held as a bare pointer and kept inside the template's function for as long as the template
  // lives, so it must point to a string literal or something equally long-lived. The same goes for
  // `sprite`.
  const char* name;
  const char* sprite;  // picture, or sheet prefix when `frames` > 0
  // Zero means one fixed picture. A positive count must match the number of pictures in the sheet,
  // since it is passed on unchanged as the system's frame count.
  int frames = 0;
  // May be empty, in which case the system keeps the defaults set by AddSystem.
  std::function<void(Settings&)> tweak;
};

// Adds one particle system as a child of `parent` and returns it, so the caller can keep the
// pointer in a field or list while the tree holds the node. Defaults are written first and the
// tweak runs last, so whatever the tweak sets wins.
FxSystem* AddSystem(eng::Node* parent, const Sys& s) {
  auto* fx = parent->AddChild<FxSystem>(s.name);
  Settings& st = fx->settings;
  st.atlas = kEffectAtlas;
  if (s.frames > 0) {
    // For a sheet the name is only a prefix: "shard" with 12 frames records the sheet and starts
    // the settings on "shard_0", so the system has a valid picture name even before a frame is
    // chosen.
    fx->sheet = s.sprite;
    fx->sheetFrames = s.frames;
    st.sprite = std::string(s.sprite) + "_0";
  } else {
    st.sprite = s.sprite;
  }
  st.burst = 10;
  // Glow and Stream never set gravity, so their particles float only because it is zeroed here.
  // Bits overwrites it.
  st.gravity = {0, 0};
  if (s.tweak) s.tweak(st);
  return fx;
}

// A bundle of systems; `total` > 0 plays sheet frames (`perIndex` a sheet index).
PoolTemplate Bundle(std::string name, std::vector<Sys> systems, int total = 0, int perIndex = 0, bool random = false,
                    int randomWidth = 0) {
  // Everything is captured by value because the function runs long after Bundle has returned. One
  // template can therefore build many objects, each from the same untouched list of systems.
  return {name, [name, systems, total, perIndex, random, randomWidth](eng::Node* parent) -> eng::Node* {
            auto* pm = parent->AddChild<ParticleManager>(name);
            // The list keeps the order of the rows, and its pointers refer to children of the
            // manager itself, so both go away together.
            for (const Sys& s : systems) pm->m_ListParticle.push_back(AddSystem(pm, s));
            // The sheet choice is switched on by the total alone. With 12 frames and 2 for an
            // index there is room for indexes 0 to 5; a bundle made with the default total of 0
            // leaves the choice off, whatever its systems use.
            pm->m_One_MatSystem = total > 0;
            pm->m_ImageTotalCnt = total;
            pm->m_ImageBundleCnt = perIndex;
            pm->m_ImageRandom = random;
            pm->m_ImageRandomCnt = randomWidth;
            return pm;
          }};
}

// Settings helpers: a glow that swells and fades, a ring, flying bits.
auto Glow(float size, float life, Color c = Color::white()) {
  // Returns a function rather than settings, so that it can be stored in a Sys row and applied
  // each time an object is built. The arguments are copied into it.
  return [=](Settings& s) {
    s.burst = 1;
    // With no speed the single particle stays where the effect is played, so only its size and
    // opacity change.
    s.speedMin = s.speedMax = 0;
    // Glow(0.8f, 0.3f) grows from 0.4 to 0.8 over 0.3 s. Both lifetime limits are equal, so the
    // timing does not vary between plays.
    s.sizeStart = size * 0.5f;
    s.sizeEnd = size;
    s.lifetimeMin = s.lifetimeMax = life;
    s.colorStart = c;
    // The end colour keeps the same red, green and blue and drops only the alpha; fading to plain
    // zero would darken the picture on its way out.
    s.colorEnd = {c.r, c.g, c.b, 0};
  };
}
auto Bits(int n, float speed, float size, float life, Color c = Color::white(), float gravity = -5, float spin = 360) {
  // Speeds and lifetimes are given as their upper limits, and the lower ones are derived. Bits(6,
  // 3, 0.2f, 0.6f) sends out 6 pieces at 1.5 to 3, shrinking from 0.2 to 0.08 and living 0.36 to
  // 0.6 s.
  return [=](Settings& s) {
    s.burst = n;
    s.speedMin = speed * 0.5f;
    s.speedMax = speed;
    s.sizeStart = size;
    s.sizeEnd = size * 0.4f;
    s.lifetimeMin = life * 0.6f;
    s.lifetimeMax = life;
    // Only the y part is used. The default of -5 pulls pieces towards negative y; the smoke
    // systems pass a small positive number instead and so drift the other way.
    s.gravity = {0, gravity};
    s.spinMax = spin;
    s.colorStart = c;
    s.colorEnd = {c.r, c.g, c.b, 0};
  };
}
auto Stream(float rate, float duration, float size, float life, Color c = Color::white()) {
  return [=](Settings& s) {
    // Two particles appear at once and the rest follow at `rate`. Stream(40, 0.5f, 0.2f, 0.3f)
    // gives about 2 + 40 * 0.5 = 22 in all, and the last of them is gone by 0.5 + 0.3 = 0.8 s.
    s.burst = 2;
    s.rate = rate;
    s.duration = duration;
    // The speeds are fixed and low, so a stream stays near its source and reads as a trail when
    // that source moves.
    s.speedMin = 0.2f;
    s.speedMax = 0.8f;
    s.sizeStart = size;
    s.sizeEnd = size * 0.2f;
    s.lifetimeMin = life * 0.5f;
    s.lifetimeMax = life;
    s.colorStart = c;
    s.colorEnd = {c.r, c.g, c.b, 0};
  };
}

constexpr Color kGold{1.f, 0.87f, 0.35f, 1};
constexpr Color kCream{1.f, 0.96f, 0.82f, 1};

// Here each system goes into its own field instead of a shared list, so ItemEffect can address
// them one by one. A system added to the tree without a field would have no pointer to reach it
// by.
PoolTemplate DefaultEffect() {
  return {"PF_DefaultEffect", [](eng::Node* parent) -> eng::Node* {
            auto* e = parent->AddChild<ItemEffect>("PF_DefaultEffect");
            e->touch = AddSystem(e, {"touch", "fx_ring", 0, Glow(0.8f, 0.3f)});
            e->Switching_Circle = AddSystem(e, {"Switching_Circle", "fx_ring", 0, Glow(0.9f, 0.35f)});
            e->Switching_Shine = AddSystem(e, {"Switching_Shine", "fx_shine", 0, Glow(0.9f, 0.4f, kCream)});
            e->brustRing = AddSystem(e, {"brustRing", "fx_ring", 0, Glow(1.2f, 0.35f)});
            e->Piece = AddSystem(e, {"Piece", "fx_star", 0, Bits(6, 3, 0.2f, 0.6f)});
            e->Powder = AddSystem(e, {"Powder", "fx_powder", 0, Bits(12, 2.5f, 0.16f, 0.7f, Color::white(), -2, 90)});
            e->Symbol = AddSystem(e, {"Symbol", "fx_star", 0, Glow(0.5f, 0.3f)});
            e->Flash = AddSystem(e, {"Flash", "fx_glow", 0, Glow(1.0f, 0.25f)});
            return e;
          }};
}

// Builds four beams, each with two overlays, and four shots with trails, all hidden at first.
PoolTemplate Twin() {
  return {"PF_TwinLineEffect", [](eng::Node* parent) -> eng::Node* {
            auto* t = parent->AddChild<TwinLineEffect_test>("PF_TwinLineEffect");
            t->m_ListLineSpr = {"line_beam", "line_beam", "line_beam", "line_beam",
                                "line_beam", "line_beam", "line_beam"};
            // These pictures differ by colour, whereas the seven beam entries above all name the
            // same one.
            t->m_ListLineShotSpr = {"line_shot_red",  "line_shot_yellow", "line_shot_green",
                                    "line_shot_blue", "line_shot_purple", "line_shot_orange"};
            t->InitializedColor = {1.f, 0.97f, 0.86f, 1.f};
            // each beam lies with its local y along its line
            auto beam = [&](const char* n, float rot) {
              // The two overlays are children of the beam with the same picture and size, so they
              // take on its rotation and its visibility. Their names come from the beam's: "LineX"
              // gives "LineX_Alpha" and "LineX_Beta".
              auto* b = t->AddChild<eng::Sprite>(n, kEffectAtlas, "line_beam", eng::Vec2{0.62f, 0.14f});
              b->setLocalRotation(rot);
              b->AddChild<eng::Sprite>(std::string(n) + "_Alpha", kEffectAtlas, "line_beam", eng::Vec2{0.62f, 0.14f});
              b->AddChild<eng::Sprite>(std::string(n) + "_Beta", kEffectAtlas, "line_beam", eng::Vec2{0.62f, 0.14f});
              // A fresh object shows no beam until one is switched on, which lets one object serve
              // every direction.
              b->SetActive(false);
              return b;
            };
            // The picture's long way is local y, so 90 degrees lays it along the horizontal and 0
            // leaves it upright. The two diagonals lean 45 degrees to either side.
            t->LineX = beam("LineX", 90);
            t->LineY = beam("LineY", 0);
            t->LineCL = beam("LineCL", 45);
            t->LineCR = beam("LineCR", -45);
            // Names count from 1 and the arrays from 0: "LineShot1" and its trail are both stored
            // at index 0. The same index must be used for a shot and its trail.
            for (int i = 0; i < 4; ++i) {
              auto* s = t->AddChild<eng::Sprite>("LineShot" + std::to_string(i + 1), kEffectAtlas, "line_shot_red",
                                                 eng::Vec2{0.42f, 0.42f});
              // the trail streams back from the shot's tail
              t->LineFollow[size_t(i)] = AddSystem(s, {"LineFollow", "fx_spark", 0, [](Settings& st) {
                                                         // The trail is a child of the shot and not of the
                                                         // whole effect, so it moves, turns and hides with
                                                         // that shot.
                                                         st.burst = 3;
                                                         st.rate = 60;
                                                         st.duration = 0.4f;
                                                         // Angles count from local x, so 270 points along
                                                         // negative local y, behind a shot that travels along
                                                         // its own positive y.
                                                         st.angle = 270;
                                                         st.spread = 20;
                                                         st.speedMin = 4;
                                                         st.speedMax = 9;
                                                         st.sizeStart = 0.26f;
                                                         st.sizeEnd = 0.04f;
                                                         st.lifetimeMin = 0.15f;
                                                         st.lifetimeMax = 0.3f;
                                                         st.colorEnd = {1, 1, 1, 0};
                                                       }});
              // The shot is 0.42 long, so its tail end lies 0.21 behind the middle. Starting 0.1
              // back puts the sparks' source inside the picture, and no gap shows between shot and
              // trail.
              t->LineFollow[size_t(i)]->setLocalPosition({0, -0.1f, 0.05f});
              s->SetActive(false);
              t->LineShot[size_t(i)] = s;
            }
            // Must stay last: run any earlier, it would find beams, shots or trails that have not
            // been assigned yet.
            t->Wire();
            return t;
          }};
}

PoolTemplate LineBurst() {
  return {"PF_LineEffect", [](eng::Node* parent) -> eng::Node* {
            auto* l = parent->AddChild<LineEffect>("PF_LineEffect");
            // Kept in a field and hidden at once, so lending the object shows nothing until the
            // burst is asked for.
            l->LineBig_Sprite = l->AddChild<eng::Sprite>("LineBig_Sprite", kEffectAtlas, "line_burst",
                                                         eng::Vec2{2.6f, 2.6f});
            l->LineBig_Sprite->SetActive(false);
            return l;
          }};
}

PoolTemplate Link() {
  return {"PF_RainbowConvertEffect", [](eng::Node* parent) -> eng::Node* {
            auto* r = parent->AddChild<RainbowConvertEffect>("PF_RainbowConvertEffect");
            r->WorldModule = AddSystem(r, {"WorldModule", "link", 6, [](Settings& s) {
                                             s.burst = 1;
                                             // One particle that does not fly off by itself: it
                                             // shrinks slightly from 0.55 to 0.45 over 0.6 s.
                                             s.speedMin = s.speedMax = 0;
                                             s.sizeStart = 0.55f;
                                             s.sizeEnd = 0.45f;
                                             s.lifetimeMin = s.lifetimeMax = 0.6f;
                                             s.spinMax = 540;
                                             // Ends at an alpha of 0.3 rather than 0, so the
                                             // picture is still visible when its time is up.
                                             s.colorEnd = {1, 1, 1, 0.3f};
                                           }});
            // Set on the system after it is made because it belongs to FxSystem and not to the
            // settings, which are all a tweak can reach.
            r->WorldModule->sheetAnimation = true;
            // The field and the node have different names, so a search of the tree has to ask for
            // "Sparkle".
            r->Trail = AddSystem(r, {"Sparkle", "fx_spark", 0, Stream(40, 0.5f, 0.2f, 0.3f, kCream)});
            return r;
          }};
}

PoolTemplate Sign() {
  return {"PF_SignEffect", [](eng::Node* parent) -> eng::Node* {
            auto* s = parent->AddChild<SignEffect>("PF_SignEffect");
            // Made without atlas, picture or size; an effect that is only built has nothing to
            // show.
            s->m_Sr = s->AddChild<eng::Sprite>("Sprite");
            return s;
          }};
}

PoolTemplate Ghost() {
  return {"PF_GhostEffect", [](eng::Node* parent) -> eng::Node* {
            auto* g = parent->AddChild<GhostEffect>("PF_GhostEffect");
            // No field keeps this sprite, so the tree is the only way to reach it. The wisp is
            // kept, because it is a system that has to be played.
            g->AddChild<eng::Sprite>("Ghost", kEffectAtlas, "ghost", eng::Vec2{0.6f, 0.6f});
            g->Wisp = AddSystem(g, {"Wisp", "fx_powder", 0, Stream(30, 1.0f, 0.22f, 0.4f, {0.85f, 0.9f, 1, 0.8f})});
            return g;
          }};
}

}  // namespace

// Collects all board effects under their names. These names are the strings EffectManager asks
// for, so a renamed or misspelt entry still compiles and shows up only as a logged error when the
// effect is first requested.
std::map<std::string, PoolTemplate> MakeEffectTemplates() {
  std::vector<PoolTemplate> all = {
      DefaultEffect(),
      Twin(),
      LineBurst(),
      Link(),
      Sign(),
      Ghost(),
      // shards in the piece colour: two frames a colour (big shards, chips)
      Bundle("PF_DefaultPiece",
             {{"Shards", "shard", 12, Bits(6, 3.2f, 0.26f, 0.55f)},
              {"Chips", "shard", 12, Bits(8, 4.f, 0.14f, 0.45f)},
              {"Glow", "fx_glow", 0, Glow(0.9f, 0.22f)}},
             12, 2),
      Bundle("PF_TimeBombEffect",
             {{"Shards", "shard", 12, Bits(10, 4.f, 0.28f, 0.7f)},
              {"Chips", "shard", 12, Bits(10, 5.f, 0.14f, 0.5f)},
              {"Smoke", "fx_smoke", 0, Bits(5, 0.8f, 0.7f, 0.9f, {1, 1, 1, 0.7f}, 0.5f, 60)}},
             12, 2),
      Bundle("PF_CrackerEffect",
             {{"Shards", "shard", 12, Bits(8, 3.5f, 0.3f, 0.65f)}, {"Chips", "shard", 12, Bits(10, 4.5f, 0.16f, 0.5f)}},
             12, 2),
      Bundle("PF_BombEffect",
             {{"Ring", "fx_ring", 0, Glow(2.6f, 0.4f)},
              {"Flash", "fx_glow", 0, Glow(2.2f, 0.3f, kCream)},
              {"Stars", "fx_star", 0, Bits(14, 5.f, 0.3f, 0.6f, kGold, -3)},
              {"Smoke", "fx_smoke", 0, Bits(6, 1.2f, 0.8f, 0.9f, {1, 1, 1, 0.6f}, 0.5f, 60)}}),
      Bundle("PF_BombBombEffect",
             {{"Ring", "fx_ring", 0, Glow(4.2f, 0.5f)},
              {"Flash", "fx_glow", 0, Glow(3.6f, 0.4f, kCream)},
              {"Stars", "fx_star", 0, Bits(24, 7.f, 0.36f, 0.7f, kGold, -3)},
              {"Smoke", "fx_smoke", 0, Bits(10, 1.8f, 1.1f, 1.1f, {1, 1, 1, 0.6f}, 0.5f, 60)}}),
      Bundle("PF_BombBigEffect",
             {{"Ring", "fx_ring", 0, Glow(4.8f, 0.55f)},
              {"Flash", "fx_glow", 0, Glow(4.f, 0.45f, kCream)},
              {"Stars", "fx_star", 0, Bits(28, 8.f, 0.4f, 0.8f, kGold, -3)}}),
      Bundle("PF_BigBrustEffect",
             {{"Ring", "fx_ring", 0, Glow(6.f, 0.6f)},
              {"Flash", "fx_glow", 0, Glow(5.f, 0.5f, kCream)},
              {"Smoke", "fx_smoke", 0, Bits(14, 2.5f, 1.4f, 1.2f, {1, 1, 1, 0.6f}, 0.5f, 60)}}),
      // rainbow sparkles: each system on a random colour of the gem sheet
      Bundle("PF_RainbowRainbowEffect",
             {{"GemsA", "gem", 6, Bits(10, 3.f, 0.3f, 0.9f, Color::white(), 0)},
              {"GemsB", "gem", 6, Bits(10, 2.f, 0.24f, 1.f, Color::white(), 0)},
              {"Glow", "fx_glow", 0, Glow(2.4f, 0.8f)}},
             6, 1, true, 6),
      Bundle("PF_RainbowBigBrustEffect",
             {{"GemsA", "gem", 6, Bits(20, 7.f, 0.36f, 0.9f, Color::white(), -2)},
              {"GemsB", "gem", 6, Bits(20, 5.f, 0.3f, 1.f, Color::white(), -2)},
              {"GemsC", "gem", 6, Bits(20, 3.f, 0.26f, 1.1f, Color::white(), -2)},
              {"Ring", "fx_ring", 0, Glow(6.f, 0.6f)}},
             6, 1, true, 6),
      Bundle("PF_MagicColorEffect",
             {{"GemsA", "gem", 6, Bits(8, 2.5f, 0.24f, 0.7f, Color::white(), 0)},
              {"GemsB", "gem", 6, Bits(8, 1.8f, 0.2f, 0.8f, Color::white(), 0)}},
             6, 1, true, 6),
      Bundle("PF_SpiralEffect",
             {{"Swirl", "fx_swirl", 0, Glow(1.4f, 0.5f)}, {"Sprinkles", "fx_sprinkle", 0, Bits(12, 3.5f, 0.2f, 0.6f)}}),
      Bundle("PF_DonutEffect",
             {{"Ring", "fx_ring", 0, Glow(1.3f, 0.35f, {1, 0.8f, 0.9f, 1})},
              {"Sprinkles", "fx_sprinkle", 0, Bits(14, 3.5f, 0.2f, 0.6f)}}),
      Bundle("PF_CashItemEffect",
             {{"Flash", "fx_glow", 0, Glow(1.6f, 0.3f, kCream)}, {"Stars", "fx_star", 0, Bits(12, 4.f, 0.3f, 0.6f, kGold)}}),
      Bundle("PF_SmokeEffect", {{"Smoke", "fx_smoke", 0, Bits(8, 1.4f, 0.8f, 0.8f, {1, 1, 1, 0.8f}, 0.8f, 60)}}),
      Bundle("PF_ButterflyEffect", {{"Trail", "fx_spark", 0, Stream(30, 1.2f, 0.24f, 0.4f)}}),
      // layer crumbs: one frame a grade left
      Bundle("PF_WaferEffect",
             {{"Crumbs", "crumb", 3, Bits(9, 3.f, 0.24f, 0.7f)},
              {"Dust", "fx_powder", 0, Bits(8, 1.5f, 0.2f, 0.6f, {0.95f, 0.8f, 0.55f, 0.8f}, -1, 60)}},
             3, 1),
      Bundle("PF_BreadEffect",
             {{"Crumbs", "cake", 5, Bits(9, 3.f, 0.26f, 0.7f)},
              {"Dust", "fx_powder", 0, Bits(8, 1.5f, 0.2f, 0.6f, {1, 0.85f, 0.9f, 0.8f}, -1, 60)}},
             5, 1),
      Bundle("PF_CakeEffect",
             {{"Crumbs", "cake", 5, Bits(12, 3.5f, 0.3f, 0.8f)}, {"Flash", "fx_glow", 0, Glow(1.6f, 0.3f, kCream)}}, 5, 1),
      Bundle("PF_LollyCageEffect",
             {{"Bits", "licorice", 3, Bits(8, 3.f, 0.3f, 0.6f)}, {"Ring", "fx_ring", 0, Glow(1.1f, 0.3f)}}, 3, 1),
      Bundle("PF_IceCageEffect",
             {{"Shards", "ice", 3, Bits(10, 3.5f, 0.26f, 0.7f)},
              {"Frost", "fx_powder", 0, Bits(10, 1.5f, 0.2f, 0.6f, {0.85f, 0.95f, 1, 0.9f}, -1, 60)}},
             3, 1),
      Bundle("PF_IceCreamEffect",
             {{"Chunks", "choco", 3, Bits(9, 3.f, 0.26f, 0.7f)},
              {"Dust", "fx_powder", 0, Bits(8, 1.5f, 0.2f, 0.6f, {0.6f, 0.4f, 0.3f, 0.8f}, -1, 60)}},
             3, 1),
      Bundle("PF_BottleEffect", {{"Glass", "glass", 4, Bits(9, 3.5f, 0.24f, 0.6f)}}, 4, 1),
      Bundle("PF_BottleShine", {{"Shine", "fx_spark", 0, Stream(20, 1.5f, 0.3f, 0.4f, kCream)}}),
      Bundle("PF_JamEffect",
             {{"Splat", "fx_jam", 0, Glow(0.9f, 0.4f)},
              {"Drops", "fx_jam", 0, Bits(6, 2.f, 0.16f, 0.5f, Color::white(), -6, 0)}}),
      Bundle("PF_S_TreeEffect",
             {{"Paper", "fx_paper", 0, Bits(10, 3.f, 0.24f, 0.8f, Color::white(), -4, 540)},
              {"Stars", "fx_star", 0, Bits(6, 2.f, 0.2f, 0.5f, kGold)}}),
      Bundle("PF_JewelTreeEffect",
             {{"Leaves", "fx_leaf", 0, Bits(6, 2.f, 0.26f, 0.7f, Color::white(), -3, 270)},
              {"Glow", "fx_glow", 0, Glow(1.f, 0.3f, kCream)}}),
      Bundle("PF_ItemChangeEffect",
             {{"Flash", "fx_glow", 0, Glow(1.4f, 0.3f)},
              {"Ring", "fx_ring", 0, Glow(1.2f, 0.35f, kCream)},
              {"Stars", "fx_star", 0, Bits(6, 2.f, 0.22f, 0.5f, kGold, 0)}}),
      Bundle("PF_BonusItemChangeEffect",
             {{"Flash", "fx_glow", 0, Glow(1.5f, 0.35f, kGold)}, {"Stars", "fx_star", 0, Bits(10, 3.f, 0.26f, 0.6f, kGold, 0)}}),
      Bundle("PF_Combine_TileEffect", {{"Tile", "fx_tile", 0, Glow(0.9f, 0.3f, kCream)}}),
      Bundle("PF_Brust_TileEffect", {{"Chips", "fx_powder", 0, Bits(6, 2.f, 0.2f, 0.4f, kCream, 0, 90)}}),
      // the beam's bursts: sparks along the bundle's forward (local x) axis
      Bundle("PF_LineParticle", {{"Sparks", "fx_spark", 0,
                                  [](Settings& s) {
                                    s.burst = 6;
                                    // Zero keeps the sparks on local x, so whoever plays the
                                    // bundle aims it by turning the whole node.
                                    s.angle = 0;
                                    s.spread = 24;
                                    s.speedMin = 3;
                                    s.speedMax = 6;
                                    s.sizeStart = 0.24f;
                                    s.sizeEnd = 0.03f;
                                    s.lifetimeMin = 0.25f;
                                    s.lifetimeMax = 0.45f;
                                    s.colorStart = kCream;
                                    // Shifts from cream to a warmer yellow while fading, unlike
                                    // the helpers, which keep one colour throughout.
                                    s.colorEnd = {1, 0.9f, 0.5f, 0};
                                  }}}),
      Bundle("PF_LineParticleCenter",
             {{"Flash", "fx_glow", 0, Glow(1.3f, 0.3f, kCream)}, {"Ring", "fx_ring", 0, Glow(1.1f, 0.3f)}}),
  };
  std::map<std::string, PoolTemplate> byName;
  // The key is copied before the template is moved from, because a pair builds its first member
  // before its second. When two entries share a name the first one stays and the later one is
  // dropped without a message.
  for (PoolTemplate& t : all) byName.emplace(t.name, std::move(t));
  return byName;
}

// The template is a static, made on the first call and the same object ever after, so its address
// can be kept by whoever lends from it.
const PoolTemplate& BonusTimeSparkleTemplate() {
  // a second of twinkles flying out past her outline, each gone half a
  // second later, and a halo wider than her picture
  static const PoolTemplate t = Bundle(
      "PF_BonusTime_Effect1", {{"Twinkles", "fx_star", 0,
                               [](Settings& s) {
                                 // Bits returns a function, which is applied to `s` on the spot.
                                 // It leaves rate and duration alone, so the two lines after it
                                 // turn the burst into a burst plus a stream: 12 at once and about
                                 // 24 more over the second. The fastest twinkle covers at most 560
                                 // * 0.5 = 280 units.
                                 Bits(12, 560, 46, 0.5f, kGold, 0, 180)(s);
                                 s.rate = 24;
                                 s.duration = 1.0f;
                               }},
                              {"Glow", "fx_glow", 0, Glow(760, 1.0f, {1, 0.95f, 0.8f, 0.9f})}});
  return t;
}

// Callers must check for null, which is the answer for any theme without a celebration. The first
// call makes both templates, whatever theme it asks for.
const PoolTemplate* SpecialStageEffectTemplate(SpecialLevelTheme theme) {
  // Pieces leave at 450 to 900 and live 0.84 to 1.4 s. With a pull of -500, one thrown straight up
  // at 900 has slowed to 200 after 1.4 s, so the fastest are still rising when they vanish.
  static const PoolTemplate hell = Bundle(
      "PF_SpecialStage_Hell", {{"Embers", "fx_spark", 0, Bits(46, 900, 46, 1.4f, {1, 0.45f, 0.2f, 1}, -500, 180)},
                               {"Flash", "fx_glow", 0, Glow(700, 0.6f, {1, 0.55f, 0.3f, 0.9f})}});
  // Uses the same counts, speeds and times as the other theme; only the picture and the colours
  // differ, so a change of timing has to be made in both.
  static const PoolTemplate gold = Bundle(
      "PF_SpecialStage_Gold", {{"Coins", "fx_star", 0, Bits(46, 900, 46, 1.4f, kGold, -500, 180)},
                               {"Flash", "fx_glow", 0, Glow(700, 0.6f, {1, 0.93f, 0.6f, 0.9f})}});
  switch (theme) {
    case SpecialLevelTheme::Hell: return &hell;
    case SpecialLevelTheme::Gold: return &gold;
    default: return nullptr;
  }
}
