/*
 * Creates the layers that lie on cells and runs their pictures, hits and goal reports.
 * MakePanelObject picks the class for a kind and applies its template; Init then ties the layer to
 * a cell, and must come before hits, which work on the stored cell and grade. A hit enters through
 * Explode, which answers through onEnd, while syrup is worn down by bottles sent to it. Potion and
 * syrup finish in routines that run on the cell, because the layer itself is taken off at their
 * end. Chocolate and its generator keep the level's live counts through enabling and disabling.
 */
#include "board/Panel.h"

#include <algorithm>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/EffectsPort.h"
#include "board/GoalsPort.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/LevelState.h"
#include "board/MatchManagerBase.h"
#include "board/OutcomeTables.h"
#include "board/PanelKinds.h"
#include "board/UIMask.h"
#include "board/Templates.h"
#include "core/Pictures.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace {
void PlaySound(const char* clip, float volume = 1.f) {
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect(clip, false, volume);
}
// Before Init has set a cell, the layer's own position stands in.
eng::Vec3 CellPosition(const Panel* p) { return p->board ? p->board->GetPosition() : p->position(); }
// The live counts of the level in play; a layer may be lent before its cell is set.
LevelState* LiveLevel() {
  MatchManagerBase* mm = Current<MatchManagerBase>();
  return mm ? &mm->level() : nullptr;
}
// The field is chosen by member pointer, and the result stops at 0, so taking 1 from an empty
// count leaves 0. Without a running match nothing is counted.
void Count(int LevelState::*field, int by) {
  if (LevelState* s = LiveLevel()) s->*field = std::max(0, s->*field + by);
}
}  // namespace

// ---- base ----

void Panel::ApplyTemplate(const PanelTemplate& t) {
  // The record has to be set first, since ShowSpriteAt reads its picture list.
  SetTemplate(t);
  panelType = t.panelType;
  // Made only when missing, so applying a template again keeps the same child.
  if (!SpriteRenderer) SpriteRenderer = AddChild<BoardPicture>("Sprite");
  if (!t.sprites.empty()) ShowSpriteAt(0);
  ApplyPanelLook(SpriteRenderer, panelType, 1);
  // The child's name matters: PlayAdditionalAction finds the part to spin by "Handle". The
  // rotation is set back to 0 here in case a reused handle was stopped in mid-turn.
  if (t.handle) {
    auto* handle = dynamic_cast<BoardPicture*>(FindChild("Handle"));
    if (!handle) handle = AddChild<BoardPicture>("Handle");
    handle->ShowPicture(t.handle->sprite);
    handle->fallbackShape = BoardPicture::Shape::Ring;
    handle->fallbackSize = 0.24f;
    handle->setLocalPosition({t.handle->x, t.handle->y, -0.01f});
    handle->setLocalRotation(0);
  }
}

// The common part of every Init in this file. It shows the picture again, as the layer may have
// been hidden in earlier use, and stores the cell and kind that the SetSprite overrides read.
void Panel::StoreInit(Board* cell, PanelType kind, int grade, int value) {
  SetVisible(true);
  board = cell;
  // SetTemplate bumps the epoch when the record changes; this does the same for a change of kind
  // alone.
  if (panelType != kind) BumpPanelTemplateEpoch();
  panelType = kind;
  Grade = grade;
  AdditionalValue = value;
  // a colour-keyed grade may be 7, a colour still to draw: SetSprite draws it
  // and gives the look
  if (kind != PanelType::RockCandy && kind != PanelType::MagicPotion) ApplyPanelLook(SpriteRenderer, kind, grade);
}

void Panel::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& /*text*/) {
  // most kinds show their grade; the few that keep their template picture override this
  StoreInit(cell, kind, grade, value);
  // Virtual, so a kind with its own SetSprite gets that one. It has to follow StoreInit: the
  // checkerboard, for example, needs the cell's coordinates.
  SetSprite(grade);
}

void Panel::SetSprite(int grade) {
  // Grade 2 shows picture 1. Grade 0, or one above the number of pictures, leaves the last picture
  // standing and changes only the look.
  if (grade > 0 && grade <= int(template_->sprites.size())) ShowSpriteAt(grade - 1);
  ApplyPanelLook(SpriteRenderer, panelType, grade);
}

void Panel::ShowSpriteAt(int index) {
  const auto& sprites = template_->sprites;
  if (index < 0 || index >= int(sprites.size())) return;
  // The name is kept even when there is no renderer to show it.
  spriteName_ = sprites[size_t(index)];
  if (SpriteRenderer) SpriteRenderer->ShowPicture(spriteName_);
}

void Panel::SetVisible(bool on) {
  if (SpriteRenderer) SpriteRenderer->SetActive(on);
}

// ---- simple kinds ----

void Panel_Default::SetSprite(int /*grade*/) {
  const auto& sprites = Template().sprites;
  if (!SpriteRenderer || !board || sprites.empty()) return;
  // The second remainder protects a template with a single picture: an odd cell gives 1, and 1 % 1
  // is index 0.
  ShowSpriteAt(((board->X + MatchDefine::MaxX * board->Y) % 2) % int(sprites.size()));
  // the stand-in look follows the checkerboard as well
  SpriteRenderer->fallbackColor = (board->Index() % 2) ? eng::Color::FromRGBA(0x6a5a8cff) : eng::Color::FromRGBA(0x54467aff);
}

// The grade picks no picture here. The mask is built once and only moved on later calls;
// subtracting the layer's own z cancels it, so a layer at z -0.5 still puts the mask at
// -kMaskDepth below its parent.
void Panel_Empty::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>&) {
  StoreInit(cell, kind, grade, value);
  if (!mask) {
    mask = AddChild<UIMask>("UIMask");
    mask->size = {MatchDefine::BoardWidth, MatchDefine::BoardHeight};
    mask->depth = kMaskDepth;
    mask->Build();
  }
  // over the cell, in front of the pieces passing over it, behind the outline and the effects
  mask->setLocalPosition({-MatchDefine::BoardWidth / 2, -MatchDefine::BoardHeight / 2, -kMaskDepth - localPosition().z});
}

// The picture and the effect both get the grade left after the hit: a layer of grade 2 calls
// PlayBreak(1), then PlayBreak(0) on the next hit. The layer is not removed here; onEnd hands it
// to the caller.
void Panel_GradeBlocker::Explode(Board* /*source*/, ExplodeEnd onEnd) {
  Grade -= 1;
  SetSprite(Grade);
  PlayBreak(Grade);
  if (onEnd) onEnd(true, this);
}

void Panel_GradeBlocker::FulfillMission() { GoalsPort::Get().FulfillMission(this, ReportType(), ReportKind()); }

void Panel_IceBlock::PlayBreak(int g) {
  EffectsPort::Get().IceCageEffect(CellPosition(this), g);
  PlaySound("ice_crush");
}
void Panel_LicoriceCage::PlayBreak(int g) {
  // The effect number tells a crack from the final break: 2 while a grade is left, 1 when it
  // reaches 0.
  EffectsPort::Get().LollyCageEffect(CellPosition(this), g > 0 ? 2 : 1);
  PlaySound("cage_destroy", 0.5f);
}
void Panel_Biscuit::PlayBreak(int g) {
  EffectsPort::Get().WaferEffect(CellPosition(this), g);
  PlaySound("w_crush");
}
void Panel_CupCake::PlayBreak(int g) {
  EffectsPort::Get().BreadEffect(CellPosition(this), g);
  PlaySound("bread_destroy");
}
void Panel_Chocolate::PlayBreak(int g) {
  EffectsPort::Get().IceCreamEffect(CellPosition(this), g);
  PlaySound("icecream_removed");
  // The flag belongs to the level, not to this layer, so it outlasts the chocolate that was
  // broken.
  if (board) board->Level().chocolateExploded = true;
}

// Counted by activation and not by Init, so each enable has to be paired with one disable or the
// level's count drifts.
void Panel_Chocolate::OnEnable() { Count(&LevelState::ExistChocolateCount, 1); }
void Panel_Chocolate::OnDisable() { Count(&LevelState::ExistChocolateCount, -1); }
void Panel_ChocolateGenerator::OnEnable() { Count(&LevelState::ExistChocolateGeneratorCount, 1); }
void Panel_ChocolateGenerator::OnDisable() { Count(&LevelState::ExistChocolateGeneratorCount, -1); }

// Jam reports to its goal when it is laid, where the blockers above report through FulfillMission
// alone.
void Panel_Jam::Create() {
  EffectsPort::Get().JamEffect(CellPosition(this));
  PlaySound("icecream_grows");
  FulfillMission();
}
void Panel_Jam::FulfillMission() { GoalsPort::Get().FulfillMission(this, MissionType::Jam, MissionKind::Jam); }

// Without a SetSprite call, picture 0 from ApplyTemplate stays whatever the grade is.
void Panel_Generator::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>&) {
  StoreInit(cell, kind, grade, value);
}

void Panel_Generator::PlayAdditionalAction() {
  eng::Node* handle = FindChild("Handle");
  if (!handle) return;
  // The tween may outlive the node, so the callback holds a handle and checks it. Setting the
  // angle back to 0 gives the next spin the same start.
  eng::Handle<eng::Node> h(handle);
  eng::Tween::Rotate(handle, -360.f, 0.5).SetEase(eng::Ease::OutQuart).OnComplete([h] {
    if (eng::Node* n = h.get()) n->setLocalRotation(0);
  });
}

void Panel_GeneratorEmpty::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>&) {
  StoreInit(cell, kind, grade, value);
}

void Panel_ChocolateGenerator::Init(Board* cell, PanelType kind, int grade, int value,
                                    const std::optional<std::string>&) {
  StoreInit(cell, kind, grade, value);
}

void Panel_ChocolateGenerator::Update() {
  // Only the picture child turns, by elapsed time, so the speed does not depend on the frame rate.
  if (SpriteRenderer)
    SpriteRenderer->setLocalRotation(SpriteRenderer->localRotation() - ROTATE_SPEED * eng::Time::deltaTime());
}

void Panel_ColorChanger::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>&) {
  StoreInit(cell, kind, grade, value);
}

void Panel_JellyBearStart::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>&) {
  StoreInit(cell, kind, grade, value);
}

// ---- belts ----

void Panel_ConveyerBelt::Init(Board* cell, PanelType kind, int grade, int value,
                              const std::optional<std::string>& text) {
  StoreInit(cell, kind, grade, value);
  // A reused layer may still hold the end cell of its former belt.
  EndBoard = nullptr;
  std::string err = "no belt record";
  std::optional<ConveyerBeltData> d;
  if (text) d = ConveyerBeltData::FromJson(*text, &err);
  if (!d) {
    eng::Debug::LogError(eng::Debug::Str("Panel_ConveyerBelt (", cell ? cell->X : -1, ", ", cell ? cell->Y : -1,
                                         "): ", err));
    // A missing or unreadable record is logged and replaced by the default one, so the layout
    // below has directions to work with.
    d = ConveyerBeltData{};
  }
  BeltData = *d;
  // The arrows are made once per layer: entries 0 and 1 for a straight belt, entry 2 for a corner.
  // Later code relies on this order.
  if (activeSprites.empty())
    for (int i = 0; i < 3; ++i) {
      BoardPicture* a = AddChild<BoardPicture>("Arrow");
      a->ShowPicture(i < 2 ? PicPath("Board/belt_arrow") : PicPath("Board/belt_arrow_corner"));
      a->fallbackShape = BoardPicture::Shape::Diamond;
      a->fallbackColor = eng::Color::FromRGBA(0xffe28aff);
      a->fallbackSize = 0.18f;
      // the straight arrows sit one each side of the middle; the corner's covers the cell along its track
      a->setLocalPosition({i == 2 ? 0.f : i == 1 ? 0.18f : -0.18f, 0, -0.005f});
      activeSprites.push_back(a);
    }
  SetArrow(false);
  // Sides count round from 0 to 3, so opposite sides differ by 2: in 1 and out 3 is straight, in 0
  // and out 3 is a corner. That corner is not turned over, as (3 + 1) % 4 equals in; in 0 and out
  // 1 gives 2 and is.
  const int in = int(BeltData.Dir_In), out = int(BeltData.Dir_Out);
  isStraight = std::abs(in - out) == 2;
  // A corner whose out side does not come just before its in side is turned
  // over: the turn about z, then a half turn about x, which mirrors it top to
  // bottom. Drawn as a mirrored picture under the node's turn, that turn goes
  // the other way (-90 x in, as for the others), so the track and its arrow
  // run from the in side to the out side.
  const bool turnedOver = !isStraight && (out + 1) % 4 != in;
  // Set on every call, also to false, so that a flip from an earlier belt does not remain.
  if (SpriteRenderer) SpriteRenderer->setFlip(false, turnedOver);
  if (activeSprites.size() > 2) activeSprites[2]->setFlip(false, turnedOver);
  ShowSpriteAt(isStraight ? 0 : 1);
  // Turning the whole node carries the arrows along with the track; an in side of 1 gives -90
  // degrees.
  setLocalRotation(-90.f * float(in));
  PlaceOpenEnd();
}

// ---- colour-keyed kinds ----

namespace {
// Each call with the random grade draws anew, and Grade itself keeps the random value. Code that
// needs the drawn colour must read the stored colour field.
ColorType GradeColour(const Panel* p, int grade) {
  if (grade == ToInt(ColorType::Rnd)) {
    MatchManagerBase* mm = Current<MatchManagerBase>();
    if (mm && !mm->AppearColors.empty()) return eng::Random::Rules().Pick(mm->AppearColors);
    eng::Debug::LogError(eng::Debug::Str(ToName(p->panelType), " at (", p->board ? p->board->X : -1, ", ",
                                         p->board ? p->board->Y : -1,
                                         "): a random colour with no spawn colours to draw from; red"));
    return ColorType::RED;
  }
  return ColorType(grade);
}
}  // namespace

void Panel_RockCandy::SetSprite(int grade) {
  color = GradeColour(this, grade);
  // Pictures follow the colour numbers from 1, so colour 3 shows picture 2.
  ShowSpriteAt(ToInt(color) - 1);
  ApplyPanelLook(SpriteRenderer, panelType, ToInt(color));
}

// A hit without a source always breaks the layer. With one, its piece must have the layer's
// colour; a source without a piece is logged and counts as a miss.
void Panel_RockCandy::Explode(Board* source, ExplodeEnd onEnd) {
  bool broken = true;
  if (source) {
    if (!source->item) {
      eng::Debug::LogError("아이템은 무조껀 있을꺼라고 예상했는데 어떻게 타는거지??");
      broken = false;
    } else {
      broken = source->item->color == color;
    }
  }
  isExplode = broken;
  eng::Debug::Log(std::string("RockCandy.Explode()") + (broken ? "True" : "False"));
  if (broken) {
    // One matching hit is enough, whatever number Grade held as a colour key.
    Grade = 0;
    EffectsPort::Get().CrackerEffect(CellPosition(this), ToInt(color) - 1);
    PlaySound("cracker_destroy");
  }
  // A miss must report too, since onEnd is owed exactly once per hit.
  if (onEnd) onEnd(broken, this);
}

void Panel_RockCandy::FulfillMission() {
  GoalsPort::Get().FulfillMission(this, MissionType::Normal, MissionKind::RockCandy);
}

void Panel_MagicPotion::SetSprite(int grade) {
  Color = GradeColour(this, grade);
  ShowSpriteAt(ToInt(Color) - 1);
  ApplyPanelLook(SpriteRenderer, panelType, ToInt(Color));
}

void Panel_MagicPotion::Explode(Board* source, ExplodeEnd onEnd) {
  // run on the cell: the routine takes this layer off at its end
  if (board && board->activeInHierarchy() && source) board->StartRoutine(PlayCombineAnimation(eng::Handle<Board>(source)));
  // Called as soon as the routine has been started, so the caller hears of the hit while the layer
  // may still be on the cell.
  if (onEnd) onEnd(true, this);
}

eng::Routine Panel_MagicPotion::PlayCombineAnimation(eng::Handle<Board> source) {
  // Copied into the routine because the layer may be gone after a wait, and its fields with it.
  // The cell outlives it, so the steps below go through the cell and check self before touching
  // the layer.
  Board* cell = board;
  eng::Handle<Panel> self(this);
  cell->SetItemExploding(true);
  // the piece falls in as any piece falls into a cell
  if (Board* s = source.get(); s && s->item && cell->matchManager) cell->matchManager->DropItem(cell, s);
  // The limit of 120 frames, about two seconds at 60 a second, keeps a drop that never reports its
  // end from blocking the cell. The flag is then cleared by hand for that case.
  for (int frames = 0; cell->IsPlayingDropAnim && frames < 120; ++frames) co_await eng::NextFrame();
  cell->SetPlayingDropAnim(false);
  EffectsPort::Get().ItemChangeEffect(cell->GetPosition());
  PlaySound("tm");
  const ColorType c = self ? Color : ColorType::RED;
  const ItemType kind = eng::Random::Rules().Range(0, 2) == 0 ? ItemType::RowBreaker : ItemType::ColumnBreaker;
  // Puts the line piece in the potion's colour on the cell where the dropped piece landed.
  cell->GenItem(kind, c, 0, false, false, false);
  if (Panel* p = self.get(); p && cell->matchManager)
    cell->matchManager->ShowScoreTextAni(p->Template().destoryedScore, cell->GetPosition(), c);
  cell->CanMatch = true;
  cell->SetItemExploding(false);
  if (Panel* p = self.get()) cell->DestroyPanel(p);
  // Looked up afresh after the removal, so another potion layer on the same cell would keep the
  // mark.
  cell->IsMagicPotionBoard = cell->GetPanel(PanelType::MagicPotion) != nullptr;
}

void Panel_Syrup::FulfillMission() {
  GoalsPort::Get().FulfillMission(this, MissionType::Normal, MissionKind::Syrup);
}

// Bottles in flight have each raised the cell's count by 1. With a count of 3 and 2 bottles
// flying, 1 remains for the other hits.
void Panel_Syrup::OnDisable() {
  isPlaying = false;
  // only the bottles still flying here are let go: other hits of the cell keep their count
  if (board) board->PanelExplodingCount = std::max(0, board->PanelExplodingCount - flyingBottles);
  flyingBottles = 0;
}

void Panel_Syrup::SendBottles(LevelState& level, ColorType c, Board* from) {
  const auto syrups = level.syrupPanels;  // a worn-out syrup leaves the list
  // Goes from the back of the copied list and passes over handles whose syrup no longer exists.
  for (auto it = syrups.rbegin(); it != syrups.rend(); ++it)
    if (Panel_Syrup* s = it->get()) s->ExplodeBottle(c, from);
}

// Started on the cell, since the routine may end by destroying this layer.
void Panel_Syrup::ExplodeBottle(ColorType c, Board* from) {
  if (!board || !board->activeInHierarchy() || !from) return;
  board->StartRoutine(ExplodeBottleRoutine(c, eng::Handle<Board>(from)));
}

eng::Routine Panel_Syrup::ExplodeBottleRoutine(ColorType c, eng::Handle<Board> from) {
  Board* cell = board;
  eng::Handle<Panel> self(this);
  isPlaying = true;
  // Raised together with flyingBottles and lowered together after landing, so OnDisable knows how
  // much of the cell's count is this layer's share.
  cell->PanelExplodingCount += 1;
  ++flyingBottles;
  Item* bottle = from ? from->CreateItem(ItemType::JuiceBottle, c) : nullptr;
  if (bottle) {
    eng::Node* shine = EffectsPort::Get().BottleShine(bottle->position());
    if (shine) shine->SetParent(bottle, true);
    // Moved by -1 in z for the flight; the target below has the same offset, so the depth stays
    // level if both cells share one z.
    bottle->setPosition(bottle->position() + eng::Vec3{0, 0, -1});
    eng::Handle<Item> hb(bottle);
    eng::Handle<eng::Node> hs(shine);
    // The bottle grows for 0.35 seconds and shrinks for the next 0.35, while the move spans the
    // full 0.7.
    auto seq = eng::Tween::Sequence();
    seq.Insert(0, eng::Tween::Scale(bottle, 1.5f, 0.35).SetEase(eng::Ease::OutCubic));
    seq.Insert(0.35, eng::Tween::Scale(bottle, 0.9f, 0.35).SetEase(eng::Ease::InCubic));
    seq.Insert(0, eng::Tween::Move(bottle, cell->GetPosition() + eng::Vec3{0, 0, -1}, 0.7).SetEase(eng::Ease::Linear));
    // Hooked to the kill and not to completion, so that a flight cut short also clears isPlaying
    // and ends the wait below. The shine is moved to the game field before the bottle is
    // destroyed, or it would go with its parent.
    seq.OnKill([self, hb, hs] {
      if (auto* s = dynamic_cast<Panel_Syrup*>(self.get())) s->isPlaying = false;
      MatchManagerBase* mm = Current<MatchManagerBase>();
      if (eng::Node* n = hs.get(); n && mm && mm->GameField) n->SetParent(mm->GameField, true);
      if (Item* b = hb.get()) b->Destroy();
    });
  } else {
    // With no bottle to wait for, the loop below ends at once and the syrup still loses its grade.
    isPlaying = false;
  }
  for (int frames = 0; self && isPlaying && frames < 120; ++frames) co_await eng::NextFrame();
  if (!self) co_return;  // taken away meanwhile (its count went with it)
  isPlaying = false;
  // The grade falls on landing, not on launch, so the picture changes when the bottle arrives.
  Grade -= 1;
  SetSprite(Grade);
  EffectsPort::Get().BottleEffect(cell->GetPosition(), Grade);
  PlaySound("bottle_destroy");
  if (cell->matchManager)
    cell->matchManager->ShowScoreTextAni(Template().destoryedScore, cell->GetPosition(), ColorType::None);
  FulfillMission();
  cell->PanelExplodingCount = std::max(0, cell->PanelExplodingCount - 1);
  flyingBottles = std::max(0, flyingBottles - 1);
  if (Grade > 0) co_return;
  cell->CanMatch = true;
  LevelState& level = cell->Level();
  // Has to precede the test for an empty list, or this syrup would still count as one left. Dead
  // handles are dropped in the same pass.
  std::erase_if(level.syrupPanels, [this](const auto& h) { return !h || h.get() == this; });
  // with the last syrup gone the bottles on the board have nothing to wear: they turn plain
  if (level.syrupPanels.empty() && cell->matchManager)
    for (Board* b : cell->matchManager->Boards)
      if (b->item && b->item->itemType == ItemType::JuiceBottle)
        b->GenItem(ItemType::Normal, b->item->color, 0, false, false, false);
  // Comes last, because the layer's fields must not be used after this.
  cell->DestroyPanel(this);
}

void Panel_CandyBox::Explode(Board* /*source*/, ExplodeEnd onEnd) {
  Grade -= 1;
  SetSprite(Grade);
  EffectsPort::Get().S_TreeEffect(CellPosition(this));
  PlaySound("defense_destroy");
  // Tested for exactly 0, so the piece is made on the hit from 1 to 0 and not again below that. It
  // is made before onEnd runs.
  if (Grade == 0) CreateItem();
  if (onEnd) onEnd(true, this);
}

void Panel_CandyBox::FulfillMission() {
  GoalsPort::Get().FulfillMission(this, MissionType::Normal, MissionKind::CandyBox);
}

void Panel_CandyBox::CreateItem() {
  ItemManager* im = Current<ItemManager>();
  MatchManagerBase* mm = Current<MatchManagerBase>();
  if (!board || !im || !mm) return;
  // The row comes from the level's data, so every box in a level draws from the same weights.
  int column = DrawCandyBox(im->candyBoxData(), mm->CurrentLevelData.candyBoxType, eng::Random::Rules());
  MakeCandyBoxOutcome(board, column);
}

// ---- factory ----

namespace {
template <class T> Panel* Make(const PanelTemplate& t, eng::Node* parent) {
  return eng::Node::Create<T>(std::string("Panel_") + ToName(t.panelType), parent);
}
}  // namespace

// Returns null for a kind that no case or range covers. The new layer has its template but no cell
// yet.
eng::Node* MakePanelObject(const PanelTemplate& t, eng::Node* parent) {
  using P = PanelType;
  Panel* p = nullptr;
  const int v = ToInt(t.panelType);
  switch (t.panelType) {
    case P::JellyBearStart: p = Make<Panel_JellyBearStart>(t, parent); break;
    case P::MissionGoal: p = Make<Panel_MissionCandyGoal>(t, parent); break;
    case P::PinkPortal: p = Make<Panel_PortalPink>(t, parent); break;
    case P::BluePortal: p = Make<Panel_PortalBlue>(t, parent); break;
    case P::Syrup: p = Make<Panel_Syrup>(t, parent); break;
    case P::IceBlock: p = Make<Panel_IceBlock>(t, parent); break;
    case P::LicoriceCage: p = Make<Panel_LicoriceCage>(t, parent); break;
    case P::Fixed: p = Make<Panel_Fixed>(t, parent); break;
    case P::CupCake: p = Make<Panel_CupCake>(t, parent); break;
    case P::Chocolate_Generator: p = Make<Panel_ChocolateGenerator>(t, parent); break;
    case P::Chocolate: p = Make<Panel_Chocolate>(t, parent); break;
    case P::ConveyerBelt: p = Make<Panel_ConveyerBelt>(t, parent); break;
    case P::RockCandy: p = Make<Panel_RockCandy>(t, parent); break;
    case P::CandyBox: p = Make<Panel_CandyBox>(t, parent); break;
    case P::ColorChanger: p = Make<Panel_ColorChanger>(t, parent); break;
    case P::MagicPotion: p = Make<Panel_MagicPotion>(t, parent); break;
    case P::Biscuit: p = Make<Panel_Biscuit>(t, parent); break;
    case P::Jam: p = Make<Panel_Jam>(t, parent); break;
    case P::Generator_Empty: p = Make<Panel_GeneratorEmpty>(t, parent); break;
    case P::Default_Full:
    case P::Default_Default: p = Make<Panel_Default>(t, parent); break;
    case P::Default_Empty: p = Make<Panel_Empty>(t, parent); break;
    default:
      // The multi-part kinds are tested as number ranges, so their A to D values must stay
      // together in the enum with nothing foreign between them.
      if (IsGeneratorKind(t.panelType)) p = Make<Panel_Generator>(t, parent);
      else if (v >= ToInt(P::GiantPastry_A) && v <= ToInt(P::GiantPastry_D)) p = Make<Panel_GiantPastry>(t, parent);
      else if (v >= ToInt(P::CandyTree_A) && v <= ToInt(P::CandyTree_D)) p = Make<Panel_CandyTree>(t, parent);
      else if (IsArtifactKind(t.panelType)) p = Make<Panel_Artifact>(t, parent);
      break;
  }
  if (p) p->ApplyTemplate(t);
  return p;
}

// Built on the first call and kept, in rising number order. Numbers without a kind are skipped; a
// new kind numbered outside -40 to 160 would be left out unless the bounds are widened.
const std::vector<PanelType>& AllPanelKinds() {
  static const std::vector<PanelType> kinds = [] {
    std::vector<PanelType> v;
    for (int i = -40; i <= 160; ++i)
      if (auto t = EnumNames<PanelType>::FromInt(i)) v.push_back(*t);
    return v;
  }();
  return kinds;
}
