#pragma once
// The look of every effect template: which particle systems, pictures,
// sheets, sizes, colours and timings each kind has. Art, kept apart from the
// spawner's rules.
#include <map>
#include <string>

#include "core/ObjectPool.h"

// The atlas of every effect picture.
inline constexpr const char* kEffectAtlas = "Effects";

// Every template of the spawner, by name.
std::map<std::string, PoolTemplate> MakeEffectTemplates();
