#include <gtest/gtest.h>

#include <set>

#include "board/Templates.h"
#include "effects/EffectLooks.h"
#include "effects/TwinLineEffect.h"
#include "engine/Atlas.h"
#include "engine/Sprite.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using Art = EffectScene;

// "Atlas/sprite" of every picture an effect object can show.
void Collect(eng::Node* n, std::set<std::string>& out) {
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
  for (int i = 0; i < n->childCount(); ++i) Collect(n->child(i), out);
}

TEST_F(Art, EveryPictureTheGameAsksForExists) {
  std::set<std::string> names{std::string(kEffectAtlas) + "/link_white"};
  for (auto& [name, t] : fx->Templates) {
    eng::Node* n = fx->Lend(name);
    ASSERT_NE(n, nullptr) << name;
    Collect(n, names);
  }
  // the pieces and layers of the board
  TemplateTable& table = TemplateTable::Get();
  for (const ItemTemplate& t : table.items())
    for (const std::string& s : t.sprites) names.insert(s.find('/') == std::string::npos ? "Board/" + s : s);
  for (const PanelTemplate& t : table.panels())
    for (const std::string& s : t.sprites) names.insert(s.find('/') == std::string::npos ? "Board/" + s : s);
  EXPECT_GT(names.size(), 150u);
  for (const std::string& n : names) {
    const auto slash = n.find('/');
    EXPECT_TRUE(eng::Atlas::Has(n.substr(0, slash), n.substr(slash + 1))) << n;
  }
}

}  // namespace
