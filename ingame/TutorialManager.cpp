/*
 * Plays the tutorial pages of a stage one after another on top of the running level. StartTutorial
 * copies the matching pages into currentInfos, SetTutorial steps through them with
 * currentInfoIndex, and ShowPage builds what the player sees. Next or a completed swap calls
 * OnTutorialEnd, whose EndPageRoutine clears the page, waits for the board to come to rest and
 * goes back to SetTutorial until the list runs out. Reset takes the page down, and with false it
 * ends the whole run as well. The flags isDirty and ending_ and the id in switchListener_ keep a
 * page from being ended or cleared twice.
 */
#include "ingame/TutorialManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/Board.h"
#include "board/Item.h"
#include "core/BaseDialog.h"
#include "core/FontManager.h"
#include "core/GameManager.h"
#include "core/Pictures.h"
#include "core/PlayerRecord.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Mesh.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "ingame/UIInGame.h"
#include "ingame/UIInGame_Mission.h"
#include "match/MatchManager.h"
#include "match/MoveSearch.h"

using nlohmann::json;

namespace {

constexpr int kOverlayDepth = 8;
const eng::Color kDark{0, 0, 0, 0.62f};

// Without a table manager the text is empty, so a page still shows, with a blank box and blank
// captions.
std::string LocalText(int index) {
  return Current<TableDataManager>() ? Current<TableDataManager>()->GetLocalizeText(index) : std::string();
}

void Play(const char* clip) {
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect(clip);
}

// Gives def unless the key holds an array that starts with two numbers; further elements are
// ignored, so [3, 4, 5] reads as (3, 4). The types are checked first because get throws on a value
// of the wrong type.
eng::Vec2 ReadVec2(const json& j, const char* key, eng::Vec2 def) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() < 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) return def;
  return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// A missing key or a value of the wrong kind gives def instead of an exception. A fraction read
// into an int field is cut, so 2.7 becomes 2.
template <class T> T Read(const json& j, const char* key, T def) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  // JSON true is no number and JSON 1 is no boolean, so bool needs its own test; a flag written as
  // 1 falls back to def.
  if constexpr (std::is_same_v<T, bool>) return it->is_boolean() ? it->get<bool>() : def;
  else return it->is_number() ? it->get<T>() : def;
}

// A colour by name ("RED") or number (1).
std::optional<ColorType> ReadColour(const json& c) {
  // None and Rnd are members of the enum but name no definite piece colour, so both branches turn
  // them into nullopt. LoadData logs such an entry and drops it.
  if (c.is_number_integer()) {
    auto v = EnumNames<ColorType>::FromInt(c.get<int64_t>());
    return v && *v != ColorType::None && *v != ColorType::Rnd ? v : std::nullopt;
  }
  if (c.is_string()) {
    auto v = EnumNames<ColorType>::FromName(c.get<std::string>());
    return v && *v != ColorType::None && *v != ColorType::Rnd ? v : std::nullopt;
  }
  return std::nullopt;
}

// Masks, holes and finger points are compared with each other in HUD coordinates, so board cells
// are converted here before use.
eng::Vec3 HudOf(const Board* b) { return UIInGame_Mission::BoardToHud(b->GetPosition()); }

}  // namespace

// ---- data ----

bool TutorialManager::LoadData(const json& j) {
  // The lists are emptied before the check below, so a load that fails leaves no pages from an
  // earlier one behind.
  tutorialDatas.clear();
  tutorialTargets.clear();
  itemUnlockLevels.clear();
  if (!j.is_object()) {
    eng::Debug::LogError("TutorialManager: the tutorial data is no JSON object; no tutorial pages");
    return false;
  }
  // An entry that is no integer keeps its place as -1, because the position is the booster's
  // number. From [5, "x", 9] come 5, -1, 9, and booster 2 still unlocks at stage 9.
  if (auto u = j.find("itemUnlockLevels"); u != j.end() && u->is_array())
    for (const json& v : *u) itemUnlockLevels.push_back(v.is_number_integer() ? v.get<int>() : -1);
  if (auto t = j.find("tutorialTargets"); t != j.end() && t->is_array())
    for (const json& e : *t) {
      // contains has to come before e["Obj"], since reading a missing key of a const json object
      // is undefined.
      if (!e.is_object() || !e.contains("Obj") || !e["Obj"].is_string()) {
        eng::Debug::LogError("TutorialManager: a HUD target without \"Obj\" is left out");
        continue;
      }
      tutorialTargets.push_back({Read(e, "Stage", 0), Read(e, "Page", 0), Read(e, "Index", 0), e["Obj"].get<std::string>()});
    }
  // Data without pages is still a success: the unlock stages and HUD targets read above stay in
  // use.
  auto pages = j.find("pages");
  if (pages == j.end() || !pages->is_array()) return true;
  for (const json& p : *pages) {
    // an empty entry is dropped, as the scene's list drops its empty slots
    if (!p.is_object() || !p.contains("m_Stage")) {
      eng::Debug::LogError("TutorialManager: a page without \"m_Stage\" is left out");
      continue;
    }
    TutorialData d;
    d.m_Stage = Read(p, "m_Stage", 0);
    d.m_Page = Read(p, "m_Page", 0);
    d.m_TalkBox_Hight = Read(p, "m_TalkBox_Hight", -300.f);
    d.m_ArrowBottom = Read(p, "m_ArrowBottom", false);
    d.m_TextTableIndex = Read(p, "m_TextTableIndex", 0);
    d.m_HintMove = Read(p, "m_HintMove", false);
    if (auto b = p.find("List_MaskBoard"); b != p.end() && b->is_array())
      for (const json& e : *b)
        if (e.is_object())
          d.List_MaskBoard.push_back({Read(e, "touch", false), ReadVec2(e, "coordinate", {}), ReadVec2(e, "addPos", {})});
    if (auto t = p.find("List_MaskTarget"); t != p.end() && t->is_array())
      for (const json& e : *t)
        if (e.is_object())
          d.List_MaskTarget.push_back({Read(e, "touch", false), Read(e, "arrow", false),
                                       UIType(Read(e, "type", int(UIType::ThreeMatch))), Read(e, "index", 0),
                                       ReadVec2(e, "bound", {100, 100})});
    // A colour that can't be read is dropped without leaving a gap, so the seeds after it move up
    // by one.
    if (auto s = p.find("List_Seed"); s != p.end() && s->is_array())
      for (const json& c : *s) {
        if (auto colour = ReadColour(c)) d.List_Seed.push_back(*colour);
        else eng::Debug::LogError("TutorialManager: a seed colour of stage " + std::to_string(d.m_Stage) + " is no piece colour");
      }
    tutorialDatas.push_back(std::move(d));
  }
  return true;
}

void TutorialManager::LoadDataFile() {
  std::optional<std::string> text = eng::Resources::LoadText(kDataPath);
  if (!text) {
    eng::Debug::LogError(std::string("TutorialManager: ") + kDataPath + " is missing; no tutorial pages");
    // An empty object clears the lists and passes the object check, so the missing file is logged
    // once.
    LoadData(json::object());
    return;
  }
  // With exceptions turned off, broken text parses to a discarded value. That is no object, so
  // LoadData reports it and returns false.
  LoadData(json::parse(*text, nullptr, false));
}

// ---- scene ----

void TutorialManager::Awake() {
  SetCurrent<TutorialManager>(this);
  Build();
  LoadDataFile();
}

void TutorialManager::OnDestroy() {
  // OnSwitchCompleted is static and outlives this node, so the listener has to be taken off here.
  // An id of 0 means that none is registered.
  if (switchListener_) MatchManager::OnSwitchCompleted.Remove(switchListener_);
  switchListener_ = 0;
  // The global pointer is cleared just when it still points here, so a manager that has registered
  // since then stays current.
  if (Current<TutorialManager>() == this) SetCurrent<TutorialManager>(nullptr);
}

// Builds the overlay one time, from Awake, and leaves it hidden. Later pages reuse these nodes;
// just the dark squares under maskGrid are made anew for a page.
void TutorialManager::Build() {
  auto* root = AddChild<eng::UIPanel>("tutorialRoot");
  root->setDepth(kOverlayDepth);
  tutorialRootTrans = eng::Handle<eng::UIPanel>(root);
  maskGrid = eng::Handle<eng::Node>(root->AddChild<eng::Node>("maskGrid"));
  auto* box = root->AddChild<eng::Node>("textBox");
  // Depths stack the box: edge 19, fill 20, text 21, buttons 22, captions 23, with finger and
  // arrow above at 30. The edge is 12 units larger than the fill each way, which leaves a rim of 6
  // around it.
  DialogLayout::AddBox(box, "textBack", {600, 240}, eng::Color::FromRGBA(0xfff8eeff), 28)->setDepth(20);
  DialogLayout::AddBox(box, "textEdge", {612, 252}, eng::Color::FromRGBA(0x8e1048ff), 32)->setDepth(19);
  auto* label = box->AddChild<eng::Label>("text", "", "Font/BMJUA_TTF", 32.f);
  label->setColor(eng::Color::FromRGBA(0x4a4a68ff));
  // above the buttons' row (y -62, 70 high), inside the box's edge
  label->setBox({540, 128}, eng::Label::Overflow::Wrap);
  // Centred at y 40 and 128 high, the text reaches from -24 to 104. The buttons' top edge is at
  // -27 and the fill's top at 120, so it touches neither.
  label->setLocalPosition({0, 40, 0});
  label->setDepth(21);
  label->AddChild<FontManager>("FontManager");  // the face that has the language's letters
  textLabel = eng::Handle<eng::Label>(label);
  textBoxTransform = eng::Handle<eng::Node>(box);
  // Makes one button of the talk box, hidden until ShowPageEnd turns it on. The click goes through
  // a handle, so it does nothing once the manager is gone.
  auto button = [&](const char* name, eng::Color c, void (TutorialManager::*fn)()) {
    auto* b = box->AddChild<eng::UIButton>(name);
    b->SetBox({200, 70});
    b->setDepth(22);
    DialogLayout::AddBox(b, std::string(name) + "Back", {200, 70}, c, 22)->setDepth(22);
    auto* l = b->AddChild<eng::Label>(std::string(name) + "Label", "", "Font/Sansita-Bold", 32.f);
    l->SetOutline(eng::Color::FromRGBA(0x5a2a4eff), 3);
    l->setDepth(23);
    l->AddChild<FontManager>("FontManager");
    DialogLayout::FitCaptions(b, {200, 70});
    b->onClick = [h = eng::Handle<TutorialManager>(this), fn] {
      if (TutorialManager* t = h.get()) (t->*fn)();
    };
    b->SetActive(false);
    return b;
  };
  nextButton = eng::Handle<eng::UIButton>(button("nextButton", eng::Color::FromRGBA(0x3bb54aff), &TutorialManager::OnNextButtonClicked));
  skipButton = eng::Handle<eng::UIButton>(button("skipButton", eng::Color::FromRGBA(0x9a9aa8ff), &TutorialManager::OnSkipButtonClicked));
  nextLabel = eng::Handle<eng::Label>(DialogLayout::Find<eng::Label>(nextButton.get(), "nextButtonLabel"));
  auto* f = root->AddChild<eng::Sprite>("finger", "InGame", Pic("InGame", "tutorial_finger"), eng::Vec2{90, 110});
  f->setDepth(30);
  finger = eng::Handle<eng::Node>(f);
  auto* a = root->AddChild<eng::Sprite>("arrow", "InGame", Pic("InGame", "tutorial_arrow"), eng::Vec2{70, 80});
  a->setDepth(30);
  arrow = eng::Handle<eng::Node>(a);
  // Finger and arrow are switched off apart from the root, because a page turns on just the
  // pointers it uses.
  root->SetActive(false);
  f->SetActive(false);
  a->SetActive(false);
}

// ---- boosters ----

void TutorialManager::EnableItemCovers(int stage, bool data, bool effect) {
  // A booster's number is its position in the list, and several may share a stage. Storing the
  // unlock and opening the slot are separate: StartTutorial stores at once, while the slot opens
  // when Reset clears a page, so leaving the game in between doesn't lose the unlock.
  for (size_t i = 0; i < itemUnlockLevels.size(); ++i) {
    if (itemUnlockLevels[i] != stage) continue;
    if (data) {
      if (GameManager* gm = Current<GameManager>()) {
        PlayerRecord::UnlockBoosterSlot(gm->GameData(), int(i));
      } else {
        // a level played without the game's manager still keeps the unlock
        GameData scratch;
        PlayerRecord::UnlockBoosterSlot(scratch, int(i));
      }
      SecurityPlayerPrefs::Save();
    }
    if (effect)
      if (UIInGame* ui = Current<UIInGame>()) ui->UnLockCashItem(int(i));
  }
}

// ---- pages ----

bool TutorialManager::StartTutorial(int stage, int firstPage, int lastPage) {
  // Ends a tutorial that may still be running, with its routine and lifted HUD objects, before
  // currentInfos is filled again.
  Reset(false);
  // the unlock is kept now; the slot opens with its effect as each page ends
  EnableItemCovers(stage, true, false);
  // The pages are copied in the order of the data, not sorted by m_Page, and both limits are
  // inclusive. currentInfo will point into this vector, so it must not change while a page shows.
  currentInfos.clear();
  for (const TutorialData& d : tutorialDatas)
    if (d.m_Stage == stage && d.m_Page >= firstPage && d.m_Page <= lastPage) currentInfos.push_back(d);
  // With no page to show, no page end will open the slot, so it opens right away.
  if (currentInfos.empty()) {
    EnableItemCovers(stage, false, true);
    return false;
  }
  // Next goes through OnTutorialEnd and so moves on to the following page, while Skip resets the
  // whole run.
  onNextButtonClick = [this] { OnTutorialEnd(); };
  onSkipButtonClick = [this] { Reset(false); };
  SetTutorial();
  return true;
}

void TutorialManager::SetTutorial() {
  // The index is that of the page to show next. With three pages it shows 0, 1 and 2 and ends at
  // 3; the 99 set after a won level ends here too.
  if (currentInfoIndex >= int(currentInfos.size())) {
    Reset(false);
    return;
  }
  currentInfo = &currentInfos[size_t(currentInfoIndex)];
  // Raised before ShowPage, so while a page shows the index is its number counted from 1.
  // ShowPageEnd relies on this to recognise the last page.
  ++currentInfoIndex;
  IsTutorial = true;
  ++pagesShown;
  ShowPage(*currentInfo);
}

void TutorialManager::ShowPage(const TutorialData& page) {
  eng::UIPanel* root = tutorialRootTrans.get();
  if (!root) return;
  root->SetActive(true);
  Play("popup");
  ShowTalkBox(page);
  // Collects the places the player may touch, cells first and then HUD objects. Whether it stays
  // empty decides between Next and the finger, so ShowPageEnd has to come after both calls that
  // fill it.
  std::vector<eng::Vec3> points;
  UncoverCells(page, points);
  LiftTargets(page, *root, points);
  ShowPageEnd(points);
  // The page's colours are handed to the level; a page without any leaves the level's seeds as
  // they were.
  if (MatchManager* mm = Current<MatchManager>(); mm && !page.List_Seed.empty()) {
    mm->level().isTutorialSeed = true;
    mm->level().tutorialSeeds = page.List_Seed;
  }
  // Tells Reset that there is a page to take down. Without it Reset would return early and leave
  // the overlay on the screen.
  isDirty = true;
}

void TutorialManager::ShowTalkBox(const TutorialData& page) {
  if (eng::Node* box = textBoxTransform.get()) {
    // Starts left of the middle and slides in. Setting y as well brings the box back from -800,
    // where EndPageRoutine dropped it.
    box->setLocalPosition({-700, page.m_TalkBox_Hight, 0});
    eng::Tween::LocalMoveX(box, 0, 0.15).SetEase(eng::Ease::OutSine);
  }
  if (eng::Label* l = textLabel.get()) l->setText(LocalText(page.m_TextTableIndex));
}

// Works on a snapshot of the board, so the move found holds for the pieces as they lie now. With
// no legal move it returns no cells, and the page may then end by Next.
std::vector<BoardInfo> TutorialManager::TaughtMoveCells(const TutorialData& page, MatchManager& mm) {
  movesearch::Snapshot snap;
  std::vector<movesearch::Swap> swaps;
  movesearch::Take(mm, snap);
  movesearch::FindSwaps(snap, swaps);
  if (swaps.empty()) {
    eng::Debug::LogError("TutorialManager: no move to teach on stage " + std::to_string(page.m_Stage));
    return {};
  }
  // the move nearest the middle of the board
  auto dist = [](int c) { return std::abs(c % 9 - 4) + std::abs(c / 9 - 4); };
  // Cells are numbered column + 9 * row, so the middle cell (4,4) is 40. The swap 40-41 scores 0 +
  // 1 = 1 and the corner swap 0-1 scores 8 + 7 = 15; on a tie the first one found stays.
  const auto best = std::min_element(swaps.begin(), swaps.end(), [&](const auto& x, const auto& y) {
    return dist(x.from) + dist(x.to) < dist(y.from) + dist(y.to);
  });
  std::vector<BoardInfo> cells;
  // Both cells are marked as touchable, which gives ShowFinger the two points it needs to act out
  // the move.
  for (int c : {int(best->from), int(best->to)}) cells.push_back({true, {float(c % 9), float(c / 9)}, {}});
  return cells;
}

void TutorialManager::UncoverCells(const TutorialData& page, std::vector<eng::Vec3>& points) {
  MatchManager* mm = Current<MatchManager>();
  std::vector<eng::Vec3> holes;
  eng::Rect rect;
  eng::Vec2 cell{kCellHud, kCellHud};
  // Replaces the default cell size by the distance measured on the board; when there is no board,
  // the default stays.
  UIInGame::BoardRectOnHud(rect, cell);
  taughtMove.clear();
  // A copy, so the cells of the found move can be added without changing the page itself.
  std::vector<BoardInfo> cells = page.List_MaskBoard;
  if (page.m_HintMove && mm)
    for (const BoardInfo& c : TaughtMoveCells(page, *mm)) cells.push_back(c);
  for (const BoardInfo& info : cells) {
    const int cx = int(info.coordinate.x), cy = int(info.coordinate.y);
    Board* b = mm ? mm->GetBoard(cx, cy) : nullptr;
    if (!b) {
      eng::Debug::LogError("TutorialManager: stage " + std::to_string(page.m_Stage) + " names no cell (" +
                           std::to_string(cx) + "," + std::to_string(cy) + ")");
      continue;
    }
    // addPos counts y downwards and the HUD upwards, hence the minus: (10, 20) shifts the hole 10
    // to the right and 20 down.
    const eng::Vec3 at = HudOf(b) + eng::Vec3{info.addPos.x, -info.addPos.y, 0};
    holes.push_back(at);
    // A cell without touch is uncovered as well, but gets no finger and doesn't count as part of
    // the move.
    if (info.touch) {
      points.push_back(at);
      taughtMove.push_back(cx + 9 * cy);
    }
  }
  Cover(holes, cell);
}

// HUD objects are brought above the overlay while the page shows.
void TutorialManager::LiftTargets(const TutorialData& page, eng::UIPanel& root, std::vector<eng::Vec3>& points) {
  UIInGame* ui = Current<UIInGame>();
  for (const TargetInfo& t : page.List_MaskTarget) {
    eng::Node* obj = nullptr;
    // The target is looked up by stage, page and index; if several entries match, the last one
    // decides.
    if (t.type == UIType::ThreeMatch && ui)
      for (const TutorialTarget& target : tutorialTargets)
        if (target.Stage == page.m_Stage && target.Page == page.m_Page && target.Index == t.index)
          obj = ui->FindDescendant(target.Obj);
    if (!obj) {
      eng::Debug::LogError("타겟을 찾지 못했습니다.!!");
      continue;
    }
    const eng::Vec3 at = obj->position();
    // The old parent and local position must be noted before SetParent changes them;
    // PutTargetsBack needs both to return the object to its place.
    moved_.push_back({eng::Handle<eng::Node>(obj), eng::Handle<eng::Node>(obj->parent()), obj->localPosition()});
    obj->SetParent(&root, true);
    if (t.touch) points.push_back(at);
    if (t.arrow) PointArrow(page, t, at);
  }
}

void TutorialManager::PointArrow(const TutorialData& page, const TargetInfo& t, eng::Vec3 at) {
  eng::Node* a = arrow.get();
  if (!a) return;
  a->SetActive(true);
  // Half the target's height plus a gap of 50: the default bound of 100 puts the arrow 100 from
  // the target's centre.
  const float off = 0.5f * t.bound.y + 50;
  a->setLocalRotation(page.m_ArrowBottom ? 180.f : 0.f);  // the art points down
  a->setPosition({at.x, at.y + (page.m_ArrowBottom ? -off : off), 0});
  // Swings 20 units away from the target and back without end, until Reset kills the tween.
  arrowTween = eng::Tween::LocalMoveY(a, a->localPosition().y + (page.m_ArrowBottom ? -20.f : 20.f), 0.4)
                   .SetEase(eng::Ease::InOutQuad)
                   .SetLoops(-1, eng::LoopType::Yoyo);
}

// Nothing to touch: Next ends the page; else the finger shows the touch (two
// points: the move, which ends the page when made). Skip is always there.
void TutorialManager::ShowPageEnd(const std::vector<eng::Vec3>& points) {
  eng::UIButton* next = nextButton.get();
  if (points.empty()) {
    if (next) {
      next->SetActive(true);
      SetButtonPostion(next, 0);
      if (eng::Label* l = nextLabel.get())
        l->setText(LocalText(currentInfoIndex == int(currentInfos.size()) ? kLastNextText : kNextText));
    }
  } else {
    if (next) next->SetActive(false);
    ShowFinger(points);
  }
  if (eng::UIButton* skip = skipButton.get()) {
    skip->SetActive(true);
    if (auto* l = DialogLayout::Find<eng::Label>(skip, "skipButtonLabel")) l->setText(LocalText(kSkipText));
    // Beside a visible Next button Skip takes the left place, otherwise it stands alone in the
    // middle.
    SetButtonPostion(skip, next && next->activeSelf() ? 1 : -1);
  }
}

void TutorialManager::ShowFinger(const std::vector<eng::Vec3>& points) {
  eng::Node* f = finger.get();
  if (!f) return;
  f->SetActive(true);
  f->setPosition({points[0].x + 20, points[0].y - 30, 0});
  // With a single point the finger stands still and no swap is waited for.
  if (points.size() < 2) return;
  auto* s = dynamic_cast<eng::Sprite*>(f);
  const eng::Vec3 from = f->localPosition();
  const eng::Vec3 to = from + (points[1] - points[0]);
  eng::Handle<eng::Node> hf(f);
  // Each round starts by putting the finger back and making it opaque again, because the round
  // before left it at the far cell and faded out.
  sqFinger = eng::Tween::Sequence()
                 .SetTarget(f)
                 .AppendCallback([hf, from, s] {
                   if (eng::Node* n = hf.get()) n->setLocalPosition(from);
                   if (hf && s) s->setColor(eng::Color::white());
                 })
                 .Append(eng::Tween::LocalMove(f, {to.x, to.y, 0}, 1.0).SetEase(eng::Ease::Linear))
                 .Append(eng::Tween::Fade(s, 0.f, 0.2))
                 .SetLoops(-1);
  // The listener doesn't ask which cells were swapped; it relies on Cover to block the squares
  // around the holes. The test of the id keeps a second listener from being added.
  if (Current<MatchManager>() && !switchListener_)
    switchListener_ = MatchManager::OnSwitchCompleted.Add([h = eng::Handle<TutorialManager>(this)] {
      if (TutorialManager* t = h.get()) t->OnTutorialEnd();
    });
}

// Dark squares over every board cell but the holes and over the rest of the
// screen; each takes the touches that land on it, so only the holes reach the board.
void TutorialManager::Cover(const std::vector<eng::Vec3>& holes, eng::Vec2 cellSize) {
  eng::Node* grid = maskGrid.get();
  MatchManager* mm = Current<MatchManager>();
  if (!grid) return;
  auto dark = [&](eng::Vec3 at, eng::Vec2 size) {
    auto* n = grid->AddChild<eng::Node>("mask");
    n->setPosition({at.x, at.y, 0});
    DialogLayout::AddBox(n, "dim", size, kDark)->setDepth(0);
    n->AddChild<eng::Collider2D>("block")->SetBox(size);
  };
  // Without a board there are no holes to keep, so one large square dims and blocks everything.
  if (!mm || mm->Boards.empty()) {
    dark({0, 0, 0}, {4000, 4000});
    return;
  }
  for (Board* b : mm->Boards) {
    const eng::Vec3 p = HudOf(b);
    // A cell stays open when a hole's centre is less than half a cell away. With cells of 70.3
    // that is 35.15, so a hole shifted by 40 opens the neighbour instead.
    const bool hole = std::any_of(holes.begin(), holes.end(), [&](const eng::Vec3& h) {
      return std::abs(h.x - p.x) < cellSize.x * 0.5f && std::abs(h.y - p.y) < cellSize.y * 0.5f;
    });
    // Half a unit of extra size makes neighbouring squares overlap, so no bright seams show
    // between them.
    if (!hole) dark(p, {cellSize.x + 0.5f, cellSize.y + 0.5f});
  }
  eng::Rect rect;
  eng::Vec2 cell;
  if (UIInGame::BoardRectOnHud(rect, cell)) UIInGame::FrameAround(rect, dark);
}

void TutorialManager::SetButtonPostion(eng::UIButton* b, int slot) {
  if (!b) return;
  // Slot 0 is the right place, 1 the left and -1 the middle. The buttons are 200 wide, so side by
  // side they span x 20 to 220 and -250 to -50.
  b->setLocalPosition(slot == 0 ? eng::Vec3{120, -62, 0} : slot == -1 ? eng::Vec3{0, -62, 0} : eng::Vec3{-150, -62, 0});
}

// Asks for the whole hierarchy, since a button may be active itself while the overlay above it is
// hidden.
bool TutorialManager::NextShown() const {
  eng::UIButton* b = nextButton.get();
  return b && b->activeInHierarchy();
}

bool TutorialManager::SkipShown() const {
  eng::UIButton* b = skipButton.get();
  return b && b->activeInHierarchy();
}

void TutorialManager::OnNextButtonClicked() {
  Play("play_click");
  if (auto a = onNextButtonClick) a();
}

void TutorialManager::OnSkipButtonClicked() {
  Play("play_click");
  // Calls a copy, because the action runs Reset, which empties onSkipButtonClick while the call is
  // still going on.
  if (auto a = onSkipButtonClick) a();
}

void TutorialManager::OnTutorialEnd() {
  // During the pause in EndPageRoutine the page is still up; ending_ makes a second click or swap
  // in that time do nothing.
  if (!IsTutorial || ending_) return;
  ending_ = true;
  // the move that ended the page ends it once
  if (switchListener_) MatchManager::OnSwitchCompleted.Remove(switchListener_);
  switchListener_ = 0;
  if (eng::UIButton* n = nextButton.get()) n->SetActive(false);
  StartRoutine(EndPageRoutine());
}

eng::Routine TutorialManager::EndPageRoutine() {
  if (eng::Node* box = textBoxTransform.get()) eng::Tween::LocalMoveY(box, -800, 0.1).SetEase(eng::Ease::Linear);
  // Long enough for the box to drop out, which takes 0.1 s, before the page is cleared.
  co_await eng::Seconds(0.2);
  // Takes down the page but keeps the list and IsTutorial, so the tutorial counts as running while
  // the board settles.
  Reset(true);
  while (true) {
    MatchManager* mm = Current<MatchManager>();
    if (!mm) break;
    // a won level drops the pages that are left
    const bool won = mm->CurrentStepType == ProcessType::Clear || mm->CurrentMatchState == MatchState::BonusTime ||
                     mm->CurrentMatchState == MatchState::GameClear;
    if (won) {
      currentInfoIndex = 99;
      break;
    }
    // The next page waits for a resting board, because its holes and its taught move are worked
    // out from the cells as they are then.
    if (mm->CurrentStepType == ProcessType::Wait && !mm->IsSwitching && mm->CurrentMatchState == MatchState::Playing)
      break;
    co_await eng::NextFrame();
  }
  // Cleared before the next page opens, or that page could not be ended. SetTutorial comes last,
  // as it may finish the run and stop this routine.
  ending_ = false;
  SetTutorial();
}

void TutorialManager::PutTargetsBack() {
  // Goes backwards, so an object lifted twice first returns to the overlay and then to its real
  // parent.
  for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
    eng::Node* obj = it->obj.get();
    eng::Node* parent = it->parent.get();
    if (!obj || !parent) continue;
    obj->SetParent(parent, false);
    // Set after SetParent, because the noted position is relative to the old parent.
    obj->setLocalPosition(it->localPos);
  }
  moved_.clear();
}

void TutorialManager::Reset(bool pageOnly) {
  // Read first, because the full reset below clears currentInfo, and the stage is needed at the
  // end to open the booster slot.
  const int stage = currentInfo ? currentInfo->m_Stage : -1;
  if (!pageOnly) {
    // the routine of a page that was ending ends with the tutorial
    StopAllRoutines();
    ending_ = false;
    // Remembers whether a tutorial was running, so a Reset without one doesn't call ShowGravity.
    const bool was = IsTutorial;
    currentInfos.clear();
    currentInfo = nullptr;
    currentInfoIndex = 0;
    IsTutorial = false;
    onNextButtonClick = nullptr;
    onSkipButtonClick = nullptr;
    MatchManager* mm = Current<MatchManager>();
    if (was && mm && !mm->level().useDefaultGravity) mm->ShowGravity();
  }
  // With no page on the screen there is nothing to take down, which lets the HUD call Reset at a
  // level's start and end without checking first.
  if (!isDirty) return;
  if (switchListener_) MatchManager::OnSwitchCompleted.Remove(switchListener_);
  switchListener_ = 0;
  taughtMove.clear();
  PutTargetsBack();
  if (eng::UIPanel* r = tutorialRootTrans.get()) r->SetActive(false);
  if (eng::UIButton* b = skipButton.get()) b->SetActive(false);
  if (eng::UIButton* b = nextButton.get()) b->SetActive(false);
  // Arrow and finger tweens loop without end, so they have to be killed; hiding the nodes alone
  // would not finish them.
  if (arrowTween.IsActive()) arrowTween.Kill(false);
  if (eng::Node* a = arrow.get()) a->SetActive(false);
  if (sqFinger.IsActive()) sqFinger.Kill(false);
  if (eng::Node* f = finger.get()) {
    f->SetActive(false);
    // The tween may have been killed in the middle of a fade, so the finger is made opaque for its
    // next use.
    if (auto* s = dynamic_cast<eng::Sprite*>(f)) s->setColor(eng::Color::white());
  }
  if (eng::Node* grid = maskGrid.get()) {
    // The children are listed first, so destroying them can't disturb the loop over the grid's own
    // list.
    std::vector<eng::Node*> kids;
    for (const auto& c : grid->children()) kids.push_back(c.get());
    for (eng::Node* k : kids) eng::Node::Destroy(k);
  }
  // Now the slot of a booster unlocked on this stage opens with its effect; without a current page
  // the stage is -1 and nothing opens.
  if (stage > 0) EnableItemCovers(stage, false, true);
  isDirty = false;
}
