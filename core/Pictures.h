/*
 * Holds the list of pictures that code names directly and two lookups, Pic and PicPath, that turn
 * a name into a C string taken from that list. Both lookups are consteval and share one search, so
 * the work is done by the compiler and only a pointer into a literal is left at run time. Pic
 * takes atlas and sprite apart and gives back the sprite alone, while PicPath takes and gives back
 * the joined form. To show a new picture, add its row first and then name it in the code, since
 * the lookup fails to compile until the row exists.
 */
#pragma once
// Every picture the game's code names itself, beside those its templates,
// layouts and tables name: one table, with the code that shows each, which the
// picture check walks (tests/editor/EveryPictureTest.cpp). The code takes a
// name through Pic or PicPath, which look it up when compiling: a name the
// table does not list does not build, so no code asks for a picture the check
// does not know.
#include <iterator>
#include <string_view>

// One row of the table. Both fields are views of string literals, so they own nothing and stay
// valid for the whole run.
struct PictureEntry {
  // Written as the atlas, one slash and the sprite, with upper and lower case kept exactly. It has
  // to be a whole literal: the lookups hand out its data() as a C string, and a view cut from
  // longer text would not end in a zero where the view ends.
  std::string_view path;     // "Atlas/sprite"
  // For the reader only: neither lookup looks at it. Keep it in step by hand when another place
  // starts to show the picture.
  std::string_view askedBy;  // the code that shows it
};

// The length comes from the rows, so adding one needs no count elsewhere, and inline makes all
// files that include this share one table. The atlas is part of the key: "UI/button_grey" and
// "Garden/button_grey" are two rows, and listing one does not admit the other. The order of rows
// has no effect on what the lookups return. Removing or renaming a row stops the build wherever
// Pic or PicPath still names it.
inline constexpr PictureEntry kPictures[] = {
    // the board
    {"Board/belt_arrow", "Panel_ConveyerBelt: a straight belt's moving arrows"},
    {"Board/belt_arrow_corner", "Panel_ConveyerBelt: a corner belt's moving arrow"},
    {"Board/belt_effect", "Panel_ConveyerBelt: the open end of a belt's start or end"},
    {"Board/candytree_candy", "Panel_CandyTree: the candies a hit grows"},
    {"Board/candymine_idle", "Item_CandyMine: its look when its template names none"},
    {"Common/spark", "Item_CandyMine and Item_CandyMon: their sparkles; TestScene: a tap's sparkle"},
    {"Effects/fx_ring", "Item_CandyMon: the ring of the stage-96 hint"},
    {"InGame/tutorial_finger", "Item_CandyMon: the finger of the stage-96 hint; TutorialManager: the touch hint"},
    {"Board/arrow_down", "GravityDisplayer: a cell fed from above"},
    {"Board/arrow_up", "GravityDisplayer: a cell fed from below"},
    {"Board/arrow_right", "GravityDisplayer: a cell fed from the left"},
    {"Board/arrow_left", "GravityDisplayer: a cell fed from the right"},
    // effects and decorations
    {"Effects/fx_spark", "TextAni_Combo: the banner's sparkles"},
    {"UI/seagull_0", "SeagullAnimation: a gull's frames"},
    {"UI/seagull_1", "SeagullAnimation: a gull's frames"},
    {"UI/seagull_2", "SeagullAnimation: a gull's frames"},
    {"UI/seagull_3", "SeagullAnimation: a gull's frames"},
    {"Board/candy_red", "TitleTextAnim: the candy title; the editor: a cell's piece"},
    {"Board/candy_yellow", "TitleTextAnim: the candy title"},
    {"Board/candy_green", "TitleTextAnim: the candy title"},
    {"Board/candy_blue", "TitleTextAnim: the candy title"},
    {"Board/candy_purple", "TitleTextAnim: the candy title"},
    {"Board/candy_orange", "TitleTextAnim: the candy title"},
    {"InGame/heroine_0", "Heroine: her idle look"},
    {"InGame/heroine_1", "Heroine: her blink and cheer"},
    {"InGame/heroine_2", "Heroine: her cheer; UIInGame: the bonus-time heroine"},
    // the level's screen
    {"InGame/light_rays", "InGameRandomFlyingBox, UIInGame and the booster bar: a glow behind a reward"},
    {"InGame/chest_close", "InGameRandomFlyingBox and SpecialStageBonusPop: the closed chest"},
    {"InGame/chest_open", "SpecialStageBonusPop: the opened chest"},
    {"InGame/tutorial_arrow", "TutorialManager: the arrow at a goal"},
    {"Common/board_cover_top", "UIBlock: the cover above the board"},
    {"Common/board_cover_bottom", "UIBlock: the cover below the board"},
    {"InGame/booster_hammer", "UIInGame_CashItemManager: the hammer's slot and use"},
    {"InGame/booster_cross", "UIInGame_CashItemManager: the cross blast's slot and use"},
    {"InGame/booster_color", "UIInGame_CashItemManager: the colour blast's slot and use"},
    {"InGame/hud_slot", "UIInGame_CashItemSlot: a booster slot's back"},
    {"InGame/badge", "UIInGame_CashItemSlot: a booster's count"},
    {"InGame/booster_lock", "UIInGame_CashItemSlot: a locked booster"},
    // the goals' icons (UIInGame_MissionSlot::GetMissionSpriteName)
    {"InGame/item_01", "goal icon: red pieces"},
    {"InGame/item_02", "goal icon: yellow pieces"},
    {"InGame/item_03", "goal icon: green pieces"},
    {"InGame/item_04", "goal icon: blue pieces"},
    {"InGame/item_05", "goal icon: purple pieces"},
    {"InGame/item_06", "goal icon: orange pieces"},
    {"InGame/item_donut", "goal icon: candy balls"},
    {"InGame/item_spiral", "goal icon: spirals"},
    {"InGame/panel_bread_01", "goal icon: cupcakes"},
    {"InGame/panel_lolly_cage_01", "goal icon: licorice cages"},
    {"InGame/panel_ice_cage_01", "goal icon: ice"},
    {"InGame/panel_cracker_rnd", "goal icon: rock candy"},
    {"InGame/panel_bottle_01", "goal icon: syrup"},
    {"InGame/panel_s_tree_03", "goal icon: candy boxes"},
    {"InGame/Mission_L", "goal icon: line breakers"},
    {"InGame/Mission_LL", "goal icon: two line breakers"},
    {"InGame/Mission_C", "goal icon: X breakers"},
    {"InGame/Mission_LC", "goal icon: X breaker and line"},
    {"InGame/Mission_CC", "goal icon: two X breakers"},
    {"InGame/Mission_B", "goal icon: bombs"},
    {"InGame/Mission_LB", "goal icon: bomb and line"},
    {"InGame/Mission_BC", "goal icon: bomb and X breaker"},
    {"InGame/Mission_BB", "goal icon: two bombs"},
    {"InGame/Mission_Butterfly", "goal icon: butterflies"},
    {"InGame/item_rainbow", "goal icon: rainbows; UIInGame: a rainbow's flight"},
    {"InGame/Mission_LR", "goal icon: rainbow and line"},
    {"InGame/Mission_CR", "goal icon: rainbow and X breaker"},
    {"InGame/Mission_BR", "goal icon: rainbow and bomb"},
    {"InGame/Mission_RR", "goal icon: two rainbows"},
    {"InGame/Mission_TimeBomb", "goal icon: time bombs"},
    {"InGame/panel_wafer_01", "goal icon: biscuits"},
    {"InGame/Food_01", "goal icon: mission candy 1"},
    {"InGame/Food_02", "goal icon: mission candy 2"},
    {"InGame/Food_03", "goal icon: mission candy 3"},
    {"InGame/Food_04", "goal icon: mission candy 4"},
    {"InGame/Food_05", "goal icon: mission candy 5"},
    {"InGame/Food_06", "goal icon: mission candy 6"},
    {"InGame/Mission_Bear", "goal icon: jelly bears"},
    {"InGame/panel_icecream_01", "goal icon: chocolate"},
    {"InGame/panel_jam", "goal icon: jam"},
    {"InGame/Mission_Artifact", "goal icon: artifacts"},
    // an artifact's flight to its goal (UIInGame_Mission::ArtifactSpriteName)
    {"InGame/Artifact1X2", "UIInGame_Mission: a 1x2 artifact's flight"},
    {"InGame/Artifact2X1", "UIInGame_Mission: a 2x1 artifact's flight"},
    {"InGame/Artifact2X2", "UIInGame_Mission: a 2x2 artifact's flight"},
    {"InGame/Artifact2X3", "UIInGame_Mission: a 2x3 artifact's flight"},
    {"InGame/Artifact3X2", "UIInGame_Mission: a 3x2 artifact's flight"},
    // the frame, the map and the garden
    {"Common/panel", "UILoading: the loading bar's back; TestScene: the panel"},
    {"Common/button", "UILoading: the loading bar; TestScene: the button"},
    {"UI/gold_03", "UIWorldMap: the coin gain; the coin shop's and free reward's offers; the coin shop's purchase"},
    {"UI/item_01", "UIWorldMap: the booster gain (its first look)"},
    {"UI/marker", "UIWorldMap: the stage marker"},
    {"UI/cloud_01", "UIWorldMap: the sky's clouds"},
    {"UI/cloud_02", "UIWorldMap: the sky's clouds"},
    {"UI/cloud_03", "UIWorldMap: the sky's clouds"},
    {"UI/balloon", "UIWorldMap: the drifting balloon"},
    {"UI/button_blue", "DailyGifSlot: a gift to take"},
    {"UI/button_grey", "DailyGifSlot: a gift not to take yet"},
    {"Garden/button_grey", "the garden's buttons: off"},
    {"Garden/button_aquagreen", "the garden's buttons: on"},
    {"Garden/button_orange", "Garden: the collect-threefold button"},
    {"Garden/Stored_water_can", "Garden: the water can"},
    {"Garden/Stored_water_can_full", "Garden: the full water can"},
    {"Garden/skip", "GardenPot: the skip button"},
    {"Garden/skip_grey", "GardenPot: the skip button, off"},
    {"Garden/empty", "GardenPot: an empty pot"},
    {"Garden/rain", "Garden: the rain's drops"},
    {"UI/icon_gamecenter", "the busy indicator's icon"},
    // the level editor
    {"Board/hole", "EditorScene: the hole's palette entry"},
    {"Common/placeholder", "EditorScene: a cell or palette entry of a kind with no picture"},
    // the developers' drawing scene (--scene Test)
    {"Common/cell", "TestScene: the board's cells"},
    {"Common/piece_red", "TestScene: the board's pieces"},
    {"Common/piece_yellow", "TestScene: the board's pieces"},
    {"Common/piece_green", "TestScene: the board's pieces"},
    {"Common/piece_blue", "TestScene: the board's pieces"},
    {"Common/piece_purple", "TestScene: the board's pieces"},
    {"Common/piece_orange", "TestScene: the board's pieces"},
};

namespace pictures_detail {
// The entry's place in the table, or -1 (by index: a pointer compared here is no
// constant under the sanitizers).
consteval int Find(std::string_view atlas, std::string_view sprite) {
  // A plain walk over the rows is enough, as it costs compile time only. The size is cast to int
  // so that the index has the same signed type as the -1 for not found.
  for (int i = 0; i < int(std::size(kPictures)); ++i) {
    const std::string_view p = kPictures[i].path;
    // The length test comes first because the later tests rely on it: with equal lengths,
    // p[atlas.size()] lies inside the path. For "Board" and "arrow_up" it wants 5 + 1 + 8 = 14
    // characters, which "Board/arrow_up" has. The slash test keeps the split in its place: without
    // it "Boar" and "/arrow_up" would match the same row, as the lengths and both ends agree.
    if (p.size() == atlas.size() + 1 + sprite.size() && p.substr(0, atlas.size()) == atlas && p[atlas.size()] == '/' &&
        p.substr(atlas.size() + 1) == sprite)
      return i;
  }
  // Callers must test for this before indexing the table.
  return -1;
}
// Reached only when compiling a name the table does not list: the call is then no constant.
inline void NotInThePictureTable() {}
}  // namespace pictures_detail

// The sprite's name in its atlas, as listed under "atlas/sprite".
consteval const char* Pic(std::string_view atlas, std::string_view sprite) {
  // Being consteval, the lookup accepts only arguments known to the compiler. A name put together
  // at run time, say from a frame number, cannot pass through here, so each frame needs its own
  // call with a literal.
  const int i = pictures_detail::Find(atlas, sprite);
  // The helper is deliberately not constexpr. For a listed name this branch is not taken and the
  // function stays a constant; for another name the call ends the constant evaluation, and the
  // compiler's error points at a function whose name tells the reason.
  if (i < 0) pictures_detail::NotInThePictureTable();
  // Skips the atlas and the slash inside the listed path: for "Board" and "belt_arrow" it steps 5
  // + 1 = 6 characters into "Board/belt_arrow". The sprite is the tail of the literal, so the
  // result ends in the literal's own zero and needs no copy or release.
  return kPictures[i].path.data() + atlas.size() + 1;
}

// "Atlas/sprite", as listed.
consteval const char* PicPath(std::string_view path) {
  // The split is at the first slash, so "Effects/fx_ring" is looked up as "Effects" and "fx_ring".
  // Any later slash would belong to the sprite's part.
  const size_t slash = path.find('/');
  // The missing slash is handled before the split, because npos + 1 wraps to 0 and the whole text
  // would then be searched as both atlas and sprite.
  const int i = slash == std::string_view::npos ? -1 : pictures_detail::Find(path.substr(0, slash), path.substr(slash + 1));
  if (i < 0) pictures_detail::NotInThePictureTable();
  // Returns the table's own text rather than the argument's, so the pointer does not depend on how
  // the caller held its string.
  return kPictures[i].path.data();
}
