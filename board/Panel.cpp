#include "board/Panel.h"

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/EffectsPort.h"
#include "board/GoalsPort.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/MatchManagerBase.h"
#include "board/OutcomeTables.h"
#include "board/PanelKinds.h"
#include "board/UIMask.h"
#include "board/Templates.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace {
void PlaySound(const char* clip, float volume = 1.f) {
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect(clip, false, volume);
}
eng::Vec3 CellPosition(const Panel* p) { return p->board ? p->board->GetPosition() : p->position(); }
}  // namespace

// ---- base ----

void Panel::ApplyTemplate(const PanelTemplate& t) {
  DESTROY_TIME = t.DESTROY_TIME;
  sprites = t.sprites;
  destoryedScore = t.destoryedScore;
  CanHasItem = t.CanHasItem;
  CanGoOut = t.CanGoOut;
  Matchable = t.Matchable;
  Switchable = t.Switchable;
  CanItemExplode = t.CanItemExplode;
  CanPanelExplode = t.CanPanelExplode;
  Destroyable = t.Destroyable;
  CanActivatedByExplosion = t.CanActivatedByExplosion;
  CanHasMissionPanel = t.CanHasMissionPanel;
  panelType = t.panelType;
  if (!SpriteRenderer) SpriteRenderer = AddChild<BoardPicture>("Sprite");
  if (!sprites.empty()) ShowSpriteAt(0);
  ApplyPanelLook(SpriteRenderer, panelType, 1);
}

void Panel::StoreInit(Board* cell, PanelType kind, int grade, int value) {
  SetVisible(true);
  board = cell;
  panelType = kind;
  Grade = grade;
  AdditionalValue = value;
  ApplyPanelLook(SpriteRenderer, kind, grade);
}

void Panel::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& /*text*/) {
  // most kinds show their grade; the few that keep their template picture override this
  StoreInit(cell, kind, grade, value);
  SetSprite(grade);
}

void Panel::SetSprite(int grade) {
  if (grade > 0 && grade <= int(sprites.size())) ShowSpriteAt(grade - 1);
  ApplyPanelLook(SpriteRenderer, panelType, grade);
}

void Panel::ShowSpriteAt(int index) {
  if (index < 0 || index >= int(sprites.size())) return;
  spriteName_ = sprites[size_t(index)];
  if (SpriteRenderer) SpriteRenderer->ShowPicture(spriteName_);
}

void Panel::SetVisible(bool on) {
  if (SpriteRenderer) SpriteRenderer->SetActive(on);
}

// ---- simple kinds ----

void Panel_Default::SetSprite(int /*grade*/) {
  if (!SpriteRenderer || !board || sprites.empty()) return;
  ShowSpriteAt(((board->X + MatchDefine::MaxX * board->Y) % 2) % int(sprites.size()));
  // the stand-in look follows the checkerboard as well
  SpriteRenderer->fallbackColor = (board->Index() % 2) ? eng::Color::FromRGBA(0x6a5a8cff) : eng::Color::FromRGBA(0x54467aff);
}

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
  if (board) board->Level().chocolateExploded = true;
}

void Panel_Jam::Create() {
  EffectsPort::Get().JamEffect(CellPosition(this));
  PlaySound("icecream_grows");
  FulfillMission();
}
void Panel_Jam::FulfillMission() { GoalsPort::Get().FulfillMission(this, MissionType::Jam, MissionKind::Jam); }

void Panel_Generator::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>&) {
  StoreInit(cell, kind, grade, value);
}

void Panel_Generator::PlayAdditionalAction() {
  eng::Node* handle = FindChild("Handle");
  if (!handle) return;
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
  EndBoard = nullptr;
  std::string err = "no belt record";
  std::optional<ConveyerBeltData> d;
  if (text) d = ConveyerBeltData::FromJson(*text, &err);
  if (!d) {
    eng::Debug::LogError(eng::Debug::Str("Panel_ConveyerBelt (", cell ? cell->X : -1, ", ", cell ? cell->Y : -1,
                                         "): ", err));
    d = ConveyerBeltData{};
  }
  BeltData = *d;
  const int in = int(BeltData.Dir_In), out = int(BeltData.Dir_Out);
  isStraight = std::abs(in - out) == 2;
  if (SpriteRenderer) SpriteRenderer->setFlip(false, false);
  if (isStraight) {
    ShowSpriteAt(0);
    setLocalRotation(-90.f * float(in));
  } else {
    ShowSpriteAt(1);
    if ((out + 1) % 4 == in) {
      setLocalRotation(-90.f * float(in));
    } else {
      // turned over: a half turn about x mirrors the picture top to bottom
      if (SpriteRenderer) SpriteRenderer->setFlip(false, true);
      setLocalRotation(90.f * float(in));
    }
  }
}

// ---- colour-keyed kinds ----

namespace {
ColorType GradeColour(int grade) {
  if (grade == ToInt(ColorType::Rnd)) {
    MatchManagerBase* mm = Current<MatchManagerBase>();
    if (mm && !mm->AppearColors.empty()) return eng::Random::Rules().Pick(mm->AppearColors);
    return ColorType::RED;
  }
  return ColorType(grade);
}
}  // namespace

void Panel_RockCandy::SetSprite(int grade) {
  color = GradeColour(grade);
  ShowSpriteAt(ToInt(color) - 1);
  ApplyPanelLook(SpriteRenderer, panelType, ToInt(color));
}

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
    Grade = 0;
    EffectsPort::Get().CrackerEffect(CellPosition(this), ToInt(color) - 1);
    PlaySound("cracker_destroy");
  }
  if (onEnd) onEnd(broken, this);
}

void Panel_RockCandy::FulfillMission() {
  GoalsPort::Get().FulfillMission(this, MissionType::Normal, MissionKind::RockCandy);
}

void Panel_MagicPotion::SetSprite(int grade) {
  Color = GradeColour(grade);
  ShowSpriteAt(ToInt(Color) - 1);
  ApplyPanelLook(SpriteRenderer, panelType, ToInt(Color));
}

void Panel_Syrup::FulfillMission() {
  GoalsPort::Get().FulfillMission(this, MissionType::Normal, MissionKind::Syrup);
}

void Panel_CandyBox::Explode(Board* /*source*/, ExplodeEnd onEnd) {
  Grade -= 1;
  SetSprite(Grade);
  EffectsPort::Get().S_TreeEffect(CellPosition(this));
  PlaySound("defense_destroy");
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
  int column = DrawCandyBox(im->candyBoxData(), mm->CurrentLevelData.candyBoxType, eng::Random::Rules());
  MakeCandyBoxOutcome(board, column);
}

// ---- multi-cell kinds ----

void Panel_CandyTree::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) {
  Panel::Init(cell, kind, grade, value, text);
  InitCandy();
}

void Panel_CandyTree::InitCandy() { candyCount = 0; }

void Panel_GiantPastry::Init(Board* cell, PanelType kind, int grade, int value,
                             const std::optional<std::string>& text) {
  Panel::Init(cell, kind, grade, value, text);
  explodedCount = 0;
  Board* rootCell = nullptr;
  switch (kind) {
    case PanelType::GiantPastry_A: rootCell = cell; break;
    case PanelType::GiantPastry_B: rootCell = cell ? cell->Left() : nullptr; break;
    case PanelType::GiantPastry_C: rootCell = cell ? cell->Top() : nullptr; break;
    case PanelType::GiantPastry_D: rootCell = cell ? cell->TopLeft() : nullptr; break;
    default: break;
  }
  RootPanel = kind == PanelType::GiantPastry_A
                  ? this
                  : dynamic_cast<Panel_GiantPastry*>(rootCell ? rootCell->GetPanel(PanelType::GiantPastry_A) : nullptr);
}

std::pair<int, int> Panel_Artifact::OffsetFromRoot(PanelType kind) {
  using P = PanelType;
  switch (kind) {
    case P::Artifact1X2_B: return {1, 0};
    case P::Artifact2X1_B: return {0, 1};
    case P::Artifact2X2_B: return {1, 0};
    case P::Artifact2X2_C: return {0, 1};
    case P::Artifact2X2_D: return {1, 1};
    case P::Artifact2X3_B: return {1, 0};
    case P::Artifact2X3_C: return {2, 0};
    case P::Artifact2X3_D: return {0, 1};
    case P::Artifact2X3_E: return {1, 1};
    case P::Artifact2X3_F: return {2, 1};
    case P::Artifact3X2_B: return {1, 0};
    case P::Artifact3X2_C: return {0, 1};
    case P::Artifact3X2_D: return {1, 1};
    case P::Artifact3X2_E: return {0, 2};
    case P::Artifact3X2_F: return {1, 2};
    default: return {0, 0};
  }
}

std::vector<std::pair<int, int>> Panel_Artifact::PartOffsets(PanelType root) {
  using P = PanelType;
  switch (root) {
    case P::Artifact1X2_A: return {{0, 0}, {1, 0}};
    case P::Artifact2X1_A: return {{0, 0}, {0, 1}};
    case P::Artifact2X2_A: return {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    case P::Artifact2X3_A: return {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    case P::Artifact3X2_A: return {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
    default: return {{0, 0}};
  }
}

void Panel_Artifact::Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) {
  Panel::Init(cell, kind, grade, value, text);
  type = kind;
  rootPanel = nullptr;
  auto [dx, dy] = OffsetFromRoot(kind);
  if (dx == 0 && dy == 0) {
    rootPanel = this;
    return;
  }
  MatchManagerBase* mm = cell ? cell->matchManager : nullptr;
  Board* rootCell = mm ? mm->GetBoard(cell->X - dx, cell->Y - dy) : nullptr;
  if (!rootCell) return;
  for (Panel* p : rootCell->Panels)
    if (auto* a = dynamic_cast<Panel_Artifact*>(p); a && a->rootPanel == a) rootPanel = a;
}

// ---- factory ----

namespace {
template <class T> Panel* Make(const PanelTemplate& t, eng::Node* parent) {
  return eng::Node::Create<T>(std::string("Panel_") + ToName(t.panelType), parent);
}
}  // namespace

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
      if (IsGeneratorKind(t.panelType)) p = Make<Panel_Generator>(t, parent);
      else if (v >= ToInt(P::GiantPastry_A) && v <= ToInt(P::GiantPastry_D)) p = Make<Panel_GiantPastry>(t, parent);
      else if (v >= ToInt(P::CandyTree_A) && v <= ToInt(P::CandyTree_D)) p = Make<Panel_CandyTree>(t, parent);
      else if (IsArtifactKind(t.panelType)) p = Make<Panel_Artifact>(t, parent);
      break;
  }
  if (p) p->ApplyTemplate(t);
  return p;
}

const std::vector<PanelType>& AllPanelKinds() {
  static const std::vector<PanelType> kinds = [] {
    std::vector<PanelType> v;
    for (int i = -40; i <= 160; ++i)
      if (auto t = EnumNames<PanelType>::FromInt(i)) v.push_back(*t);
    return v;
  }();
  return kinds;
}
