/*
 * Builds the whole scene in one call and leaves the rest to callbacks. A press on a piece makes
 * that piece hop; the button plays a sound, then makes the pieces hop in turn, with a burst of
 * sparks on each. The callbacks hold handles rather than plain pointers and test them before use,
 * since they run long after the build has returned and a node may be gone by then.
 */
#include "app/TestScene.h"

#include <array>
#include <filesystem>
#include <string>

#include "core/Pictures.h"
#include "core/Scenes.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Font.h"
#include "engine/Particles.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"

using namespace eng;

namespace {

constexpr float kCell = 0.72f;
constexpr const char* kTitleFont = "TestScene/Title";
constexpr std::array<const char*, 6> kPieces = {Pic("Common", "piece_red"),  Pic("Common", "piece_yellow"),
                                                Pic("Common", "piece_green"), Pic("Common", "piece_blue"),
                                                Pic("Common", "piece_purple"), Pic("Common", "piece_orange")};

// A little hop: up and squashed, then back.
void Bounce(Node* piece) {
  // The resting height is read from the live position below. A second hop begun in mid-air would
  // take the raised height as rest and leave the piece too high, so a press during a hop is
  // dropped.
  if (!piece || Tween::IsTweening(piece)) return;
  Vec3 at = piece->localPosition();
  auto seq = Tween::Sequence();
  // Each Join runs beside the Append before it, so the hop has three steps: 0.18 s up, 0.22 s down
  // and 0.12 s back to full scale, 0.52 s in all.
  seq.Append(Tween::LocalMoveY(piece, at.y + 0.35f, 0.18).SetEase(Ease::OutQuad))
      .Join(Tween::Scale(piece, Vec3{0.9f, 1.12f, 1}, 0.18))
      .Append(Tween::LocalMoveY(piece, at.y, 0.22).SetEase(Ease::InQuad))
      .Join(Tween::Scale(piece, Vec3{1.12f, 0.88f, 1}, 0.22))
      .Append(Tween::Scale(piece, 1.f, 0.12).SetEase(Ease::OutBack));
}

void Sparkle(Node* at) {
  auto* fx = at->AddChild<ParticleBundle>("Sparkle");
  fx->settings.burst = 14;
  fx->settings.atlas = "Common";
  fx->settings.sprite = Pic("Common", "spark");
  fx->settings.sizeStart = 0.32f;
  fx->settings.sizeEnd = 0.04f;
  fx->settings.speedMin = 1.2f;
  fx->settings.speedMax = 2.6f;
  fx->settings.lifetimeMin = 0.35f;
  fx->settings.lifetimeMax = 0.6f;
  fx->settings.colorEnd = {1, 0.95f, 0.6f, 0};
  fx->setLocalPosition({0, 0, -0.5f});
  // The burst removes its own node when it ends; otherwise each click would leave one more child
  // under the piece.
  fx->onFinished = [h = Handle<ParticleBundle>(fx)] {
    if (h) Node::Destroy(h.get());
  };
  fx->Play();
}

}  // namespace

void BuildTestScene() {
  Scenes::RegisterFonts();
  // A rounded face where the system has one; DejaVu Sans otherwise.
  const char* rounded = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";
  // With an error code the file test returns false on failure instead of throwing, so the fallback
  // font is taken.
  std::error_code ec;
  Fonts::Register(kTitleFont, std::filesystem::is_regular_file(rounded, ec) ? rounded : Fonts::kFallbackFile);

  // Board: six pieces on a 3x2 board, world units.
  auto* board = Node::Create<Node>("Board", nullptr);
  board->setLocalPosition({0, 0.6f, 0});
  std::vector<Node*> pieces;
  for (int i = 0; i < 6; ++i) {
    int col = i % 3, row = i / 3;
    // Columns are centred on x = 0 and rows on y = 0: i = 5 gives column 2, row 1, so x = 0.72 and
    // y = -0.36.
    Vec3 at{(float(col) - 1) * kCell, (0.5f - float(row)) * kCell, 0};
    auto* cell = board->AddChild<Sprite>("Cell", "Common", Pic("Common", "cell"), Vec2{kCell, kCell});
    cell->setLocalPosition({at.x, at.y, 1});
    auto* piece = board->AddChild<Sprite>(kPieces[size_t(i)], "Common", kPieces[size_t(i)], Vec2{0.62f, 0.62f});
    piece->setLocalPosition(at);
    auto* hit = piece->AddChild<Collider2D>("Collider");
    // The box is as large as the cell, not the 0.62 picture, so a press near the cell's edge still
    // counts.
    hit->SetBox({kCell, kCell});
    hit->onPointerPress = [h = Handle<Node>(piece)](const PointerEvent&) {
      if (h) Bounce(h.get());
    };
    pieces.push_back(piece);
  }

  // Interface: a title at the top, a panel with a button below the board.
  auto* ui = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* top = ui->AddChild<UIAnchor>("Top");
  top->Set(UIAnchor::Side::Top, {0, -170});
  auto* title = top->AddChild<Label>("Title", "Pralinor", kTitleFont, 96.f);
  title->SetGradient(Color::FromRGBA(0xfff6a8ff), Color::FromRGBA(0xff9d3cff));
  title->SetOutline(Color::FromRGBA(0x5a2a6eff), 6);
  auto* sub = top->AddChild<Label>("Subtitle", "drawing test", kTitleFont, 36.f);
  sub->setLocalPosition({0, -90, 0});
  sub->setColor(Color::FromRGBA(0xd8c8ffff));

  auto* bottom = ui->AddChild<UIAnchor>("Bottom");
  bottom->Set(UIAnchor::Side::Bottom, {0, 250});
  auto* panel = bottom->AddChild<UIPanel>("Panel");
  panel->setDepth(1);
  auto* bg = panel->AddChild<Sprite>("Background", "Common", Pic("Common", "panel"), Vec2{560, 300});
  bg->SetSliced(64);
  auto* hint = panel->AddChild<Label>("Hint", "Tap a piece, or the button", kTitleFont, 30.f);
  hint->setColor(Color::FromRGBA(0x7a4a3aff));
  hint->setLocalPosition({0, 80, 0});
  hint->setDepth(1);

  auto* button = panel->AddChild<UIButton>("Button");
  button->SetBox({300, 110});
  button->setLocalPosition({0, -30, 0});
  button->setDepth(2);
  auto* face = button->AddChild<Sprite>("Face", "Common", Pic("Common", "button"), Vec2{300, 110});
  face->SetSliced(48);
  face->setDepth(2);
  auto* text = button->AddChild<Label>("Text", "Bounce!", kTitleFont, 48.f);
  text->SetOutline(Color::FromRGBA(0x17702eff), 3);
  text->setDepth(3);
  button->SetTarget(face);

  auto* sound = ui->AddChild<AudioSource>("Sound");
  sound->setClip("popup");
  // The counter lives in the closure and wraps by the remainder: with six pieces the seventh click
  // returns to the first. A piece still hopping ignores the new hop but gets its sparks.
  button->onClick = [s = Handle<AudioSource>(sound), ps = std::vector<Handle<Node>>(pieces.begin(), pieces.end()),
                     n = 0]() mutable {
    if (s) s->Play();
    if (Node* p = ps[size_t(n++ % int(ps.size()))].get()) {
      Bounce(p);
      Sparkle(p);
    }
  };
  Debug::Log("test scene ready");
}
