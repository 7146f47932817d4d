/*
 * Gives the board code its shared constants, enums and kind tests. Every enumerator has an
 * explicit number, and the kind tests at the end compare those numbers as ranges, so where a new
 * value is placed decides which group it joins. Text conversion goes through EnumNames, with
 * ToName as the short form; its functions are only declared here and rely on tables in
 * BoardTypes.cpp.
 */
#pragma once
// The enumerations of the board and of the level file. Their names and values
// are stored in level files, so neither may change.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The grid has 9 by 9, or 81, cells. BoardWidth is used as the side of one cell, not of the whole
// board: kCellPictureSize takes it, and nine cells span 6.48 units. MaxColor matches RED to ORANGE
// and leaves out None and Rnd.
struct MatchDefine {
  static constexpr int MaxX = 9;
  static constexpr int MaxY = 9;
  static constexpr int MaxColor = 6;
  static constexpr float BoardWidth = 0.72f;
  static constexpr float BoardHeight = 0.72f;
  static constexpr int CellCount = MaxX * MaxY;
};

// Zero is Normal and None is -1, so a zeroed value means a normal piece, not an absent one.
// ColorType does the opposite, with None at 0.
enum class ItemType : int32_t {
  None = -1,
  Normal = 0,
  RowBreaker = 1,
  ColumnBreaker = 2,
  Butterfly = 3,
  Xbreaker = 4,
  Bomb = 5,
  Rainbow = 6,
  CombinableItemEnd = 7,
  CandyBall = 20,
  Spiral = 21,
  JellyBear = 22,
  TimeBomb = 23,
  SurpriseBalloon = 30,
  SwirlyCandy = 31,
  CandyMon = 35,
  CandyMine = 36,
  JuiceBottle = 40,
  BonusBreaker = 90,
  BonusBomb = 91,
  // These six must stay consecutive for IsMissionCandyKind.
  MissonCandy1 = 100,
  MissonCandy2 = 101,
  MissonCandy3 = 102,
  MissonCandy4 = 103,
  MissonCandy5 = 104,
  MissonCandy6 = 105,
};

// ApplyPanelLook casts a layer's grade to this type, so a grade of 1 means RED.
enum class ColorType : int32_t { None = 0, RED = 1, YELLOW = 2, GREEN = 3, BLUE = 4, PURPLE = 5, ORANGE = 6, Rnd = 7 };

// Several runs are tested as ranges: -33 to -30 for special kinds, -28 to -20 for generators and
// 85 to 104 for artifacts. A new value inside a run would be taken for a member of it.
enum class PanelType : int32_t {
  JellyBearStart = -33,
  MissionGoal = -32,
  PinkPortal = -31,
  BluePortal = -30,
  Generator_JuiceBottle_TimeBomb = -28,
  Generator_JuiceBottle_MissionCandy = -27,
  Generator_JuiceBottle = -26,
  Generator_Sprial_TimeBomb = -25,
  Generator_MissionCandy_TimeBomb = -24,
  Generator_MissionCandy_Sprial = -23,
  Generator_TimeBomb = -22,
  Generator_Sprial = -21,
  Generator_MissionCandy = -20,
  Syrup = -12,
  IceBlock = -11,
  LicoriceCage = -10,
  Fixed = 19,
  CupCake = 20,
  Chocolate_Generator = 21,
  Chocolate = 22,
  ConveyerBelt = 23,
  // ApplyPanelLook compares against the A and D ends of this group and of CandyTree, so both need
  // their four values in sequence.
  GiantPastry_A = 24,
  GiantPastry_B = 25,
  GiantPastry_C = 26,
  GiantPastry_D = 27,
  RockCandy = 28,
  CandyBox = 29,
  ColorChanger = 30,
  MagicPotion = 31,
  CandyTree_A = 32,
  CandyTree_B = 33,
  CandyTree_C = 34,
  CandyTree_D = 35,
  Biscuit = 80,
  Jam = 81,
  Artifact1X2_A = 85,
  Artifact1X2_B = 86,
  Artifact2X1_A = 87,
  Artifact2X1_B = 88,
  Artifact2X2_A = 89,
  Artifact2X2_B = 90,
  Artifact2X2_C = 91,
  Artifact2X2_D = 92,
  Artifact2X3_A = 93,
  Artifact2X3_B = 94,
  Artifact2X3_C = 95,
  Artifact2X3_D = 96,
  Artifact2X3_E = 97,
  Artifact2X3_F = 98,
  Artifact3X2_A = 99,
  Artifact3X2_B = 100,
  Artifact3X2_C = 101,
  Artifact3X2_D = 102,
  Artifact3X2_E = 103,
  Artifact3X2_F = 104,
  // Lies outside the generator range, so IsGeneratorKind is false for it and ApplyPanelLook
  // handles it in a case of its own.
  Generator_Empty = 125,
  Default_Full = 150,
  Default_Empty = 151,
  Default_Default = 152,
};

enum class DROP_DIR : int32_t { U = 0, D = 1, L = 2, R = 3, List = 4 };

// The numbers don't line up with DROP_DIR: 1 is TOP here but D there. Convert by name, not by
// cast.
enum class SQR_DIR : int32_t {
  NONE = 0,
  TOP = 1,
  BOTTOM = 2,
  LEFT = 3,
  RIGHT = 4,
  TOPRIGHT = 5,
  TOPLEFT = 6,
  BOTTOMLEFT = 7,
  BOTTOMRIGHT = 8,
};

enum class ConveyerBeltType : int32_t { Start = 0, Mid = 1, End = 2 };
// Starts at Left and goes round clockwise, unlike DROP_DIR, where 0 is U.
enum class ConveyerBeltDir : int32_t { Left = 0, Top = 1, Right = 2, Bottom = 3 };

enum class SurpriseBalloonType : int32_t {
  Basic = 0, Easy = 1, Normal = 2, Hard = 3, Candy = 4, Special = 5,
  Chocolate = 6, ChocolateGenerator = 7, JellyBear = 8, Last = 9,
};
enum class CandyBoxType : int32_t { Basic = 0, Easy = 1, Normal = 2, Hard = 3, Last = 4 };

enum class SurpriseBalloonDropItemType : int32_t {
  Normal = 0, Line = 1, Bomb = 2, XBreaker = 3, Rainbow = 4,
  IceBlock_Normal = 5, IceBlock_Line = 6, IceBlock_Bomb = 7, IceBlock_XBreaker = 8, IceBlock_Rainbow = 9,
  CupCake1 = 10, CupCake2 = 11, CupCake3 = 12, CupCake4 = 13, CupCake5 = 14,
  Chocolate = 15, JellyBear = 16, Spiral = 17, TimeBomb = 18, Licorice_Normal = 19, SwirlyCandy = 20,
  Last = 21,
};
// The numbers differ from ItemType because Butterfly has no entry here: XBreaker is 3, which as an
// ItemType would be Butterfly. A drop has to be mapped, not cast.
enum class CandyBoxDropItemType : int32_t {
  Normal = 0, RowBreaker = 1, ColumnBreaker = 2, XBreaker = 3, Bomb = 4, Rainbow = 5,
  CandyBall = 6, Spiral = 7, JellyBear = 8, TimeBomb = 9, SurpriseBalloon = 10,
  SwirlyCandy = 11, CandyMon = 12, CandyMine = 13, Syrup = 14,
  Last = 15,
};

// Goal families and goal kinds; the level file stores them with its goals.
enum class MissionType : int32_t {
  Normal = 0, Special = 1, Biscuit = 2, MissionCandy = 3, JellyBear = 4, Chocolate = 5, Jam = 6, Artifact = 7,
};
// Red to Orange share the numbers 1 to 6 with ColorType; beyond that the values are unrelated to
// the piece and panel enums, as with CandyBall, 7 here and 20 in ItemType.
enum class MissionKind : int32_t {
  None = 0, Red = 1, Yellow = 2, Green = 3, Blue = 4, Purple = 5, Orange = 6,
  CandyBall = 7, Spiral = 8, CupCake = 9, LicoriceCage = 10, IceBlock = 11, RockCandy = 12,
  Syrup = 13, CandyBox = 14, Line = 15, Line_Line = 16, XBreaker = 17, XBrearker_Line = 18,
  XBreaker_XBreaker = 19, Bomb = 20, Bomb_Line = 21, Bomb_XBreaker = 22, Bomb_Bomb = 23,
  Butterfly = 24, Rainbow = 25, Rainbow_Line = 26, Rainbow_XBreaker = 27, Rainbow_Bomb = 28,
  Rainbow_Rainbow = 29, TimeBomb = 30, Biscuit = 31,
  MissionCandy1 = 32, MissionCandy2 = 33, MissionCandy3 = 34, MissionCandy4 = 35,
  MissionCandy5 = 36, MissionCandy6 = 37, JellyBear = 38, Chocolate = 39, Jam = 40, Artifact = 41,
};

// States of the level driver that the board reads (touch gate, bonus-time rules).
enum class MatchState : int32_t { PrepareGame = 0, Playing = 1, Shuffle = 2, BonusTime = 3, GameClear = 4, GameFail = 5 };
enum class TouchState : int32_t { Switching = 0, UseCashItem = 1, UseCandyMon = 2, NotTouch = 3 };
enum class ProcessType : int32_t {
  Wait = 0, Shuffle = 1, Match = 2, TimeBomb = 3, Chocolate = 4, ConveyerBelt = 5, SwirlyCandy = 6,
  ColorChanger = 7, JellyBearMove = 8, JellyBearSpwan = 9, Mission = 10, Clear = 11, Fail = 12,
};

// Names of the declared values, for the level file and the logs.
// Parse accepts the name or the plain number of a declared value.
template <class E> struct EnumNames;

// The primary template has no body, so ToName on an enum missing from the list below, such as
// MatchState, stops the build instead of failing at run time.
#define BOARD_ENUM_NAMES(E)                                       \
  template <> struct EnumNames<E> {                               \
    static const char* Name(E v);                                 \
    static std::optional<E> FromName(std::string_view s);         \
    static std::optional<E> FromInt(int64_t v);                   \
  };
BOARD_ENUM_NAMES(ItemType)
BOARD_ENUM_NAMES(ColorType)
BOARD_ENUM_NAMES(PanelType)
BOARD_ENUM_NAMES(DROP_DIR)
BOARD_ENUM_NAMES(ConveyerBeltType)
BOARD_ENUM_NAMES(ConveyerBeltDir)
BOARD_ENUM_NAMES(SurpriseBalloonType)
BOARD_ENUM_NAMES(CandyBoxType)
BOARD_ENUM_NAMES(MissionType)
BOARD_ENUM_NAMES(MissionKind)
#undef BOARD_ENUM_NAMES

// "?" for a value that has no name.
template <class E> const char* ToName(E v) { return EnumNames<E>::Name(v); }

// Scoped enums don't convert to int by themselves; these overloads exist for just the three types
// whose ranges are compared.
constexpr int ToInt(ColorType c) { return static_cast<int>(c); }
constexpr int ToInt(PanelType p) { return static_cast<int>(p); }
constexpr int ToInt(ItemType t) { return static_cast<int>(t); }

// The bounds are Artifact1X2_A and Artifact3X2_F.
inline bool IsArtifactKind(PanelType p) { return ToInt(p) >= 85 && ToInt(p) <= 104; }
inline bool IsGeneratorKind(PanelType p) { return ToInt(p) >= -28 && ToInt(p) <= -20; }
// Default_Empty is left out, so it doesn't count as a background.
inline bool IsBackgroundKind(PanelType p) { return p == PanelType::Default_Full || p == PanelType::Default_Default; }
// The kinds that stand outside the cell's layer stack.
inline bool IsSpecialPanelKind(PanelType p) {
  // Covers JellyBearStart to BluePortal; ConveyerBelt is 23, amid ordinary layers, so it is tested
  // by itself.
  return (ToInt(p) >= -33 && ToInt(p) <= -30) || p == PanelType::ConveyerBelt;
}
inline bool IsMissionCandyKind(ItemType t) { return ToInt(t) >= 100 && ToInt(t) <= 105; }
