/*
 * Walks the colours from ORANGE down to RED and takes the first one or two that qualify, editing
 * the caller's palette in place while the result records what was done.
 */
#include "match/DifficultyAssist.h"

#include <algorithm>

namespace {

bool Has(const std::vector<ColorType>& v, ColorType c) { return std::find(v.begin(), v.end(), c) != v.end(); }

void Remove(std::vector<ColorType>& v, ColorType c) { v.erase(std::remove(v.begin(), v.end(), c), v.end()); }

}  // namespace

AssistResult DifficultyAssist::Apply(int stage, int f, std::vector<ColorType>& colours, bool isNormalMission,
                                     const std::vector<MissionData>& goals) {
  AssistResult r;
  if (stage > NoAssistAbove || f < 3) return r;
  r.movesAdded = f >= 8 ? 5 : 3;
  if (f == 3) return r;
  // In a normal mission a colour that a goal asks for is left alone; the test relies on goal kinds
  // and colours sharing numbers.
  auto qualifies = [&](ColorType c) {
    if (!Has(colours, c)) return false;
    if (!isNormalMission) return true;
    return std::none_of(goals.begin(), goals.end(),
                        [&](const MissionData& g) { return static_cast<int>(g.kind) == ToInt(c); });
  };
  auto makeRare = [&](ColorType c, int rate) {
    Remove(colours, c);
    colours.push_back(c);
    r.rare = c;
    r.crazyRate = rate;
  };
  int taken = 0;
  for (int c = ToInt(ColorType::ORANGE); c >= ToInt(ColorType::RED); --c) {
    // Tested again before each take: with five colours and f = 11 the first removal leaves four,
    // so no second follows.
    if (colours.size() < 5) break;  // a small palette keeps its colours
    const ColorType colour = ColorType(c);
    if (!qualifies(colour)) continue;
    ++taken;
    if (f <= 7) {
      if (f == 7) {
        Remove(colours, colour);
        r.leftOut.push_back(colour);
      } else {
        // f = 4, 5, 6 gives 7, 5, 3.
        makeRare(colour, 15 - 2 * f);
      }
      break;
    }
    if (taken == 1) {
      Remove(colours, colour);
      r.leftOut.push_back(colour);
      continue;
    }
    if (f >= 11) {
      Remove(colours, colour);
      r.leftOut.push_back(colour);
    } else {
      // f = 8, 9, 10 gives 7, 5, 3 again, with one colour already left out.
      makeRare(colour, 23 - 2 * f);
    }
    break;
  }
  return r;
}
