#include "match/ItemDrop.h"

#include <algorithm>

#include "board/Board.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Ease.h"
#include "engine/Engine.h"
#include "engine/Tween.h"
#include "match/CellRefill.h"

namespace {
const char* kDropNode = "ItemDrop";

const char* DirName(DROP_DIR d) { return ToName(d); }
}  // namespace

ItemDrop* ItemDrop::Of(Item* piece) {
  if (!piece) return nullptr;
  // Only this makes the state and a piece gets one: while the remembered one
  // is alive and still under the piece it is the child the search would find.
  if (eng::Node* kept = piece->dropState.get(); kept && kept->parent() == piece) return static_cast<ItemDrop*>(kept);
  ItemDrop* found = nullptr;
  for (const auto& c : piece->children())
    if ((found = dynamic_cast<ItemDrop*>(c.get()))) break;
  if (!found) found = piece->AddChild<ItemDrop>(kDropNode);
  piece->dropState = found;
  return found;
}

void ItemDrop::OnDisable() {
  // a piece lent again falls as a new one: no speed or series left from its last use
  watcherRunning = false;
  DropCount = 0;
  Init();
  if (auto* piece = dynamic_cast<Item*>(parent())) {
    piece->isPlayingDropAni = false;
    piece->permissibleFrame = 0;
  }
}

void ItemDrop::Init() {
  currentCreatedSpeed = CREATED_START_SPEED;
  currentSpeed = START_SPEED;
  Accel = 0;
  hasBeenCreated = false;
  isFirstBoardDrop = true;
}

void ItemDrop::InitSide() {
  Accel = 0;
  hasBeenCreated = false;
  isFirstBoardDrop = false;
}

void ItemDrop::Copy(const ItemDrop& o) {
  currentCreatedSpeed = o.currentCreatedSpeed;
  currentSpeed = o.currentSpeed;
  Accel = o.Accel;
  DropCount = o.DropCount;
  hasBeenCreated = o.hasBeenCreated;
  isFirstBoardDrop = o.isFirstBoardDrop;
}

bool ItemDrop::CheckArrived(DROP_DIR dir, eng::Vec3 p, eng::Vec3 d) {
  switch (dir) {
    case DROP_DIR::U: return d.y >= p.y;
    case DROP_DIR::D: return d.y <= p.y;
    case DROP_DIR::L: return d.x <= p.x;
    case DROP_DIR::R: return d.x >= p.x;
    default: return false;
  }
}

void ItemDrop::PlayDropAnimation(Item* piece) {
  ItemDrop* s = Of(piece);
  if (!s) return;
  s->DropCount += 1;
  piece->permissibleFrame = 2;
  if (!s->watcherRunning && piece->activeInHierarchy()) piece->StartRoutine(WaitDropAnimationRoutine(piece));
}

void ItemDrop::StopDropAnimation(Item* piece) {
  ItemDrop* s = Of(piece);
  if (!s || !s->watcherRunning) return;
  piece->StopAllRoutines();
  s->watcherRunning = false;
  piece->isPlayingDropAni = false;
  s->DropCount = 0;
}

eng::Routine ItemDrop::WaitDropAnimationRoutine(Item* piece) {
  ItemDrop* s = Of(piece);
  s->watcherRunning = true;
  piece->isPlayingDropAni = true;
  for (;;) {
    co_await eng::EndOfFrame();
    Board* cell = piece->board;
    if (cell && cell->IsPlayingDropAnim) continue;
    if (--piece->permissibleFrame < 0) break;
  }
  s->watcherRunning = false;
  piece->isPlayingDropAni = false;
  s->DropCount = 0;
}

namespace {
bool gOneTweenSquash = true;

// The squash's three steps, each eased out over a third of its time.
struct Squash {
  eng::Vec3 to[3];
  eng::Vec3 from{};
  bool started = false;

  // `at` runs from 0 to 3 over the squash: step k at its share at - k, as a
  // tween of that step alone would set it.
  eng::Vec3 At(float at) const {
    const int k = std::min(int(at), 2);
    const eng::Vec3 a = k == 0 ? from : to[k - 1], b = to[k];
    return eng::EasedStep(a, b, at - float(k), eng::Ease::OutCubic);
  }
};
}  // namespace

void ItemDrop::SetOneTweenSquash(bool on) { gOneTweenSquash = on; }

void ItemDrop::PlayDropScaleAnimation(Item* piece, DROP_DIR dir) {
  const bool vertical = dir == DROP_DIR::U || dir == DROP_DIR::D;
  const eng::Vec3 a = vertical ? eng::Vec3{1.1f, 0.8f, 0} : eng::Vec3{0.8f, 1.1f, 0};
  const eng::Vec3 b = vertical ? eng::Vec3{0.9f, 1.1f, 0} : eng::Vec3{1.1f, 0.9f, 0};
  if (gOneTweenSquash) {
    // one tween over the three steps: a landing makes a squash, and a
    // sequence of three costs several times as much to make and to run
    Squash q{{a, b, eng::Vec3{1, 1, 0}}};
    eng::Tween::To([] { return 0.f; },
                   [piece, q](float at) mutable {
                     // the first step starts from the scale it finds, as a tween does
                     if (!q.started) q.from = piece->localScale(), q.started = true;
                     piece->setLocalScale(q.At(at));
                   },
                   3.f, 0.3)
        .SetEase(eng::Ease::Linear)
        .SetTarget(piece);
    return;
  }
  auto seq = eng::Tween::Sequence();
  seq.Insert(0.0, eng::Tween::Scale(piece, a, 0.1).SetEase(eng::Ease::OutCubic));
  seq.Insert(0.1, eng::Tween::Scale(piece, b, 0.1).SetEase(eng::Ease::OutCubic));
  seq.Insert(0.2, eng::Tween::Scale(piece, eng::Vec3{1, 1, 0}, 0.1).SetEase(eng::Ease::OutCubic));
  seq.SetTarget(piece);
}

namespace {
bool gDirectStarts = true;
}

void ItemDrop::SetDirectStarts(bool on) { gDirectStarts = on; }

eng::Routine ItemDrop::PlayDropAnimationRoutine(eng::Handle<Item> piece, eng::Vec3 dest, bool create, bool side,
                                                eng::Handle<Board> cell, std::function<void()> onDone, DROP_DIR dir) {
  while (piece && piece->IsPlayCreatedAnim) co_await eng::NextFrame();
  if (Item* p = piece.get()) BeginDrop(p, dest, create, side, std::move(cell), std::move(onDone), dir);
}

void ItemDrop::StartDrop(eng::Node* owner, eng::Handle<Item> piece, eng::Vec3 dest, bool create, bool side,
                         eng::Handle<Board> cell, std::function<void()> onDone, DROP_DIR dir) {
  // The routine would run to its end inside StartRoutine: with no wait, its
  // first step is all of it. Where StartRoutine would refuse or hold it (an
  // owner gone or inactive, no engine to run it), it is left to decide.
  Item* p = piece.get();
  if (gDirectStarts && p && !p->IsPlayCreatedAnim && eng::Engine::Get() && !owner->IsDestroyed() &&
      owner->activeInHierarchy()) {
    BeginDrop(p, dest, create, side, std::move(cell), std::move(onDone), dir);
    return;
  }
  owner->StartRoutine(PlayDropAnimationRoutine(std::move(piece), dest, create, side, std::move(cell), std::move(onDone), dir));
}

void ItemDrop::BeginDrop(Item* p, eng::Vec3 dest, bool create, bool side, eng::Handle<Board> cell,
                         std::function<void()> onDone, DROP_DIR dir) {
  if (side) PlayDropAnimation(p);
  else StopDropAnimation(p);
  if (!p->activeInHierarchy()) {
    const eng::Vec3 at = p->position();
    eng::Debug::Log(eng::Debug::Str("inactive piece does not fall: ", at.x, ", ", at.y, ", ", at.z));
    return;
  }
  p->StartRoutine(DropRoutine(p, dest, create, side, std::move(cell), std::move(onDone), dir));
}

eng::Routine ItemDrop::DropRoutine(Item* piece, eng::Vec3 dest, bool create, bool side, eng::Handle<Board> cell,
                                   std::function<void()> onDone, DROP_DIR dir) {
  ItemDrop* s = Of(piece);
  const bool hasCell = bool(cell);
  if (create) s->hasBeenCreated = true;
  if (side) s->currentSpeed = float(s->DropCount) + 2.4f;
  eng::Vec3 way = dest - piece->position();
  const float len = way.Length();
  way = len > 0 ? way / len : eng::Vec3{};
  float distance = 0;
  for (;;) {
    float speed = 0;
    if (s->hasBeenCreated) {
      s->Accel += 0.03f;
      s->currentCreatedSpeed = std::min(kMaxSpeed, s->currentCreatedSpeed + s->Accel);
      speed = s->currentCreatedSpeed;
    } else {
      if (s->isFirstBoardDrop) {
        s->Accel += 0.08f;
        s->currentSpeed += s->Accel;
      } else {
        s->currentSpeed += 0.08f;
      }
      s->currentSpeed = std::min(kMaxSpeed, s->currentSpeed);
      speed = s->currentSpeed;
    }
    piece->setPosition(piece->position() + way * (eng::Time::deltaTime() * speed));
    // read back once: the world place is worked out from the parents each time
    const eng::Vec3 at = piece->position();
    distance = eng::Vec3::Distance(at, dest);
    if (ItemDrop::CheckArrived(dir, at, dest)) break;
    if ((!hasCell && distance <= 0.2f) || distance > 10.f) break;
    co_await eng::NextFrame();
  }
  if (distance > 10.f) eng::Debug::LogError(std::string("블록이 위로 이동 중이네...? ") + DirName(dir));
  if (piece->itemType == ItemType::Rainbow) dest.z = piece->position().z;
  piece->setPosition(dest);
  Board* c = cell.get();
  if (!hasCell) {
    s->Init();
    if (onDone) onDone();
    co_return;
  }
  if (c && CellRefill::CheckLastDrop(c)) {
    if (SoundManager* snd = Current<SoundManager>()) snd->PlayEffect("drop", false, 0.5f, {}, 3.f);
    PlayDropScaleAnimation(piece, dir);
    s->Init();
  } else if (side) {
    s->InitSide();
  } else {
    s->isFirstBoardDrop = false;
    if (s->hasBeenCreated && c) {
      for (Board* down : c->GetGravityReferences())
        if (down && down->IsItemExist()) {
          s->Init();
          break;
        }
    }
  }
  if (onDone) onDone();
}
