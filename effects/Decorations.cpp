#include "effects/Decorations.h"

#include <algorithm>
#include <filesystem>

#include "engine/Atlas.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Time.h"

void PlayAni::OnEnable() {
  if (animator) animator->SetBool("Win", WinPlay);
}

void Rotate::Update() { setLocalRotation(localRotation() + speed * eng::Time::deltaTime()); }

std::vector<std::string> SeagullAnimation::FramesWithPrefix(const std::string& atlas, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(eng::Resources::Root()) / "Art" / atlas;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string stem = e.path().stem().string();
    const std::string ext = e.path().extension().string();
    if ((ext == ".svg" || ext == ".png") && stem.rfind(prefix, 0) == 0) out.push_back(stem);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void SeagullAnimation::ShowFrame() {
  if (index_ < 0 || index_ >= int(frames_.size())) return;
  setSpriteName(frames_[size_t(index_)]);
  if (isPixelSnap) MakePixelPerfect();
}

void SeagullAnimation::Start() {
  frames_ = FramesWithPrefix(atlas(), strPrefix);
  index_ = 0;
  accumulator_ = 0;
  playing_ = !frames_.empty();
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
    toggleTime = playing_ ? rnd.Range(minAnimationTime, maxAnimationTime) : rnd.Range(minPauseTime, maxPauseTime);
  }
  if (!playing_ || frames_.size() < 2 || framerate <= 0) return;
  accumulator_ += dt;
  const float step = 1.f / float(framerate);
  while (accumulator_ > step) {
    accumulator_ -= step;
    if (++index_ >= int(frames_.size())) {
      index_ = 0;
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
                     c.a = std::max(0.f, a);
                     sp->setColor(c);
                   }
                 },
                 1.f, 0.2)
      .From(-1.f)
      .SetEase(eng::Ease::Linear)
      .SetTarget(s);
}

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
    eng::Tween::LocalMove(l.sprite, at + l.moveBy, l.duration / 2)
        .SetDelay(l.delay)
        .SetEase(eng::Ease::OutQuad)
        .SetLoops(2, eng::LoopType::Yoyo);
  }
}
