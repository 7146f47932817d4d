// Every picture the game names exists: each piece kind's looks and frame
// lists in every colour, each layer's grades and handle, every layout, the
// garden's table, the editor's palette and every picture the code names itself
// (the picture table, and the names it builds). A missing one fails with its
// name and what asks for it; the effects' templates are walked by their own
// check (tests/effects/EffectArtTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "board/ItemKinds.h"
#include "board/Templates.h"
#include "core/FramePort.h"
#include "core/Pictures.h"
#include "core/TableDataManager.h"
#include "editor/EditorScene.h"
#include "effects/EffectManager.h"
#include "engine/Atlas.h"
#include "engine/Debug.h"
#include "engine/Particles.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "ingame/MissionTypes.h"
#include "ingame/UIInGame.h"
#include "ingame/UIInGame_Mission.h"
#include "meta/MetaRewards.h"
#include "tests/board/BoardTestSupport.h"
#include "tests/effects/EffectPictures.h"

namespace {

namespace fs = std::filesystem;

constexpr ColorType kColours[] = {ColorType::RED,  ColorType::YELLOW, ColorType::GREEN,
                                  ColorType::BLUE, ColorType::PURPLE, ColorType::ORANGE};

// "Atlas/sprite" of each picture, with where it was named.
using Named = std::map<std::string, std::string>;

void Add(Named& out, const std::string& picture, const std::string& where) {
  if (picture.empty()) return;
  out.emplace(picture.find('/') == std::string::npos ? "Board/" + picture : picture, where);
}

void AddAll(Named& out, const std::vector<std::string>& pictures, const std::string& where) {
  for (const std::string& p : pictures) Add(out, p, where);
}

// The pictures drawn under a node: sprites and particles.
void Walk(eng::Node* n, Named& out, const std::string& where) {
  if (auto* s = dynamic_cast<eng::Sprite*>(n); s && !s->spriteName().empty())
    Add(out, s->atlas().empty() ? s->spriteName() : s->atlas() + "/" + s->spriteName(), where);
  if (auto* p = dynamic_cast<eng::ParticleBundle*>(n); p && !p->settings.sprite.empty())
    Add(out, p->settings.atlas + "/" + p->settings.sprite, where);
  for (int i = 0; i < n->childCount(); ++i) Walk(n->child(i), out, where);
}

void ExpectAllExist(const Named& names) {
  for (const auto& [picture, where] : names) {
    const auto slash = picture.find('/');
    EXPECT_TRUE(eng::Atlas::Has(picture.substr(0, slash), picture.substr(slash + 1)))
        << picture << " (named by " << where << ")";
  }
}

class EveryPicture : public BoardScene {
 protected:
  void SetUp() override {
    BoardScene::SetUp();
    LayOutEmpty();
  }
};

// Each piece kind's looks and frame lists in every colour, and each layer's
// grades and handle, from pieces made on `cell`.
Named KindPictures(Board* cell) {
  Named names;
  TemplateTable& table = TemplateTable::Get();
  for (const ItemTemplate& t : table.items()) {
    const std::string kind = ToName(t.itemType);
    AddAll(names, t.sprites, kind);
    for (ColorType c : kColours) {
      Item* piece = cell->GenItem(t.itemType, c, 0, false, false, false);
      EXPECT_NE(piece, nullptr) << kind;
      if (!piece) continue;
      // every look the kind can be set to (past its last one the piece logs and keeps its look)
      for (int i = 0; c == ColorType::RED && i < 12; ++i) {  // the looks are the same in every colour
        eng::LogCapture log;
        piece->SetSprite(i);
        if (!log.lines().empty()) break;
        Add(names, piece->spriteName(), kind + " look " + std::to_string(i));
      }
      if (auto* b = dynamic_cast<Item_ButterFly*>(piece)) {
        for (const auto& f : b->allIdleSpriteLists) AddAll(names, f, kind + " idle frames");
        for (const auto& f : b->allFlySpriteLists) AddAll(names, f, kind + " flying frames");
      }
      if (auto* m = dynamic_cast<Item_CandyMon*>(piece))
        for (const auto& f : m->allSpriteLists) AddAll(names, f, kind + " eating frames");
      if (auto* m = dynamic_cast<Item_CandyMine*>(piece)) {
        AddAll(names, m->IdleSprites, kind + " idle frames");
        AddAll(names, m->PlaySprites, kind + " armed frames");
      }
      // what it carries: effects, hints, labels' pictures
      Walk(piece, names, kind);
    }
  }
  for (const PanelTemplate& t : table.panels()) {
    AddAll(names, t.sprites, ToName(t.panelType));
    if (t.handle) Add(names, t.handle->sprite, std::string(ToName(t.panelType)) + " handle");
  }
  return names;
}

TEST_F(EveryPicture, EveryKindsLooksAndFramesInEveryColour) {
  ASSERT_GT(TemplateTable::Get().items().size(), 20u);
  const Named names = KindPictures(At(4, 4));
  EXPECT_GT(names.size(), 200u);
  ExpectAllExist(names);
}

// Every layout's sprites, the garden table's plants (a picture a stage of
// growth) and the reward tables' pictures; the counts of what was read, to
// tell a walk that found nothing.
Named LayoutAndTablePictures(int* layouts = nullptr, int* plants = nullptr) {
  Named names;
  const fs::path ui = fs::path(eng::Resources::Root()) / "UI";
  int nLayouts = 0, nPlants = 0;
  for (const auto& e : fs::directory_iterator(ui)) {
    if (e.path().extension() != ".json") continue;
    ++nLayouts;
    std::ifstream in(e.path());
    const nlohmann::json tpl = nlohmann::json::parse(in, nullptr, false);
    EXPECT_FALSE(tpl.is_discarded()) << e.path();
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
      if (j.is_object()) {
        if (j.value("type", "") == "sprite" && !j.value("sprite", "").empty())
          Add(names, j.value("atlas", "UI") + "/" + j.value("sprite", ""), e.path().filename().string());
        for (const auto& [k, v] : j.items()) walk(v);
      } else if (j.is_array()) {
        for (const auto& v : j) walk(v);
      }
    };
    if (!tpl.is_discarded()) walk(tpl);
  }
  std::ifstream garden(fs::path(eng::Resources::Root()) / "Table" / "8_garden.txt");
  std::string line;
  while (std::getline(garden, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::string image = line.substr(line.rfind('|') + 1);
    for (int stage = 1; stage <= 3; ++stage) Add(names, "Garden/" + image + std::to_string(stage), "Table/8_garden");
    ++nPlants;
  }
  // the flying box's rewards and the daily gifts: a sprite name a row; the
  // box's offer looks in the interface's atlas, then in the level's
  TableDataManager tables;
  tables.LoadFlyingBoxDatas();
  tables.LoadDailyGiftDatas();
  EXPECT_GT(tables.flyingBoxDatas.size(), 3u);
  EXPECT_GT(tables.dailyGiftDatas.size(), 3u);
  for (const FlyingBoxData& r : tables.flyingBoxDatas) {
    std::string atlas = AtlasOf(AtlasNames::UI);
    if (!eng::Atlas::Has(atlas, r.kind) && eng::Atlas::Has(AtlasOf(AtlasNames::Game), r.kind)) atlas = AtlasOf(AtlasNames::Game);
    Add(names, atlas + "/" + r.kind, "Table/5_flyingbox");
  }
  for (const DailyGiftData& r : tables.dailyGiftDatas)
    for (const std::string& name : {r.name1, r.name2})
      if (!name.empty()) Add(names, "UI/" + name, "Table/6_daily_gift");
  if (layouts) *layouts = nLayouts;
  if (plants) *plants = nPlants;
  return names;
}

TEST_F(EveryPicture, EveryLayoutAndTable) {
  int layouts = 0, plants = 0;
  const Named names = LayoutAndTablePictures(&layouts, &plants);
  EXPECT_GT(layouts, 20);
  EXPECT_GT(plants, 10);
  ExpectAllExist(names);
}

// The editor palette's pictures; a glyph entry has none.
Named PalettePictures() {
  Named names;
  CompManager palette;
  for (const CompManager::Group& g : palette.groups())
    for (const Comp* c : g.strip) Add(names, EditorScene::CompPicture(*c), "the editor palette's " + g.name);
  return names;
}

TEST_F(EveryPicture, EveryPaletteEntryHasAPictureOfItsOwn) {
  CompManager palette;
  int pictures = 0;
  for (const CompManager::Group& g : palette.groups())
    for (const Comp* c : g.strip) {
      const std::string picture = EditorScene::CompPicture(*c);
      if (picture.empty()) continue;  // drawn as a glyph
      ++pictures;
      const auto slash = picture.find('/');
      ASSERT_NE(slash, std::string::npos) << g.name << ": " << picture;
      EXPECT_NE(picture, "Common/placeholder") << g.name << " has an entry without a picture";
      EXPECT_TRUE(eng::Atlas::Has(picture.substr(0, slash), picture.substr(slash + 1))) << g.name << ": " << picture;
    }
  EXPECT_GT(pictures, 80);
}

// What the code names itself: the picture table, and the names it builds
// from a kind and a colour; `unnamed` gets each kind that builds no name.
Named CodePictures(std::vector<std::string>* unnamed = nullptr) {
  Named names;
  for (const PictureEntry& p : kPictures) Add(names, std::string(p.path), std::string(p.askedBy));
  for (int k = 1; k <= int(MissionKind::Artifact); ++k)
    Add(names, "InGame/" + UIInGame_MissionSlot::GetMissionSpriteName(MissionKind(k)),
        "UIInGame_MissionSlot::GetMissionSpriteName");
  for (ItemType t : {ItemType::RowBreaker, ItemType::ColumnBreaker, ItemType::Butterfly, ItemType::Xbreaker,
                     ItemType::Bomb, ItemType::Rainbow})
    for (ColorType c : kColours)
      Add(names, "InGame/" + UIInGame::GetItemTypeToSpritName(t, int(c)), "UIInGame: the random candy's offer");
  for (int kind = 1; kind <= 3; ++kind) Add(names, "UI/" + MetaRewards::BoosterSprite(kind), "MetaRewards::BoosterSprite");
  for (int k = ToInt(PanelType::Artifact1X2_A); k <= ToInt(PanelType::Artifact3X2_F); ++k) {
    const PanelType t = PanelType(k);
    const std::string picture = UIInGame_Mission::ArtifactSpriteName(t);
    if (!picture.empty()) Add(names, "InGame/" + picture, "UIInGame_Mission::ArtifactSpriteName");
    else if (unnamed) unnamed->push_back(std::string(ToName(t)) + " (UIInGame_Mission::ArtifactSpriteName names none)");
  }
  return names;
}

// Each missing one as "picture (asked by ...)".
std::vector<std::string> MissingPicturesTheCodeNames() {
  std::vector<std::string> missing;
  const Named names = CodePictures(&missing);
  for (const auto& [picture, where] : names) {
    const auto slash = picture.find('/');
    if (!eng::Atlas::Has(picture.substr(0, slash), picture.substr(slash + 1)))
      missing.push_back(picture + " (asked by " + where + ")");
  }
  return missing;
}

TEST(EveryPictureTheCode, NamesExists) {
  EXPECT_GT(std::size(kPictures), 100u);
  for (const std::string& m : MissingPicturesTheCodeNames()) ADD_FAILURE() << m;
}

// The check is only as good as its failure: a tree without one of the
// pictures, named in the table or built by the code, fails it, naming the
// picture and the code that shows it.
TEST(EveryPictureTheCode, ARemovedPictureFailsNamingItAndItsAsker) {
  struct Case {
    const char* atlas;
    const char* sprite;
    const char* told;
  };
  for (const Case& c : {Case{"Board", "belt_arrow", "Board/belt_arrow (asked by Panel_ConveyerBelt"},
                        Case{"InGame", "Artifact2X3", "InGame/Artifact2X3 (asked by UIInGame_Mission"}}) {
    SCOPED_TRACE(c.told);
    const fs::path real = fs::absolute(eng::Resources::Root());
    const std::string root = eng::Resources::Root();
    const fs::path copy = fs::temp_directory_path() / ("pralinor-pictures-" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::create_directories(copy);
    // the resource tree again, of links, with the one picture left out
    for (const auto& e : fs::directory_iterator(real))
      if (e.path().filename() != "Art") fs::create_directory_symlink(e.path(), copy / e.path().filename());
    fs::create_directories(copy / "Art" / c.atlas);
    for (const auto& e : fs::directory_iterator(real / "Art"))
      if (e.path().filename() != c.atlas) fs::create_directory_symlink(e.path(), copy / "Art" / e.path().filename());
    for (const auto& e : fs::directory_iterator(real / "Art" / c.atlas))
      if (e.path().stem() != c.sprite) fs::create_symlink(e.path(), copy / "Art" / c.atlas / e.path().filename());
    eng::Resources::SetRoot(copy.string());
    eng::Atlas::ClearCache();
    const std::vector<std::string> missing = MissingPicturesTheCodeNames();
    eng::Resources::SetRoot(root);
    eng::Atlas::ClearCache();
    fs::remove_all(copy);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find(c.told), std::string::npos) << missing[0];
  }
}

// The other way round: every art file is a picture something above names
// (the kinds, the layouts and tables, the palette, the code, the effects), so
// art that nothing shows does not lie in the folders unseen.
TEST_F(EveryPicture, EveryArtFileIsNamed) {
  std::set<std::string> named;
  for (const Named& n : {KindPictures(At(4, 4)), LayoutAndTablePictures(), PalettePictures(), CodePictures()})
    for (const auto& [picture, where] : n) named.insert(picture);
  auto* fx = eng::Node::Create<EffectManager>("EffectManager", root);
  engine->Step();  // the spawner's first frame
  std::string failed;
  ASSERT_TRUE(EffectTemplatePictures(*fx, named, &failed)) << failed;
  int files = 0;
  for (const auto& atlas : fs::directory_iterator(fs::path(eng::Resources::Root()) / "Art")) {
    if (!atlas.is_directory()) continue;
    for (const auto& e : fs::directory_iterator(atlas.path())) {
      if (e.path().extension() != ".svg" && e.path().extension() != ".png") continue;
      ++files;
      const std::string picture = atlas.path().filename().string() + "/" + e.path().stem().string();
      if (!named.count(picture)) ADD_FAILURE() << picture << " is named by nothing";
    }
  }
  EXPECT_GT(files, 400);
}

}  // namespace
