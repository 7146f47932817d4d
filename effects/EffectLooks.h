#pragma once
// The look of every effect template: which particle systems, pictures,
// sheets, sizes, colours and timings each kind has. Art, kept apart from the
// spawner's rules.
#include <map>
#include <string>

#include "core/ObjectPool.h"
#include "core/TableRows.h"

// The atlas of every effect picture.
inline constexpr const char* kEffectAtlas = "Effects";

// Every template of the spawner, by name.
std::map<std::string, PoolTemplate> MakeEffectTemplates();

// Effects of the interface, sized in interface units and lent by the screens
// themselves: the sparkle under the bonus-time heroine (gone after 1.5 s) and
// the celebration of a special stage's theme (none for the default theme).
const PoolTemplate& BonusTimeSparkleTemplate();
const PoolTemplate* SpecialStageEffectTemplate(SpecialLevelTheme theme);
