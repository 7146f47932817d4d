/*
 * Builds the whole editor palette in the constructor and answers lookups from it. Add creates each
 * component, keeps it in all_ for ownership and puts a plain pointer in the list of its kind,
 * which the Get methods search from the front. A component added with a group also appears in that
 * button's strip; one added without a group can be found but is not offered.
 */
#include "editor/CompManager.h"

#include "engine/Debug.h"

namespace {

// ColorType::None is left out on purpose: the constructor adds it separately, offered for some
// pieces and hidden for others.
constexpr ColorType kColours[] = {ColorType::RED,  ColorType::YELLOW, ColorType::GREEN, ColorType::BLUE,
                                  ColorType::PURPLE, ColorType::ORANGE, ColorType::Rnd};

// Pieces that carry no colour of their own.
bool Colourless(ItemType t) {
  // Decides which variants the palette offers, not which exist. JellyBear and TimeBomb are not
  // listed here, so their strips show colours.
  return t == ItemType::Rainbow || t == ItemType::CandyBall || t == ItemType::Spiral || t == ItemType::CandyMine ||
         IsMissionCandyKind(t);
}

}  // namespace

template <class C, class... A> C* CompManager::Add(Group* g, A&&... args) {
  auto c = std::make_unique<C>(std::forward<A>(args)...);
  C* raw = c.get();
  // all_ owns the component. Growing the vector moves only the unique_ptr, so the plain pointers
  // in the lists and strips stay valid for the manager's lifetime.
  all_.push_back(std::move(c));
  // Chosen at compile time, as each list accepts only its own type. Whatever is not an item, panel
  // or drop goes to the last list, so a new component type needs its own branch.
  if constexpr (std::is_same_v<C, ItemComp>) m_ListItemComp.push_back(raw);
  else if constexpr (std::is_same_v<C, PanelComp>) m_ListPanelComp.push_back(raw);
  else if constexpr (std::is_same_v<C, DropComp>) m_ListDropComp.push_back(raw);
  else m_ListEtcComp.push_back(raw);
  if (g) {
    g->strip.push_back(raw);
    // The first component added becomes the button's face, so the order of the Add calls matters.
    if (!g->ShowComp) g->ShowComp = raw;
  }
  return raw;
}

// The reference holds only until the next call, which may move the vector's storage. The
// constructor therefore finishes filling one group before it opens another.
CompManager::Group& CompManager::NewGroup(std::string name) {
  groups_.push_back(Group{std::move(name), {}, nullptr, false});
  return groups_.back();
}

CompManager::CompManager() {
  groups_.reserve(32);  // groups hand out pointers to themselves while filled
  auto panels = [&](const char* name, std::initializer_list<PanelType> kinds, std::initializer_list<int> grades,
                    int value = 0) {
    Group& g = NewGroup(name);
    // Every grade of one kind comes before the next kind, so the first kind with its first grade
    // is the button's face. CupCake gets five entries, grades 1 to 5.
    for (PanelType k : kinds)
      for (int gr : grades) Add<PanelComp>(&g, k, gr, value);
  };
  // A multi-cell layer is placed by its first part; the others are looked up.
  auto partsOnly = [&](std::initializer_list<PanelType> kinds, std::initializer_list<int> grades) {
    for (PanelType k : kinds)
      for (int gr : grades) Add<PanelComp>(nullptr, k, gr);
  };
  using P = PanelType;
  // GetPanelComp compares grades exactly, so a layer registered with -1 must also be looked up
  // with -1.
  panels("Background", {P::Default_Full, P::Default_Empty, P::Default_Default}, {-1});
  panels("Biscuit", {P::Biscuit}, {1, 2, 3});
  panels("Jam", {P::Jam}, {-1});
  panels("Artifact", {P::Artifact1X2_A, P::Artifact2X1_A, P::Artifact2X2_A, P::Artifact2X3_A, P::Artifact3X2_A},
         {0});
  partsOnly({P::Artifact1X2_B, P::Artifact2X1_B, P::Artifact2X2_B, P::Artifact2X2_C, P::Artifact2X2_D,
             P::Artifact2X3_B, P::Artifact2X3_C, P::Artifact2X3_D, P::Artifact2X3_E, P::Artifact2X3_F,
             P::Artifact3X2_B, P::Artifact3X2_C, P::Artifact3X2_D, P::Artifact3X2_E, P::Artifact3X2_F},
            {0});
  panels("Fixed", {P::Fixed}, {1});
  panels("CupCake", {P::CupCake}, {1, 2, 3, 4, 5});
  panels("Chocolate", {P::Chocolate, P::Chocolate_Generator}, {1});
  panels("ConveyerBelt", {P::ConveyerBelt}, {-1});
  panels("GiantPastry", {P::GiantPastry_A}, {1, 2, 3, 4, 5});
  // The hidden parts carry the same grades as the first part. A pastry of grade 3 needs B, C and D
  // of grade 3 as well, or their lookup returns null.
  partsOnly({P::GiantPastry_B, P::GiantPastry_C, P::GiantPastry_D}, {1, 2, 3, 4, 5});
  panels("RockCandy", {P::RockCandy}, {1, 2, 3, 4, 5, 6, 7});
  panels("CandyBox", {P::CandyBox}, {1, 2, 3});
  panels("ColorChanger", {P::ColorChanger}, {-1});
  panels("MagicPotion", {P::MagicPotion}, {1, 2, 3, 4, 5, 6, 7});
  panels("CandyTree", {P::CandyTree_A}, {1, 2, 3});
  partsOnly({P::CandyTree_B, P::CandyTree_C, P::CandyTree_D}, {1, 2, 3});
  panels("Generator",
         {P::Generator_Empty, P::Generator_MissionCandy, P::Generator_Sprial, P::Generator_TimeBomb, P::Generator_MissionCandy_Sprial,
          P::Generator_MissionCandy_TimeBomb, P::Generator_Sprial_TimeBomb, P::Generator_JuiceBottle,
          P::Generator_JuiceBottle_MissionCandy, P::Generator_JuiceBottle_TimeBomb},
         {1});
  panels("Syrup", {P::Syrup}, {1, 2, 3});
  panels("IceBlock", {P::IceBlock}, {1, 2, 3});
  panels("LicoriceCage", {P::LicoriceCage}, {1, 2, 3});
  // The last argument is Value, not a grade: both portals start with number 1 until it is changed
  // through mutablePanel.
  panels("Portal", {P::BluePortal, P::PinkPortal}, {1}, 1);
  panels("Marks", {P::JellyBearStart, P::MissionGoal}, {-1});

  // This order is the order of the item buttons. A type missing here has no component, and
  // GetItemComp returns null for it.
  const ItemType kinds[] = {ItemType::Normal,       ItemType::RowBreaker,  ItemType::ColumnBreaker,
                            ItemType::Butterfly,    ItemType::Xbreaker,    ItemType::Bomb,
                            ItemType::Rainbow,      ItemType::CandyBall,   ItemType::Spiral,
                            ItemType::JellyBear,    ItemType::TimeBomb,    ItemType::SurpriseBalloon,
                            ItemType::SwirlyCandy,  ItemType::CandyMon,    ItemType::CandyMine,
                            ItemType::JuiceBottle,  ItemType::MissonCandy1, ItemType::MissonCandy2,
                            ItemType::MissonCandy3, ItemType::MissonCandy4, ItemType::MissonCandy5,
                            ItemType::MissonCandy6};
  for (ItemType t : kinds) {
    Group& g = NewGroup(ToName(t));
    // Either way a type ends up with eight components, seven colours and None; only the offered
    // ones differ. Rainbow offers None alone, while Normal offers the seven, with RED as its face.
    if (Colourless(t)) {
      Add<ItemComp>(&g, t, ColorType::None);
      for (ColorType c : kColours) Add<ItemComp>(nullptr, t, c);  // found, never offered
    } else {
      for (ColorType c : kColours) Add<ItemComp>(&g, t, c);
      Add<ItemComp>(nullptr, t, ColorType::None);
    }
  }

  Group& drops = NewGroup("Drop");
  for (DROP_DIR d : {DROP_DIR::U, DROP_DIR::D, DROP_DIR::L, DROP_DIR::R, DROP_DIR::List}) Add<DropComp>(&drops, d);
  Add<EtcComp>(&NewGroup("Focus"), EtcType::Focus);
}

// A miss is silent here, as it is for marks and drops; only GetPanelComp logs one. Callers must be
// ready for null.
const ItemComp* CompManager::GetItemComp(ItemType t, ColorType c) const {
  for (const ItemComp* i : m_ListItemComp)
    if (i->m_ItemType == t && i->m_ColorType == c) return i;
  return nullptr;
}

const PanelComp* CompManager::GetPanelComp(PanelType t, int grade) const {
  // Kind and grade must both match: RockCandy has grades 1 to 7, so asking for 8 logs a line and
  // returns null.
  for (const PanelComp* p : m_ListPanelComp)
    if (p->m_PanelType == t && p->grade == grade) return p;
  eng::Debug::Log(eng::Debug::Str("CompManager.GetPanelComp() can't find '", ToName(t), "' PanelComp"));
  return nullptr;
}

const EtcComp* CompManager::GetEtcComp(EtcType e) const {
  for (const EtcComp* c : m_ListEtcComp)
    if (c->m_EtcType == e) return c;
  return nullptr;
}

const DropComp* CompManager::GetDropComp(DROP_DIR d) const {
  for (const DropComp* c : m_ListDropComp)
    if (c->m_DropDir == d) return c;
  return nullptr;
}

// Finds the component by address, not by kind and grade, and hands back the palette's own writable
// pointer. Null, or a copy with equal fields, gives null. A change made through the result shows
// wherever that component is used, since the strips and lookups share it.
PanelComp* CompManager::mutablePanel(const PanelComp* c) {
  for (PanelComp* p : m_ListPanelComp)
    if (p == c) return p;
  return nullptr;
}
