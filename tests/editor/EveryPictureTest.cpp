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
#include "core/Pictures.h"
#include "editor/EditorScene.h"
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

TEST_F(EveryPicture, EveryKindsLooksAndFramesInEveryColour) {
  Named names;
  TemplateTable& table = TemplateTable::Get();
  ASSERT_GT(table.items().size(), 20u);
  for (const ItemTemplate& t : table.items()) {
    const std::string kind = ToName(t.itemType);
    AddAll(names, t.sprites, kind);
    for (ColorType c : kColours) {
      Item* piece = Put(4, 4, t.itemType, c);
      ASSERT_NE(piece, nullptr) << kind;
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
  EXPECT_GT(names.size(), 200u);
  ExpectAllExist(names);
}

TEST_F(EveryPicture, EveryLayoutAndTable) {
  Named names;
  const fs::path ui = fs::path(eng::Resources::Root()) / "UI";
  int layouts = 0;
  for (const auto& e : fs::directory_iterator(ui)) {
    if (e.path().extension() != ".json") continue;
    ++layouts;
    std::ifstream in(e.path());
    const nlohmann::json tpl = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(tpl.is_discarded()) << e.path();
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
      if (j.is_object()) {
        if (j.value("type", "") == "sprite" && !j.value("sprite", "").empty())
          Add(names, j.value("atlas", "UI") + "/" + j.value("sprite", ""), e.path().filename().string());
        for (const auto& [k, v] : j.items()) walk(v);
      } else if (j.is_array()) {
        for (const auto& v : j) walk(v);
      }
    };
    walk(tpl);
  }
  EXPECT_GT(layouts, 20);
  // the garden's plants: a picture a stage of growth
  std::ifstream garden(fs::path(eng::Resources::Root()) / "Table" / "8_garden.txt");
  std::string line;
  int plants = 0;
  while (std::getline(garden, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::string image = line.substr(line.rfind('|') + 1);
    for (int stage = 1; stage <= 3; ++stage) Add(names, "Garden/" + image + std::to_string(stage), "Table/8_garden");
    ++plants;
  }
  EXPECT_GT(plants, 10);
  ExpectAllExist(names);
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
// from a kind and a colour. Each missing one as "picture (asked by ...)".
std::vector<std::string> MissingPicturesTheCodeNames() {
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
  std::vector<std::string> missing;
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
// pictures fails it, naming the picture and the code that shows it.
TEST(EveryPictureTheCode, ARemovedPictureFailsNamingItAndItsAsker) {
  const fs::path real = fs::absolute(eng::Resources::Root());
  const std::string root = eng::Resources::Root();
  const fs::path copy = fs::temp_directory_path() / ("pralinor-pictures-" + std::to_string(::getpid()));
  fs::remove_all(copy);
  fs::create_directories(copy);
  // the resource tree again, of links, with Board/belt_arrow left out
  for (const auto& e : fs::directory_iterator(real))
    if (e.path().filename() != "Art") fs::create_directory_symlink(e.path(), copy / e.path().filename());
  fs::create_directories(copy / "Art" / "Board");
  for (const auto& e : fs::directory_iterator(real / "Art"))
    if (e.path().filename() != "Board") fs::create_directory_symlink(e.path(), copy / "Art" / e.path().filename());
  for (const auto& e : fs::directory_iterator(real / "Art" / "Board"))
    if (e.path().stem() != "belt_arrow") fs::create_symlink(e.path(), copy / "Art" / "Board" / e.path().filename());
  eng::Resources::SetRoot(copy.string());
  eng::Atlas::ClearCache();
  const std::vector<std::string> missing = MissingPicturesTheCodeNames();
  eng::Resources::SetRoot(root);
  eng::Atlas::ClearCache();
  fs::remove_all(copy);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].find("Board/belt_arrow (asked by Panel_ConveyerBelt"), std::string::npos) << missing[0];
}

}  // namespace
