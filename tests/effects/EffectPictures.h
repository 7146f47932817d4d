#pragma once
// "Atlas/sprite" of every picture the effect spawner's templates can show, for
// the effects' own check and for the check that every art file is named.
#include <set>
#include <string>

#include "effects/EffectLooks.h"
#include "effects/EffectManager.h"
#include "effects/TwinLineEffect.h"
#include "engine/Sprite.h"

inline void CollectEffectPictures(eng::Node* n, std::set<std::string>& out) {
  if (auto* s = dynamic_cast<FxSystem*>(n)) {
    if (!s->sheet.empty())
      for (int k = 0; k < s->sheetFrames; ++k) out.insert(s->settings.atlas + "/" + s->sheet + "_" + std::to_string(k));
    else if (!s->settings.sprite.empty())
      out.insert(s->settings.atlas + "/" + s->settings.sprite);
  }
  if (auto* s = dynamic_cast<eng::Sprite*>(n); s && !s->spriteName().empty())
    out.insert(s->atlas() + "/" + s->spriteName());
  if (auto* t = dynamic_cast<TwinLineEffect_test*>(n)) {
    for (const std::string& s : t->m_ListLineSpr) out.insert(t->atlas + "/" + s);
    for (const std::string& s : t->m_ListLineShotSpr) out.insert(t->atlas + "/" + s);
  }
  for (int i = 0; i < n->childCount(); ++i) CollectEffectPictures(n->child(i), out);
}

// One of every template lent and walked; false names a template that lends nothing.
inline bool EffectTemplatePictures(EffectManager& fx, std::set<std::string>& out, std::string* failed = nullptr) {
  out.insert(std::string(kEffectAtlas) + "/link_white");
  for (auto& [name, t] : fx.Templates) {
    eng::Node* n = fx.Lend(name);
    if (!n) {
      if (failed) *failed = name;
      return false;
    }
    CollectEffectPictures(n, out);
  }
  return true;
}
