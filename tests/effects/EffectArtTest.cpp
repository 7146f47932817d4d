/*
 * Collects the picture names of the lent effect templates and of the board's item and panel tables
 * into one set, then looks each up in its atlas.
 */
#include <gtest/gtest.h>

#include <set>

#include "board/Templates.h"
#include "engine/Atlas.h"
#include "tests/effects/EffectPictures.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using Art = EffectScene;

TEST_F(Art, EveryPictureTheGameAsksForExists) {
  std::set<std::string> names;
  std::string failed;
  ASSERT_TRUE(EffectTemplatePictures(*fx, names, &failed)) << failed;
  // the pieces and layers of the board
  TemplateTable& table = TemplateTable::Get();
  // A bare name belongs to the Board atlas: "x" is stored as "Board/x", while a name with a slash
  // is kept.
  for (const ItemTemplate& t : table.items())
    for (const std::string& s : t.sprites) names.insert(s.find('/') == std::string::npos ? "Board/" + s : s);
  for (const PanelTemplate& t : table.panels())
    for (const std::string& s : t.sprites) names.insert(s.find('/') == std::string::npos ? "Board/" + s : s);
  // Without this floor, an empty set would pass the loop below unchecked.
  EXPECT_GT(names.size(), 150u);
  for (const std::string& n : names) {
    const auto slash = n.find('/');
    EXPECT_TRUE(eng::Atlas::Has(n.substr(0, slash), n.substr(slash + 1))) << n;
  }
}

}  // namespace
