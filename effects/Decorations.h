#pragma once
// Small components that animate decorations by themselves: nothing of the
// game calls them; they act when their objects are shown or every frame.
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"

// Sets its animator's "Win" each time it is shown.
class PlayAni : public eng::Node {
 public:
  eng::Animator* animator = nullptr;
  bool WinPlay = true;
  void OnEnable() override;
};

// Turns about the viewing axis at `speed` degrees a second.
class Rotate : public eng::Node {
 public:
  float speed = 0;
  void Update() override;
};

// A flapping bird: the atlas pictures named `strPrefix`..., played at
// `framerate` on unscaled time, with random rests between flights.
class SeagullAnimation : public eng::Sprite {
 public:
  int framerate = 10;
  std::string strPrefix;
  bool isLoop = true;
  bool isPixelSnap = false;
  float minAnimationTime = 2, maxAnimationTime = 4;
  float minPauseTime = 1, maxPauseTime = 3;
  float toggleTime = 5, currentTime = 0;

  void Start() override;
  void Update() override;
  bool isPlaying() const { return playing_; }
  int frameIndex() const { return index_; }
  const std::vector<std::string>& frames() const { return frames_; }
  // The pictures of an atlas whose names begin with `prefix`, in name order.
  static std::vector<std::string> FramesWithPrefix(const std::string& atlas, const std::string& prefix);

 private:
  void ShowFrame();
  std::vector<std::string> frames_;
  bool playing_ = false;
  int index_ = 0;
  float accumulator_ = 0;
};

// Fades its sprite in: invisible for 0.1 s, then to full in 0.1 s.
class spriteAlpha : public eng::Node {
 public:
  eng::Sprite* target = nullptr;  // the first sprite under it when not set
  void Start() override;
};

// Title letters that bounce in a shuffled order: their images are permuted
// when made, and their bounces restart each time the title is shown.
class TitleTextAnim : public eng::Node {
 public:
  struct Letter {
    eng::Sprite* sprite = nullptr;
    bool hasTween = true;
    eng::Vec3 moveBy{0, 12, 0};  // the bounce, from where it stands
    float delay = 0, duration = 0;
  };
  std::vector<Letter> sprites;
  float tweenDelay = 0;
  float tweenRandomMinDuration = 1, tweenRandomMaxDuration = 3;
  std::vector<int> rList;

  // Collects the letters with a bounce and permutes their images.
  void Setup();
  void OnEnable() override;

 private:
  bool setUp_ = false;
};

// Kept for the scenes that carry them: the background takes the sprite it sits
// on when made and does nothing else; VibAni does nothing.
class Background : public eng::Node {
 public:
  std::vector<std::string> m_ListBG;  // not used
  eng::Sprite* m_Renderer = nullptr;
  void Awake() override { m_Renderer = dynamic_cast<eng::Sprite*>(parent()); }
};
class VibAni : public eng::Node {};

// Where the screens put these: small helpers that attach one to a node built
// from a layout, so each screen names only its places and numbers.
namespace Decorate {
// `target` turns at `speed` degrees a second: a Rotate takes its place in the
// tree and holds it. Null when `target` is null. At kSlowTurn or slower its
// pictures are slow decorations (eng::Drawable::slow).
constexpr float kSlowTurn = 60;
Rotate* Turning(eng::Node* target, float speed);
// `target` fades in whenever its screen is built: a spriteAlpha on it.
spriteAlpha* FadingIn(eng::Sprite* target);
// A gull of the "UI" atlas's "seagull_" pictures flapping at 10 a second with rests.
SeagullAnimation* Gull(eng::Node* parent, const std::string& name, eng::Vec3 at, float size);
// A row of the six candies of the board over `parent`, bouncing in a shuffled order.
TitleTextAnim* CandyTitle(eng::Node* parent, eng::Vec3 at, float pieceSize, float gap);
// The heroine cheering while "Win" is set and standing still otherwise, set
// each time she is shown (a PlayAni with `win`).
PlayAni* Heroine(eng::Node* parent, eng::Vec3 at, float size, bool win);
}  // namespace Decorate
