#include <gtest/gtest.h>

#include <functional>

#include "board/Item.h"
#include "board/Panel.h"
#include "board/Templates.h"
#include "engine/Debug.h"
#include "engine/Resources.h"

namespace {

std::string Text(const char* path) { return eng::Resources::LoadText(path).value_or(""); }

TEST(Templates, TheShippedTablesHaveEveryKindAndNeedNoCorrection) {
  TemplateTable t;
  eng::LogCapture log;
  EXPECT_TRUE(t.Load(Text("Data/Templates/Items"), Text("Data/Templates/Panels")));
  EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
  for (ItemType k : AllItemKinds()) EXPECT_TRUE(t.FindItem(k)) << ToName(k);
  for (PanelType k : AllPanelKinds()) EXPECT_TRUE(t.FindPanel(k)) << ToName(k);
}

TEST(Templates, ColouredKindsHaveOnePicturePerColourAndGradedLayersOnePerGrade) {
  const TemplateTable& t = TemplateTable::Get();
  for (ItemType k : {ItemType::Normal, ItemType::RowBreaker, ItemType::Bomb, ItemType::TimeBomb, ItemType::JuiceBottle})
    EXPECT_EQ(t.FindItem(k)->sprites.size(), 6u) << ToName(k);
  struct Graded {
    PanelType kind;
    size_t grades;
  } graded[] = {{PanelType::IceBlock, 3}, {PanelType::CupCake, 5}, {PanelType::RockCandy, 6}, {PanelType::MagicPotion, 6}};
  for (const Graded& g : graded) EXPECT_EQ(t.FindPanel(g.kind)->sprites.size(), g.grades) << ToName(g.kind);
}

// Every rule the board depends on, broken one at a time in an otherwise valid table.
TEST(Templates, ARowBreakingARuleIsCorrectedWithALogLine) {
  struct Case {
    const char* file;  // "items" or "panels"
    const char* row;
    const char* fragment;
    std::function<bool(const TemplateTable&)> holds;
  } cases[] = {
      {"panels", R"({"panelType":"Default_Empty","CanHasItem":true})", "a hole holds no piece",
       [](const TemplateTable& t) { return !t.FindPanel(PanelType::Default_Empty)->CanHasItem; }},
      {"panels", R"({"panelType":"Default_Empty","CanHasItem":false,"Destroyable":false})", "a hole is no wall",
       [](const TemplateTable& t) { return t.FindPanel(PanelType::Default_Empty)->Destroyable; }},
      {"panels", R"({"panelType":"Fixed","CanHasItem":false,"Destroyable":true})", "a wall is not destroyable",
       [](const TemplateTable& t) { return !t.FindPanel(PanelType::Fixed)->Destroyable; }},
      {"panels", R"({"panelType":"Generator_Sprial","Destroyable":false})", "a generator holds no piece",
       [](const TemplateTable& t) { return !t.FindPanel(PanelType::Generator_Sprial)->CanHasItem; }},
      {"panels", R"({"panelType":"Syrup"})", "syrup is worn only by juice bottles",
       [](const TemplateTable& t) { return !t.FindPanel(PanelType::Syrup)->CanPanelExplode; }},
      {"panels", R"({"panelType":"MagicPotion"})", "a potion is used by the match step",
       [](const TemplateTable& t) { return !t.FindPanel(PanelType::MagicPotion)->CanPanelExplode; }},
      {"panels", R"({"panelType":"Artifact2X2_C","CanPanelExplode":false})", "an artifact answers the check",
       [](const TemplateTable& t) { return t.FindPanel(PanelType::Artifact2X2_C)->CanPanelExplode; }},
      {"panels", R"({"panelType":"GiantPastry_B"})", "it reacts to matches beside it",
       [](const TemplateTable& t) { return t.FindPanel(PanelType::GiantPastry_B)->CanActivatedByExplosion; }},
      {"panels", R"({"panelType":"IceBlock","DESTROY_TIME":0.1})", "DESTROY_TIME below 0.15",
       [](const TemplateTable& t) { return t.FindPanel(PanelType::IceBlock)->DESTROY_TIME == 0.15f; }},
      {"items", R"({"itemType":"CandyMon"})", "the candy mon is not explodable",
       [](const TemplateTable& t) { return !t.FindItem(ItemType::CandyMon)->IsExplodable; }},
      {"items", R"({"itemType":"Spiral"})", "a colourless piece never matches",
       [](const TemplateTable& t) { return !t.FindItem(ItemType::Spiral)->IsMatchable; }},
      {"items", R"({"itemType":"Normal","IsMatchable":"yes"})", "IsMatchable is not true or false",
       [](const TemplateTable& t) { return t.FindItem(ItemType::Normal)->IsMatchable; }},
      // out of its field's range: refused, not wrapped (2^32 is not 0) nor undefined (1e300)
      {"items", R"({"itemType":"Normal","createdScore":4294967296,"destoryedScore":1e300})",
       "createdScore is not a number in range; default kept",
       [](const TemplateTable& t) { return t.FindItem(ItemType::Normal)->createdScore == ItemTemplate{}.createdScore; }},
      {"panels", R"({"panelType":"IceBlock","DESTROY_TIME":1e300})", "DESTROY_TIME is not a number in range",
       [](const TemplateTable& t) { return t.FindPanel(PanelType::IceBlock)->DESTROY_TIME < 1e30f; }},
      {"items", R"({"itemType":"Normal","IsMachable":false})", "unknown key \"IsMachable\"",
       [](const TemplateTable& t) { return t.FindItem(ItemType::Normal) != nullptr; }},
  };
  const std::string items = Text("Data/Templates/Items"), panels = Text("Data/Templates/Panels");
  for (const Case& c : cases) {
    // the broken row goes first, so it is the one used
    std::string i = items, p = panels;
    std::string& target = std::string(c.file) == "items" ? i : p;
    target.insert(target.find('[') + 1, std::string(c.row) + ",");
    TemplateTable t;
    eng::LogCapture log;
    EXPECT_FALSE(t.Load(i, p)) << c.row;
    EXPECT_TRUE(log.Contains(c.fragment)) << c.row;
    EXPECT_TRUE(c.holds(t)) << c.row;
  }
}

TEST(Templates, BrokenOrMissingFilesLeaveNoKindsAndSaySo) {
  TemplateTable t;
  eng::LogCapture log;
  EXPECT_FALSE(t.Load("{\"items\": [", R"({"panels": [{"panelType": "Fixed", "CanHasItem": false, "Destroyable": false}]})"));
  EXPECT_TRUE(log.Contains("Items is not JSON"));
  EXPECT_TRUE(log.Contains("no template for layer kind(s) JellyBearStart, MissionGoal"));
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_FALSE(t.FindItem(ItemType::Normal));
  EXPECT_TRUE(t.FindPanel(PanelType::Fixed));
}

}  // namespace
