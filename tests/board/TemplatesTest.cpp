/*
 * Loads the tables that describe each kind of piece and layer, and checks that the shipped ones
 * are complete, that rows breaking a board rule are corrected and logged, and that reloading keeps
 * existing objects valid. Bad tables are made by inserting a row ahead of the shipped ones,
 * because the first row of a kind is the one used. Load answers false for such a table although
 * its corrected records can still be used. The rule tests fill tables of their own, while the
 * reload fixture changes the shared one and must restore it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "board/Item.h"
#include "board/Panel.h"
#include "board/Templates.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "tests/board/BoardTestSupport.h"

namespace {

std::string Text(const char* path) { return eng::Resources::LoadText(path).value_or(""); }

TEST(Templates, TheShippedTablesHaveEveryKindAndNeedNoCorrection) {
  TemplateTable t;
  eng::LogCapture log;
  EXPECT_TRUE(t.Load(Text("Data/Templates/Items"), Text("Data/Templates/Panels")));
  // The message is evaluated only when the check fails, and then there is at least one line to
  // index.
  EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
  for (ItemType k : AllItemKinds()) EXPECT_TRUE(t.FindItem(k)) << ToName(k);
  for (PanelType k : AllPanelKinds()) EXPECT_TRUE(t.FindPanel(k)) << ToName(k);
}

// Pictures are picked by position, colour or grade, so a list that is too short would leave some
// pieces or layers without one.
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
  // Each case names the row to break, a piece of the log line it must cause, and a test of the
  // loaded record. Fields left out of a row take the template's defaults, and that alone can break
  // a rule: the Syrup row gives nothing but its kind, yet CanPanelExplode has to be corrected to
  // false.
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
      {"panels", R"({"panelType":"Generator_Sprial","CanHasItem":false,"Destroyable":false,"Handle":{"at":[0,0]}})",
       ".Handle is not", [](const TemplateTable& t) { return !t.FindPanel(PanelType::Generator_Sprial)->handle; }},
      {"items", R"({"itemType":"Normal","IsMachable":false})", "unknown key \"IsMachable\"",
       [](const TemplateTable& t) { return t.FindItem(ItemType::Normal) != nullptr; }},
  };
  const std::string items = Text("Data/Templates/Items"), panels = Text("Data/Templates/Panels");
  for (const Case& c : cases) {
    // the broken row goes first, so it is the one used
    std::string i = items, p = panels;
    std::string& target = std::string(c.file) == "items" ? i : p;
    // The first bracket opens the array of rows, so the new row lands at its head, and the comma
    // joins it to the shipped rows. The texts are copied for each case, so only one rule is broken
    // at a time.
    target.insert(target.find('[') + 1, std::string(c.row) + ",");
    TemplateTable t;
    eng::LogCapture log;
    // The shipped row of the same kind is now a duplicate and is logged too, so the false result
    // does not tell which rule was hit. The fragment and the check on the record do.
    EXPECT_FALSE(t.Load(i, p)) << c.row;
    EXPECT_TRUE(log.Contains(c.fragment)) << c.row;
    EXPECT_TRUE(c.holds(t)) << c.row;
  }
}

// No colourless piece may match, whatever its row says: the bonus pieces of
// bonus time and the mission candies as much as the rainbow.
TEST(Templates, EveryColourlessKindIsCorrectedToUnmatchable) {
  const std::string items = Text("Data/Templates/Items"), panels = Text("Data/Templates/Panels");
  for (ItemType k : {ItemType::Rainbow, ItemType::CandyBall, ItemType::Spiral, ItemType::CandyMine,
                     ItemType::BonusBreaker, ItemType::BonusBomb, ItemType::MissonCandy1, ItemType::MissonCandy6}) {
    std::string i = items;
    // Building the row from ToName keeps its spelling equal to the one the table reads, odd names
    // included. IsMatchable is given as true outright, so the correction has to override a stated
    // value and not just a default.
    i.insert(i.find('[') + 1, "{\"itemType\":\"" + std::string(ToName(k)) + "\",\"IsMatchable\":true},");
    TemplateTable t;
    eng::LogCapture log;
    EXPECT_FALSE(t.Load(i, panels)) << ToName(k);
    EXPECT_TRUE(log.Contains("a colourless piece never matches")) << ToName(k);
    ASSERT_TRUE(t.FindItem(k)) << ToName(k);
    EXPECT_FALSE(t.FindItem(k)->IsMatchable) << ToName(k);
  }
}

// The two files fail independently. The unreadable items text costs one line and leaves no piece
// kinds, while the panels text is valid and its single row is still used. All layer kinds without
// a row share one further line, which makes two in total.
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

// Pieces and layers point at the records of the running table: a reload must
// write into those records, never leave a pooled object pointing at freed ones.
class TemplateReload : public BoardScene {
 protected:
  // The table is shared by the whole process, so the shipped rows go back in before the board is
  // torn down; later tests would otherwise run on changed records.
  void TearDown() override {
    TemplateTable::Get().LoadFromResources();
    BoardScene::TearDown();
  }
  // The shipped files with `row` put first, so it is the row used.
  static void Reload(const char* itemRow, const char* panelRow) {
    std::string i = Text("Data/Templates/Items"), p = Text("Data/Templates/Panels");
    if (itemRow) i.insert(i.find('[') + 1, std::string(itemRow) + ",");
    if (panelRow) p.insert(p.find('[') + 1, std::string(panelRow) + ",");
    eng::LogCapture quiet;  // the shipped row after the new one is a duplicate
    TemplateTable::Get().Load(i, p);
  }
};

// Follows three holders of a record through the reloads: a piece on the board, one waiting in the
// pool and a layer. They must see new values at once, at the same address, and keep the last
// values when a reload drops their kind.
TEST_F(TemplateReload, PiecesAndLayersReadTheReloadedRecordAndNeverDangle) {
  TemplateTable& table = TemplateTable::Get();
  LayOutEmpty();
  Item* piece = Put(0, 0, ItemType::Normal, ColorType::RED);
  Item* pooled = Put(1, 0, ItemType::Normal, ColorType::BLUE);
  Panel* ice = At(1, 1)->GenPanel(PanelType::IceBlock, 2, 0, std::nullopt);
  ASSERT_TRUE(piece && pooled && ice);
  At(1, 0)->DestroyItem();  // back to the pool, inactive
  // Copied by value on purpose: the reload writes into the very record the table returns, so a
  // pointer would show the new numbers instead of the shipped ones.
  const ItemTemplate shippedNormal = *table.FindItem(ItemType::Normal);
  const float shippedIce = table.FindPanel(PanelType::IceBlock)->DESTROY_TIME;
  // Kept as an address, to show later that the pool template is the same object after each reload
  // that has the kind.
  const PoolTemplate* normalPool = table.ItemPoolTemplate(ItemType::Normal);

  Reload(R"({"itemType":"Normal","IsMatchable":false,"destoryedScore":7,"sprites":["a","b","c","d","e","f"]})",
         R"({"panelType":"IceBlock","DESTROY_TIME":0.5})");
  EXPECT_EQ(&piece->Template(), table.FindItem(ItemType::Normal));
  // The cell's answer changes although the piece was not touched, so it must be read through the
  // record at the time of asking.
  EXPECT_FALSE(At(0, 0)->IsNowItemMatchable());
  EXPECT_EQ(piece->GetDestoryedScore(false), 7);
  EXPECT_EQ(ice->Template().DESTROY_TIME, 0.5f);
  // Setting a colour picks from the reloaded list, where green is the third of the six names, "c".
  // The inserted row needs all six, one per colour.
  piece->SetColor(ColorType::GREEN);
  EXPECT_EQ(piece->spriteName(), "c");
  EXPECT_EQ(table.ItemPoolTemplate(ItemType::Normal), normalPool);
  // A piece handed out after the reload must carry the new score of 7, even if it lay in the pool
  // while the table changed.
  Item* lent = At(2, 0)->CreateItem(ItemType::Normal, ColorType::RED);
  ASSERT_TRUE(lent);
  EXPECT_EQ(lent->GetDestoryedScore(false), 7);

  // a reload that leaves the kinds out: the objects keep their last values
  eng::LogCapture log;
  // Neither text can be parsed, so lookups by kind find nothing. The records themselves must stay
  // allocated, as the piece and the layer still read 7 and 0.5 from them.
  EXPECT_FALSE(table.Load("{", "{"));
  EXPECT_FALSE(table.FindItem(ItemType::Normal));
  EXPECT_FALSE(table.ItemPoolTemplate(ItemType::Normal));
  EXPECT_EQ(piece->GetDestoryedScore(false), 7);
  EXPECT_EQ(ice->Template().DESTROY_TIME, 0.5f);

  // When the kinds return, they must be filled into the same records, so the pointers held since
  // before the first reload match the lookups again.
  ASSERT_TRUE(table.LoadFromResources());
  EXPECT_EQ(&piece->Template(), table.FindItem(ItemType::Normal));
  EXPECT_TRUE(At(0, 0)->IsNowItemMatchable());
  EXPECT_EQ(piece->GetDestoryedScore(false), shippedNormal.destoryedScore);
  EXPECT_EQ(ice->Template().DESTROY_TIME, shippedIce);
  EXPECT_EQ(table.ItemPoolTemplate(ItemType::Normal), normalPool);
}

}  // namespace
