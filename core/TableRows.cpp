/*
 * Picks table columns by language, turns theme names into values and back, and works out how far a
 * plant can grow.
 */
#include "core/TableRows.h"

#include <algorithm>

namespace {
// One switch serves both the const and the mutable Column. A value outside the listed languages
// leaves the switch and gets the English column.
template <class Row, class Str> Str& ColumnOf(Row& r, Language l) {
  switch (l) {
    case Language::KO: return r.kor;
    case Language::EN: return r.eng;
    case Language::JA: return r.ja;
    case Language::ZH_TW: return r.zh_TW;
    case Language::ZH_CN: return r.zh_CN;
    case Language::HI: return r.hi;
    case Language::AR: return r.ar;
    case Language::RU: return r.ru;
    case Language::DE: return r.de;
    case Language::PL: return r.pl;
    case Language::FR: return r.fr;
  }
  return r.eng;
}
}  // namespace

const std::string& LocalizingT::Column(Language l) const { return ColumnOf<const LocalizingT, const std::string>(*this, l); }
std::string& LocalizingT::Column(Language l) { return ColumnOf<LocalizingT, std::string>(*this, l); }

std::optional<SpecialLevelTheme> SpecialLevelThemeFromName(std::string_view name) {
  if (name == "Default") return SpecialLevelTheme::Default;
  if (name == "Hell") return SpecialLevelTheme::Hell;
  if (name == "Gold") return SpecialLevelTheme::Gold;
  // An unknown name stays distinct from Default, so the caller can tell a bad cell.
  return std::nullopt;
}

std::string_view SpecialLevelThemeName(SpecialLevelTheme t) {
  switch (t) {
    case SpecialLevelTheme::Default: return "Default";
    case SpecialLevelTheme::Hell: return "Hell";
    case SpecialLevelTheme::Gold: return "Gold";
  }
  return "";
}

// With 5 times, 4 rates and 5 costs the result is 4, so every level up to it has an entry in all
// three; one empty array gives 0.
int MyGardenPlantData::MaxLevel() const {
  return int(std::min({plantingTimes.size(), airRates.size(), upgradeAirs.size()}));
}
