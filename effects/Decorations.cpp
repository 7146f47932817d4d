/*
 * Provides small animated decorations and the Decorate functions that assemble them. The node
 * types read their public fields when they start or are enabled, so the builders must fill those
 * in first; CandyTitle and Heroine keep their nodes inactive until this is done. Gulls and title
 * letters draw their variation from Random::Looks.
 */
#include "effects/Decorations.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/Pictures.h"
#include "engine/Atlas.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Time.h"

// Runs each time the node is shown, so a changed WinPlay takes effect at the next showing. Without
// an animator nothing happens.
void PlayAni::OnEnable() {
  if (animator) animator->SetBool("Win", WinPlay);
}

// The step is scaled by the frame time, so the rate does not depend on the frame rate: speed 60
// over 0.02 s turns by 1.2.
void Rotate::Update() { setLocalRotation(localRotation() + speed * eng::Time::deltaTime()); }

// Finds the frames by listing the atlas's folder under Art. A folder that cannot be opened gives
// an empty list through ec instead of an exception.
std::vector<std::string> SeagullAnimation::FramesWithPrefix(const std::string& atlas, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(eng::Resources::Root()) / "Art" / atlas;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string stem = e.path().stem().string();
    const std::string ext = e.path().extension().string();
    if ((ext == ".svg" || ext == ".png") && stem.rfind(prefix, 0) == 0) out.push_back(stem);
  }
  // The order is that of text, so a "_10" would come before a "_2". Sorting also puts equal names
  // side by side for unique, which keeps one when a frame exists both as .svg and .png.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void SeagullAnimation::ShowFrame() {
  // Also covers an empty frame list, where index_ is 0.
  if (index_ < 0 || index_ >= int(frames_.size())) return;
  setSpriteName(frames_[size_t(index_)]);
  if (isPixelSnap) MakePixelPerfect();
}

void SeagullAnimation::Start() {
  frames_ = FramesWithPrefix(atlas(), strPrefix);
  index_ = 0;
  accumulator_ = 0;
  playing_ = !frames_.empty();
  // The gull starts in motion, and its first rest comes after 5 s; later spans are random.
  toggleTime = 5;
  currentTime = 0;
  ShowFrame();
}

void SeagullAnimation::Update() {
  // rests and frames follow unscaled time; a long frame counts as 1 s
  const float dt = std::min(1.f, eng::Time::unscaledDeltaTime());
  eng::Random& rnd = eng::Random::Looks();
  currentTime += dt;
  if (currentTime >= toggleTime) {
    currentTime = 0;
    playing_ = !playing_;
    // The new span is chosen for the state just entered, from the animation range or the pause
    // range.
    toggleTime = playing_ ? rnd.Range(minAnimationTime, maxAnimationTime) : rnd.Range(minPauseTime, maxPauseTime);
  }
  if (!playing_ || frames_.size() < 2 || framerate <= 0) return;
  accumulator_ += dt;
  const float step = 1.f / float(framerate);
  // Catches up on long frames: at a framerate of 10 the step is 0.1, so 0.25 s advances two frames
  // and leaves 0.05 for next time.
  while (accumulator_ > step) {
    accumulator_ -= step;
    if (++index_ >= int(frames_.size())) {
      index_ = 0;
      // Without isLoop the frames stop after one pass, back at the first, until the timer above
      // flips playing_ again.
      if (!isLoop) playing_ = false;
    }
  }
  ShowFrame();
}

void spriteAlpha::Start() {
  eng::Sprite* s = target ? target : GetComponentInChildren<eng::Sprite>(true);
  if (!s) return;
  // from -1 to 1: below zero shows nothing, so the fade-in is the second half
  eng::Handle<eng::Sprite> h(s);
  eng::Tween::To([] { return -1.f; },
                 [h](float a) {
                   if (eng::Sprite* sp = h.get()) {
                     eng::Color c = sp->color();
                     // The value -0.4 gives alpha 0, and 0.4 gives alpha 0.4.
                     c.a = std::max(0.f, a);
                     sp->setColor(c);
                   }
                 },
                 1.f, 0.2)
      .From(-1.f)
      .SetEase(eng::Ease::Linear)
      .SetTarget(s);
}

// Picks the letters that move and shuffles images among them; the others keep theirs. rList holds
// their indices in sprites and is cleared first, so a repeated call adds no duplicates.
void TitleTextAnim::Setup() {
  setUp_ = true;
  eng::Random& rnd = eng::Random::Looks();
  rList.clear();
  for (size_t i = 0; i < sprites.size(); ++i) {
    Letter& l = sprites[i];
    if (!l.sprite || !l.hasTween) continue;
    l.delay = tweenDelay;
    l.duration = rnd.Range(tweenRandomMinDuration, tweenRandomMaxDuration);
    rList.push_back(int(i));
  }
  // a uniform permutation of the images of the letters that bounce
  std::vector<int> order = rList;
  rnd.Shuffle(order);
  // All names are copied before any is assigned, or a later letter could pick up an image already
  // replaced. With rList 0, 1, 2 and order 2, 0, 1, letter 0 gets the image of letter 2 and letter
  // 1 that of letter 0.
  std::vector<std::string> names;
  for (const Letter& l : sprites) names.push_back(l.sprite ? l.sprite->spriteName() : std::string());
  for (size_t i = 0; i < order.size(); ++i) {
    eng::Sprite* s = sprites[size_t(rList[i])].sprite;
    s->setSpriteName(names[size_t(order[i])]);
    if (s->size().x == 0 && s->size().y == 0) s->MakePixelPerfect();
  }
}

void TitleTextAnim::OnEnable() {
  if (!setUp_) Setup();
  for (int i : rList) {
    Letter& l = sprites[size_t(i)];
    if (!l.sprite) continue;
    l.sprite->SetActive(true);
    const eng::Vec3 at = l.sprite->localPosition();
    // Two yoyo loops of half the duration go out and back: 0.8 s is 0.4 s each way, ending where
    // the letter began.
    eng::Tween::LocalMove(l.sprite, at + l.moveBy, l.duration / 2)
        .SetDelay(l.delay)
        .SetEase(eng::Ease::OutQuad)
        .SetLoops(2, eng::LoopType::Yoyo);
  }
}

namespace Decorate {

// Puts a Rotate holder in the target's place and hangs the target under it. Returns null when
// there is no target or it has no parent.
Rotate* Turning(eng::Node* target, float speed) {
  if (!target || !target->parent()) return nullptr;
  eng::Node* parent = target->parent();
  std::vector<eng::Node*> after;  // drawn over the target: they stay over its holder
  // Collected before AddChild, which puts the holder after all of them.
  for (int i = target->siblingIndex() + 1; i < parent->childCount(); ++i) after.push_back(parent->child(i));
  auto* r = parent->AddChild<Rotate>(target->name() + "Rotate");
  r->setLocalPosition(target->localPosition());
  r->speed = speed;
  // a turn in 6 s or slower is not followed: the window may step at its
  // calm pace while it turns
  if (std::abs(speed) <= kSlowTurn) {
    // The lambda takes itself as an argument so that it can recurse through all of the target's
    // descendants.
    auto mark = [](auto& self, eng::Node* n) -> void {
      if (auto* d = dynamic_cast<eng::Drawable*>(n)) d->setSlow(true);
      for (int i = 0; i < n->childCount(); ++i) self(self, n->child(i));
    };
    mark(mark, target);
  }
  target->SetParent(r, false);
  target->setLocalPosition({0, 0, 0});
  // Moving the later siblings to the end one by one keeps their order: A, B, C, holder becomes A,
  // C, holder, B and then A, holder, B, C.
  for (eng::Node* n : after) n->SetAsLastSibling();
  return r;
}

spriteAlpha* FadingIn(eng::Sprite* target) {
  if (!target) return nullptr;
  auto* a = target->AddChild<spriteAlpha>("spriteAlpha");
  // Needed because the fader is a child of the sprite; with no target, its Start would search
  // below itself.
  a->target = target;
  return a;
}

SeagullAnimation* Gull(eng::Node* parent, const std::string& name, eng::Vec3 at, float size) {
  auto* g = parent->AddChild<SeagullAnimation>(name);
  // Start takes the atlas from here and looks there for frames that begin with strPrefix.
  g->Set("UI", Pic("UI", "seagull_0"));
  g->setSize({size, size});
  g->strPrefix = "seagull_";
  g->framerate = 10;
  g->minAnimationTime = 1.5f;
  g->maxAnimationTime = 3.5f;
  g->minPauseTime = 1;
  g->maxPauseTime = 2.5f;
  g->setLocalPosition(at);
  return g;
}

TitleTextAnim* CandyTitle(eng::Node* parent, eng::Vec3 at, float pieceSize, float gap) {
  static const char* kCandies[] = {Pic("Board", "candy_red"),  Pic("Board", "candy_yellow"),
                                   Pic("Board", "candy_green"), Pic("Board", "candy_blue"),
                                   Pic("Board", "candy_purple"), Pic("Board", "candy_orange")};
  auto* t = parent->AddChild<TitleTextAnim>("CandyTitle");
  t->setLocalPosition(at);
  t->SetActive(false);  // its letters are in place before it first shows
  // Six letters span five steps, so the first lies 2.5 steps left of centre: size 60 and gap 10
  // place them from -175 to 175.
  const float step = pieceSize + gap, left = -step * 2.5f;
  for (int i = 0; i < 6; ++i) {
    auto* s = t->AddChild<eng::Sprite>(std::string("letter") + std::to_string(i), "Board", kCandies[i],
                                       eng::Vec2{pieceSize, pieceSize});
    s->setLocalPosition({left + step * float(i), 0, 0});
    TitleTextAnim::Letter l;
    l.sprite = s;
    l.moveBy = {0, pieceSize * 0.3f, 0};
    t->sprites.push_back(l);
  }
  t->tweenDelay = 0.2f;
  t->tweenRandomMinDuration = 0.6f;
  t->tweenRandomMaxDuration = 1.2f;
  // Runs before the node is shown, since OnEnable starts the bounces from the delays and durations
  // chosen here.
  t->Setup();
  t->SetActive(true);
  return t;
}

PlayAni* Heroine(eng::Node* parent, eng::Vec3 at, float size, bool win) {
  auto* holder = parent->AddChild<eng::Node>("Heroine");
  holder->setLocalPosition(at);
  holder->SetActive(false);  // PlayAni acts when shown: once its animator is set
  auto* look = holder->AddChild<eng::Sprite>("Look", "InGame", Pic("InGame", "heroine_0"), eng::Vec2{size, size});
  auto* anim = holder->AddChild<eng::Animator>("Animator");
  anim->AddState("Idle", 2.0, true).AddState("Win", 0.8, true).AddBool("Win");
  // The Win flag, which PlayAni sets, switches between the two states in both directions.
  anim->AddTransition("Idle", "Win", true, "Win").AddTransition("Win", "Win", false, "Idle");
  anim->SetDefaultState("Idle");
  eng::Handle<eng::Sprite> h(look);
  // The sampler holds a handle, so it does nothing once the sprite is gone.
  anim->SetSampler([h, size](const std::string& state, float t) {
    eng::Sprite* s = h.get();
    if (!s) return;
    // Only the fraction counts: 2.3 and 0.3 give the same pose.
    const float phase = t - std::floor(t);
    if (state == "Win") {
      // a cheer: arms up and a hop, twice a loop
      s->setSpriteName(phase < 0.5f ? Pic("InGame", "heroine_2") : Pic("InGame", "heroine_1"));
      // The absolute sine peaks at phases 0.25 and 0.75, which makes the two hops; a size of 200
      // rises by 12.
      s->setLocalPosition({0, size * 0.06f * std::fabs(std::sin(phase * 2 * eng::kPi)), 0});
    } else {
      s->setSpriteName(phase < 0.9f ? Pic("InGame", "heroine_0") : Pic("InGame", "heroine_1"));  // a blink
      s->setLocalPosition({0, 0, 0});
    }
  });
  auto* p = holder->AddChild<PlayAni>("PlayAni");
  p->animator = anim;
  p->WinPlay = win;
  holder->SetActive(true);
  return p;
}

}  // namespace Decorate
