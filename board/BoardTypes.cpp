/*
 * Converts board enum values to names and back. Each enum has one table of value and name pairs,
 * and three small templates search it from front to back: by value for a name, by text for a
 * value, and by number for a value. The macro at the end ties each table to the EnumNames
 * functions declared in the header. A value is known to these functions only through its row, so a
 * new enumerator without one prints as "?" and is refused when read.
 */
#include "board/BoardTypes.h"

#include <charconv>
#include <utility>

namespace {

// The name points at a string literal, so pointers handed out by NameOf stay valid for the whole
// run.
template <class E> struct Entry {
  E value;
  const char* name;
};

// Taking the array by reference lets the compiler deduce N, so no length can go out of step with
// its table. The result is never null and can go straight into a log format.
template <class E, size_t N> const char* NameOf(const Entry<E> (&t)[N], E v) {
  for (const auto& e : t)
    if (e.value == v) return e.name;
  return "?";
}
// Names are compared exactly, including case, before the text is tried as a number. For ItemType
// both "CandyBall" and "20" give CandyBall, while "8" gives nullopt because no row has that value.
template <class E, size_t N> std::optional<E> ByName(const Entry<E> (&t)[N], std::string_view s) {
  for (const auto& e : t)
    if (s == e.name) return e.value;
  // a plain number written as text is accepted as well
  int64_t n = 0;
  // std::from_chars accepts a leading minus, so "-1" works, but no leading space or plus sign. It
  // stops at the first character that doesn't fit, so the end pointer is compared as well: "20x"
  // parses 20 but is refused. A number too large for int64_t sets ec and is refused too.
  auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size())
    for (const auto& e : t)
      if (static_cast<int64_t>(e.value) == n) return e.value;
  return std::nullopt;
}
// The comparison widens the enum value instead of narrowing n. Cast to 32 bits, 4294967296 would
// wrap to 0 and pass as ItemType::Normal; here it matches no row.
template <class E, size_t N> std::optional<E> ByInt(const Entry<E> (&t)[N], int64_t n) {
  for (const auto& e : t)
    if (static_cast<int64_t>(e.value) == n) return e.value;
  return std::nullopt;
}

// The name is made from the enumerator's own spelling, so the two can't drift apart. It also means
// that renaming an enumerator changes the text that files must contain, which is why spellings
// such as MissonCandy1 and Generator_Sprial have to stay.
#define E_(T, n) {T::n, #n}

// CombinableItemEnd has a row as well, so a 7 is read as that value and not refused.
const Entry<ItemType> kItem[] = {
    E_(ItemType, None), E_(ItemType, Normal), E_(ItemType, RowBreaker), E_(ItemType, ColumnBreaker),
    E_(ItemType, Butterfly), E_(ItemType, Xbreaker), E_(ItemType, Bomb), E_(ItemType, Rainbow),
    E_(ItemType, CombinableItemEnd), E_(ItemType, CandyBall), E_(ItemType, Spiral), E_(ItemType, JellyBear),
    E_(ItemType, TimeBomb), E_(ItemType, SurpriseBalloon), E_(ItemType, SwirlyCandy), E_(ItemType, CandyMon),
    E_(ItemType, CandyMine), E_(ItemType, JuiceBottle), E_(ItemType, BonusBreaker), E_(ItemType, BonusBomb),
    E_(ItemType, MissonCandy1), E_(ItemType, MissonCandy2), E_(ItemType, MissonCandy3),
    E_(ItemType, MissonCandy4), E_(ItemType, MissonCandy5), E_(ItemType, MissonCandy6),
};
const Entry<ColorType> kColor[] = {
    E_(ColorType, None), E_(ColorType, RED), E_(ColorType, YELLOW), E_(ColorType, GREEN),
    E_(ColorType, BLUE), E_(ColorType, PURPLE), E_(ColorType, ORANGE), E_(ColorType, Rnd),
};
// Row order doesn't affect the result, since values are unique and the search compares each one.
// Numbers in the gaps between values, such as 0 or 50, give nullopt.
const Entry<PanelType> kPanel[] = {
    E_(PanelType, JellyBearStart), E_(PanelType, MissionGoal), E_(PanelType, PinkPortal), E_(PanelType, BluePortal),
    E_(PanelType, Generator_JuiceBottle_TimeBomb), E_(PanelType, Generator_JuiceBottle_MissionCandy),
    E_(PanelType, Generator_JuiceBottle), E_(PanelType, Generator_Sprial_TimeBomb),
    E_(PanelType, Generator_MissionCandy_TimeBomb), E_(PanelType, Generator_MissionCandy_Sprial),
    E_(PanelType, Generator_TimeBomb), E_(PanelType, Generator_Sprial), E_(PanelType, Generator_MissionCandy),
    E_(PanelType, Syrup), E_(PanelType, IceBlock), E_(PanelType, LicoriceCage), E_(PanelType, Fixed),
    E_(PanelType, CupCake), E_(PanelType, Chocolate_Generator), E_(PanelType, Chocolate),
    E_(PanelType, ConveyerBelt), E_(PanelType, GiantPastry_A), E_(PanelType, GiantPastry_B),
    E_(PanelType, GiantPastry_C), E_(PanelType, GiantPastry_D), E_(PanelType, RockCandy), E_(PanelType, CandyBox),
    E_(PanelType, ColorChanger), E_(PanelType, MagicPotion), E_(PanelType, CandyTree_A), E_(PanelType, CandyTree_B),
    E_(PanelType, CandyTree_C), E_(PanelType, CandyTree_D), E_(PanelType, Biscuit), E_(PanelType, Jam),
    E_(PanelType, Artifact1X2_A), E_(PanelType, Artifact1X2_B), E_(PanelType, Artifact2X1_A),
    E_(PanelType, Artifact2X1_B), E_(PanelType, Artifact2X2_A), E_(PanelType, Artifact2X2_B),
    E_(PanelType, Artifact2X2_C), E_(PanelType, Artifact2X2_D), E_(PanelType, Artifact2X3_A),
    E_(PanelType, Artifact2X3_B), E_(PanelType, Artifact2X3_C), E_(PanelType, Artifact2X3_D),
    E_(PanelType, Artifact2X3_E), E_(PanelType, Artifact2X3_F), E_(PanelType, Artifact3X2_A),
    E_(PanelType, Artifact3X2_B), E_(PanelType, Artifact3X2_C), E_(PanelType, Artifact3X2_D),
    E_(PanelType, Artifact3X2_E), E_(PanelType, Artifact3X2_F), E_(PanelType, Generator_Empty),
    E_(PanelType, Default_Full), E_(PanelType, Default_Empty), E_(PanelType, Default_Default),
};
const Entry<DROP_DIR> kDrop[] = {
    E_(DROP_DIR, U), E_(DROP_DIR, D), E_(DROP_DIR, L), E_(DROP_DIR, R), E_(DROP_DIR, List),
};
const Entry<ConveyerBeltType> kBeltType[] = {
    E_(ConveyerBeltType, Start), E_(ConveyerBeltType, Mid), E_(ConveyerBeltType, End),
};
const Entry<ConveyerBeltDir> kBeltDir[] = {
    E_(ConveyerBeltDir, Left), E_(ConveyerBeltDir, Top), E_(ConveyerBeltDir, Right), E_(ConveyerBeltDir, Bottom),
};
// Last is listed here and in kCandyBox, so "Last" parses as an ordinary value: 9 here, 4 there.
const Entry<SurpriseBalloonType> kBalloon[] = {
    E_(SurpriseBalloonType, Basic), E_(SurpriseBalloonType, Easy), E_(SurpriseBalloonType, Normal),
    E_(SurpriseBalloonType, Hard), E_(SurpriseBalloonType, Candy), E_(SurpriseBalloonType, Special),
    E_(SurpriseBalloonType, Chocolate), E_(SurpriseBalloonType, ChocolateGenerator),
    E_(SurpriseBalloonType, JellyBear), E_(SurpriseBalloonType, Last),
};
const Entry<CandyBoxType> kCandyBox[] = {
    E_(CandyBoxType, Basic), E_(CandyBoxType, Easy), E_(CandyBoxType, Normal), E_(CandyBoxType, Hard),
    E_(CandyBoxType, Last),
};
const Entry<MissionType> kMissionType[] = {
    E_(MissionType, Normal), E_(MissionType, Special), E_(MissionType, Biscuit), E_(MissionType, MissionCandy),
    E_(MissionType, JellyBear), E_(MissionType, Chocolate), E_(MissionType, Jam), E_(MissionType, Artifact),
};
// Some names occur in several tables with different numbers: Biscuit is 31 here, 2 in kMissionType
// and 80 in kPanel. The enum asked for decides which one a text means.
const Entry<MissionKind> kMissionKind[] = {
    E_(MissionKind, None), E_(MissionKind, Red), E_(MissionKind, Yellow), E_(MissionKind, Green),
    E_(MissionKind, Blue), E_(MissionKind, Purple), E_(MissionKind, Orange), E_(MissionKind, CandyBall),
    E_(MissionKind, Spiral), E_(MissionKind, CupCake), E_(MissionKind, LicoriceCage), E_(MissionKind, IceBlock),
    E_(MissionKind, RockCandy), E_(MissionKind, Syrup), E_(MissionKind, CandyBox), E_(MissionKind, Line),
    E_(MissionKind, Line_Line), E_(MissionKind, XBreaker), E_(MissionKind, XBrearker_Line),
    E_(MissionKind, XBreaker_XBreaker), E_(MissionKind, Bomb), E_(MissionKind, Bomb_Line),
    E_(MissionKind, Bomb_XBreaker), E_(MissionKind, Bomb_Bomb), E_(MissionKind, Butterfly),
    E_(MissionKind, Rainbow), E_(MissionKind, Rainbow_Line), E_(MissionKind, Rainbow_XBreaker),
    E_(MissionKind, Rainbow_Bomb), E_(MissionKind, Rainbow_Rainbow), E_(MissionKind, TimeBomb),
    E_(MissionKind, Biscuit), E_(MissionKind, MissionCandy1), E_(MissionKind, MissionCandy2),
    E_(MissionKind, MissionCandy3), E_(MissionKind, MissionCandy4), E_(MissionKind, MissionCandy5),
    E_(MissionKind, MissionCandy6), E_(MissionKind, JellyBear), E_(MissionKind, Chocolate), E_(MissionKind, Jam),
    E_(MissionKind, Artifact),
};
#undef E_

}  // namespace

// The tables have internal linkage, so these definitions must live beside them. An enum needs a
// line both here and in the header's list; declared there but not defined here, it compiles and
// then fails to link where it is used.
#define BOARD_ENUM_IMPL(E, table)                                                               \
  const char* EnumNames<E>::Name(E v) { return NameOf(table, v); }                             \
  std::optional<E> EnumNames<E>::FromName(std::string_view s) { return ByName(table, s); }    \
  std::optional<E> EnumNames<E>::FromInt(int64_t v) { return ByInt(table, v); }

BOARD_ENUM_IMPL(ItemType, kItem)
BOARD_ENUM_IMPL(ColorType, kColor)
BOARD_ENUM_IMPL(PanelType, kPanel)
BOARD_ENUM_IMPL(DROP_DIR, kDrop)
BOARD_ENUM_IMPL(ConveyerBeltType, kBeltType)
BOARD_ENUM_IMPL(ConveyerBeltDir, kBeltDir)
BOARD_ENUM_IMPL(SurpriseBalloonType, kBalloon)
BOARD_ENUM_IMPL(CandyBoxType, kCandyBox)
BOARD_ENUM_IMPL(MissionType, kMissionType)
BOARD_ENUM_IMPL(MissionKind, kMissionKind)
#undef BOARD_ENUM_IMPL
