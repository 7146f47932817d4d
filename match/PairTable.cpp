/*
 * Sorts every item type into one of ten groups and reads the pair rule from a fixed table indexed
 * by the piece's group, then the partner's. The rule has a direction: a bomb takes a row breaker,
 * but the row breaker's own entry for a bomb is empty, so a caller who wants to know whether two
 * pieces combine has to ask both ways round. The table is constant, so lookups share no changing
 * state and need no set-up. Ability names are a separate switch that does not touch the table.
 */
#include "match/PairTable.h"

#include <array>

namespace {

// The kinds as the pair rules tell them apart.
enum Group : uint8_t { Row, Col, Cross, Bomb, Fly, Rainbow, Mine, Plain, Other, NoPiece, kGroups };

// The returned value is used directly as a table index, so the order of the Group enumerators must
// match the order of the table's rows and columns.
Group GroupOf(ItemType t) {
  switch (t) {
    case ItemType::RowBreaker: return Row;
    case ItemType::ColumnBreaker: return Col;
    case ItemType::Xbreaker: return Cross;
    case ItemType::Bomb: return Bomb;
    case ItemType::Butterfly: return Fly;
    case ItemType::Rainbow: return Rainbow;
    case ItemType::CandyMine: return Mine;
    // plain pieces and those a rainbow takes like them
    case ItemType::Normal:
    case ItemType::JellyBear:
    case ItemType::TimeBomb:
    case ItemType::SurpriseBalloon:
    case ItemType::SwirlyCandy:
    case ItemType::CandyMon:
    case ItemType::JuiceBottle: return Plain;
    // Kept apart from Other because the Mine row takes Other as a partner but leaves NoPiece
    // empty.
    case ItemType::None: return NoPiece;
    // A type not listed above ends up here. Its own row is empty and only the Mine row takes it as
    // a partner, so a new type combines with little until it is given a group.
    default: return Other;
  }
}

using A = PairAbility;
using K = MissionKind;
// The empty entry: every field keeps its default, so combines is false, with no ability and no
// goal.
constexpr PairRow __ = {};
// Builds an entry that combines. Leaving out the second argument gives a pair that starts its
// ability but counts no pair goal, as the Ghost and butterfly entries do.
constexpr PairRow P(A a, K k = K::None) { return {true, a, k}; }

// Rows: the piece; columns: its partner.
// clang-format off
constexpr std::array<std::array<PairRow, kGroups>, kGroups> kTable = {{
  //            Row                                Col                                Cross                                Bomb                               Fly                        Rainbow  Mine     Plain               Other    NoPiece
  /* Row */    {{P(A::LineLine, K::Line_Line),     P(A::LineLine, K::Line_Line),      __,                                  __,                                P(A::LineXButterfly),      __,      __,      __,                 __,      __}},
  /* Col */    {{P(A::LineLine, K::Line_Line),     P(A::LineLine, K::Line_Line),      __,                                  __,                                P(A::LineYButterfly),      __,      __,      __,                 __,      __}},
  /* Cross */  {{P(A::CrossLine, K::XBrearker_Line), P(A::CrossLine, K::XBrearker_Line), P(A::CrossLine, K::XBreaker_XBreaker), __,                              P(A::CrossButterfly),      __,      __,      __,                 __,      __}},
  /* Bomb */   {{P(A::BombLine, K::Bomb_Line),     P(A::BombLine, K::Bomb_Line),      P(A::BombCross, K::Bomb_XBreaker),   P(A::BombBomb, K::Bomb_Bomb),      P(A::BombButterfly),       __,      __,      __,                 __,      __}},
  /* Fly */    {{__,                               __,                                __,                                  __,                                P(A::ButterflyButterfly),  __,      __,      __,                 __,      __}},
  /* Rainbow */{{P(A::RainbowLine, K::Rainbow_Line), P(A::RainbowLine, K::Rainbow_Line), P(A::RainbowCross, K::Rainbow_XBreaker), P(A::RainbowBomb, K::Rainbow_Bomb), P(A::RainbowButterfly), P(A::RainbowRainbow, K::Rainbow_Rainbow), __, P(A::RainbowNormal), __, __}},
  /* Mine */   {{P(A::Ghost),                      P(A::Ghost),                       P(A::Ghost),                         P(A::Ghost),                       P(A::Ghost),               P(A::Ghost), P(A::Ghost), P(A::Ghost),   P(A::Ghost), __}},
  /* Plain */  {{__, __, __, __, __, __, __, __, __, __}},
  /* Other */  {{__, __, __, __, __, __, __, __, __, __}},
  /* NoPiece */{{__, __, __, __, __, __, __, __, __, __}},
}};
// clang-format on

}  // namespace

// Bomb with RowBreaker reads kTable[3][0] and gives BombLine; RowBreaker with Bomb reads
// kTable[0][3], which is empty. GroupOf yields a valid index for any input, and the reference
// stays good for the whole run.
const PairRow& PairTable::Of(ItemType piece, ItemType partner) { return kTable[GroupOf(piece)][GroupOf(partner)]; }

// The names are written out by hand, so a new ability needs its own case here as well as its table
// entries.
const char* PairTable::Name(PairAbility a) {
  switch (a) {
    case A::None: return "";
    case A::LineLine: return "Ability_LineLine";
    case A::LineXButterfly: return "Ability_LineXButterfly";
    case A::LineYButterfly: return "Ability_LineYButterfly";
    case A::CrossLine: return "Ability_CrossLine";
    case A::CrossButterfly: return "Ability_CrossButterfly";
    case A::BombLine: return "Ability_BombLine";
    case A::BombCross: return "Ability_BombCross";
    case A::BombBomb: return "Ability_BombBomb";
    case A::BombButterfly: return "Ability_BombButterfly";
    case A::ButterflyButterfly: return "Ability_ButterflyButterfly";
    case A::RainbowNormal: return "Ability_RainbowNormal";
    case A::RainbowLine: return "Ability_RainbowLine";
    case A::RainbowButterfly: return "Ability_RainbowButterfly";
    case A::RainbowCross: return "Ability_RainbowCross";
    case A::RainbowBomb: return "Ability_RainbowBomb";
    case A::RainbowRainbow: return "Ability_RainbowRainbow";
    case A::Ghost: return "Ability_Ghost";
  }
  // Reached only by a value outside the enumerators; the caller still gets an empty string, not
  // null.
  return "";
}
