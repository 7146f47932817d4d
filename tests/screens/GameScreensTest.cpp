// The screen check over the whole game in every language the game offers:
// the world map, every popup, the garden, a level with its HUD, its tutorial,
// bonus time and the result, the editor, and the flows that lead a fresh
// player from one screen to the next. Each screen is looked at as a player
// would (tests/screens/ScreenCheck.h) and photographed; the pictures of a
// language make one contact sheet under the build folder (screens/check/).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "app/Autoplay.h"
#include "app/Campaign.h"
#include "app/GameServices.h"
#include "board/PanelKinds.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/Language.h"
#include "core/Scenes.h"
#include "core/SecurityPlayerPrefs.h"
#include "editor/EditorScene.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/UIPanel.h"
#include "engine/UIScrollView.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Url.h"
#include "core/RecordKeys.h"
#include "ingame/GameResultPop.h"
#include "ingame/SpecialStageBonusPop.h"
#include "ingame/UIInGame_CashItemManager.h"
#include "ingame/TutorialManager.h"
#include "ingame/UIInGame.h"
#include "ingame/UIInGame_Decorations.h"
#include "effects/ParticleManager.h"
#include "match/MatchManager.h"
#include "meta/GardenPop.h"
#include "meta/GardenPopups.h"
#include "meta/GardenPots.h"
#include "meta/LevelManager.h"
#include "meta/GardenTutorial.h"
#include "meta/InfoPops.h"
#include "meta/MenuManager.h"
#include "meta/MetaScene.h"
#include "meta/MetaText.h"
#include "meta/OptionPop.h"
#include "meta/UIWorldMap.h"
#include "services/GPGS_Manager.h"
#include "services/ServiceOverlay.h"
#include "tests/screens/ScreenCheck.h"

namespace {

// Findings known and not yet mended: each entry names the fault, and matches
// findings by screen, kind and node (regular expressions). A finding that
// matches is expected; an entry that matches nothing any more is reported so
// it can go. Keep it empty: a fault found is mended, not listed.
struct Known {
  const char* fault;  // the fault, and the item of its issue
  const char* screen;
  const char* kind;
  const char* node;
};
const std::vector<Known> kKnown = {};

struct Shot {
  std::string screen, file;
};

std::string Code(Language l) { return std::string(DeviceCode(l)); }

// The scene of one level played on its own (--level).
constexpr const char* kLevelScene = "Level";
// A level of the board's own pictures (tests/levels/screens/board-pictures.json).
constexpr const char* kBoardPicturesScene = "BoardPictures";

class GameScreens : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    lang = GetParam();
    dir = std::string(PRALINOR_BUILD_DIR) + "/screens/check/" + Name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // a data folder of the case's own (the cloud folder beside it too), so
    // that no case sees what another left
    keptDataDir = eng::Paths::DataDirGiven() ? eng::Paths::DataDir() : "";
    const std::string data = std::string(PRALINOR_BUILD_DIR) + "/screens/data/" + Name();
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data + "/data");
    eng::Paths::SetDataDir(data + "/data");
    EditorScreen::playStage = 0;  // the editor's Play of a case before is not this one's
    eng::Audio::Init(eng::Audio::Backend::Recording);
    eng::Device::SetForTest({.online = false, .language = Code(lang), .country = std::nullopt});
    eng::Url::SetRecording(true);
    RegisterGameParts();
  }
  void TearDown() override {
    Stop();
    eng::Device::ClearTestAnswers();
    eng::Audio::Shutdown();
    eng::PlayerPrefs::OpenInMemory();
    eng::Paths::SetDataDir(keptDataDir);
    EditorScreen::playStage = 0;
    WriteSheet();
    ReportFindings();
  }

  // A player's store: fresh, or one who reached the map with `opened`
  // stages cleared (the boosters open and three of each in stock from stage
  // 12 on; `stars` the best stars, a digit a stage); then the game scene, loaded.
  void Boot(int opened, const std::string& scene = Scenes::kGame, const std::string& stars = "") {
    Stop();
    eng::Fonts::Reset();  // each way in loads the fonts as a fresh start does
    const std::string prefs = eng::Paths::DataDir() + "/screens-" + Code(lang) + ".json";
    std::filesystem::remove(prefs);
    eng::PlayerPrefs::Open(prefs);
    SecurityPlayerPrefs::SetInt("CurrenLanguage", int(lang));
    if (opened >= 0) {
      SecurityPlayerPrefs::SetInt("GamePalyFirst", 0);
      SecurityPlayerPrefs::SetInt("CurrentStage", opened);
      SecurityPlayerPrefs::SetInt(GameManager::IS_ALREADY_REACHED_WORLDMAP, 1);
      for (int i = 0; i < 3 && opened >= 12; ++i) {
        SecurityPlayerPrefs::SetBool(RecordKeys::BoosterCover(i), false);
        SecurityPlayerPrefs::SetInt(RecordKeys::Booster(i), 3);
      }
      if (!stars.empty()) SecurityPlayerPrefs::SetString("BestStartData", stars);
    }
    eng::Random::SeedAll(7);
    engine = std::make_unique<eng::Engine>();
    input = std::make_unique<eng::Input>();
    eng::RenderOptions o;
    o.drawEveryFrame = false;  // only the screens looked at are drawn
    o.width = size.w;
    o.height = size.h;
    renderer = std::make_unique<eng::Renderer>(o);
    RegisterGameParts();
    Scenes::Register(*engine);
    EditorScene::Register(*engine);
    engine->RegisterScene(kLevelScene, [] {
      MetaScene::AddToLevelScene();
      BuildPlayScene("41");
      GameServices::AddToLevelScene(Services::Desktop());
    });
    engine->RegisterScene(kBoardPicturesScene,
                          [] { BuildPlayScene(PRALINOR_TEST_DIR "/levels/screens/board-pictures.json"); });
    engine->LoadSceneNow(scene);
    if (scene == Scenes::kGame) {
      ASSERT_TRUE(Until([] { return gm() && gm()->loadingDone() && gm()->GetGameState() != GAMESTATE::Main; }, 900))
          << "the game did not load";
    }
  }
  void Stop() {
    watch.reset();
    renderer.reset();
    input.reset();
    engine.reset();
  }

  // One frame, with the place of the last tap watched.
  void Step() {
    engine->Step();
    if (!watch) return;
    if (auto f = watch->AfterFrame([this] { engine->Step(); })) findings.push_back({watchScreen, *f});
    if (watch->done()) watch.reset();
  }
  bool Until(const std::function<bool()>& pred, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (pred()) return true;
      Step();
    }
    return pred();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  void TapNamed(eng::Node* root, const char* name) {
    eng::Node* n = root->FindDescendant(name);
    ASSERT_NE(n, nullptr) << name;
    Tap(n);
  }
  // A tap; for the next few seconds a button that appears where it landed
  // is tapped too (a player's second tap), and must not answer at once.
  void Tap(eng::Node* n, int watchFrames = 240) {
    ASSERT_NE(n, nullptr);
    const eng::Vec3 p = n->position();
    watch.emplace(watchFrames);
    watchScreen = "tap on " + n->name();
    eng::Input::InjectTap({p.x, p.y}, eng::PointerSpace::Interface);
    Step();
  }

  // A tap where no button answers (on the board, or on nothing), with what
  // comes on screen next watched as after any tap.
  void TapNothing(int watchFrames) {
    const eng::Rect vp = eng::Screen::viewport();
    for (int row = 1; row < 32; ++row)
      for (int col = 1; col < 18; ++col) {
        const eng::Vec2 px{vp.x + vp.w * float(col) / 18, vp.y + vp.h * float(row) / 32};
        if (eng::Collider2D* hit = eng::Input::HitTest(px); hit && eng::IsInterfaceNode(hit)) continue;
        watch.emplace(watchFrames);
        watchScreen = "tap off the interface";
        eng::Input::InjectTap(px);
        Step();
        return;
      }
    ADD_FAILURE() << "no place without a button: " << screencheck::PathOf(eng::Input::HitTest({vp.x + vp.w / 2, vp.y + vp.h / 2}));
  }

  static GameManager* gm() { return Current<GameManager>(); }
  static DialogManager* dm() { return Current<DialogManager>(); }
  static MatchManager* mm() { return Current<MatchManager>(); }
  static TutorialManager* Tutorial() {
    UIInGame* ui = Current<UIInGame>();
    return ui ? ui->tutorial.get() : nullptr;
  }
  // The stage's button on the map tapped, the list scrolled to it first.
  void TapStage(int stage) {
    LevelManager* lm = Current<LevelManager>();
    ASSERT_NE(lm, nullptr);
    LevelSlot* slot = lm->FindLevel(stage);
    if (!slot || !slot->activeInHierarchy()) {
      if (eng::UIScrollView* v = lm->list.get()) v->ScrollToIndex((stage - 1) / LevelManager::kSlotsPerRow);
      engine->Step();
      slot = lm->FindLevel(stage);
    }
    ASSERT_TRUE(slot && slot->button) << "no button for stage " << stage;
    Tap(slot->button.get(), 900);  // the level's goal banner comes with its video button
  }
  static eng::Node* GardenTutorialOverlay() {
    GardenTutorial* t = Current<GardenTutorial>();
    eng::Node* o = t ? t->overlay() : nullptr;
    return o && o->activeInHierarchy() ? o : nullptr;
  }
  template <class T> static T* TopPopup() {
    DialogManager* d = dm();
    return d && !d->m_backDialogList.empty() ? dynamic_cast<T*>(d->m_backDialogList.back().get()) : nullptr;
  }
  static bool LevelIn(int stage) {
    return gm() && gm()->GetGameState() == GAMESTATE::InGame && mm() && mm()->CurrentLevel == stage;
  }

  // The screens up now, bottom first, as a player sees them.
  screencheck::Layers Layers() {
    screencheck::Layers l;
    GameManager* g = gm();
    if (!g) return l;
    if (UIBase* base = g->CrruntUI()) l.screens.push_back(base);
    if (g->GetGameState() == GAMESTATE::InGame) l.boardOwner = g->CrruntUI();
    if (TutorialManager* t = Tutorial(); t && t->IsTutorial && g->GetGameState() == GAMESTATE::InGame) {
      l.screens.push_back(t);
      l.boardOwner = t;  // the board shows through its holes
    }
    // an aimed booster: the input block over the HUD answers, with the slot raised above it
    if (UIInGame* hud = Current<UIInGame>();
        hud && hud->uiBlock && hud->uiBlock->activeInHierarchy() && g->GetGameState() == GAMESTATE::InGame) {
      l.screens.push_back(hud->uiBlock.get());
      if (UIInGame_CashItemManager* bar = hud->cashItemManager.get(); bar && bar->Aimed())
        l.ownedByTop.push_back(bar->Slot(int(bar->selectedCashItem)));
    }
    if (GardenPop* garden = Current<GardenPop>(); garden && GardenPop::IsGardenOpen()) {
      l.screens.push_back(garden);
      // the garden's own popups, each over the garden
      if (MyGardenList* c = garden->myGardenList(); c && c->IsOpen()) l.screens.push_back(c);
      for (eng::Node* p : {static_cast<eng::Node*>(garden->plantInfoPopup()), static_cast<eng::Node*>(garden->airShop())})
        if (p && p->activeInHierarchy()) l.screens.push_back(p);
    }
    if (DialogManager* d = dm()) {
      std::vector<const eng::Node*> popups;
      for (auto& h : d->m_backDialogList)
        if (h && h->activeInHierarchy()) popups.push_back(h.get());
      for (auto& [id, h] : d->m_dialogList)
        if (h && h->activeInHierarchy() && std::find(popups.begin(), popups.end(), h.get()) == popups.end())
          popups.insert(popups.begin(), h.get());
      for (const eng::Node* p : popups) l.screens.push_back(p);
      if (!popups.empty() && d->m_background) l.ownedByTop.push_back(d->m_background.get());
    }
    // the garden tutorial over its screen, the map (or the garden it leads into)
    if (eng::Node* o = GardenTutorialOverlay()) l.screens.push_back(o);
    // the side menu's switches, open over the map
    if (UIWorldMap* map = Current<UIWorldMap>(); map && g->GetGameState() == GAMESTATE::WorldMap)
      if (eng::Node* group = map->FindDescendant("SettingsGroup"); group && map->menuManager && map->menuManager->isOpen)
        l.overlays.push_back(group);
    // a desktop service's panel (a video, a share) holds the whole screen
    for (ServiceOverlay* o : eng::Node::FindObjectsOfType<ServiceOverlay>()) l.screens.push_back(o);
    // the way back to the editor, during its test play, is of the screen under everything
    if (auto* back = dynamic_cast<eng::UIButton*>(eng::Node::Find("Editor")); back && EditorScreen::playStage > 0)
      l.ownedByBase.push_back(back);
    return l;
  }

  // Looks at the screen shown and photographs it.
  void Look(const std::string& screen) {
    Step();
    watch.reset();  // what the test does next is not the tap's doing
    std::vector<screencheck::Finding> found = screencheck::Inspect(*renderer, Layers());
    // a tutorial belongs to the state that started it
    if (GameManager* g = gm()) {
      const GAMESTATE s = g->GetGameState();
      if (eng::Node* o = GardenTutorialOverlay(); o && s != GAMESTATE::WorldMap)
        found.push_back({"tutorial", screencheck::PathOf(o), "the garden tutorial is up outside the world map"});
      if (UIInGame* ui = Current<UIInGame>(); ui && ui->tutorial && ui->tutorial->IsTutorial && s != GAMESTATE::InGame)
        found.push_back({"tutorial", screencheck::PathOf(ui->tutorial.get()), "a stage tutorial is up outside a level"});
    }
    // a label whose font the scene never loaded (drawn in the fallback face)
    eng::WalkScene([&](eng::Node* n, const eng::LayerInfo& layer) {
      auto* l = dynamic_cast<eng::Label*>(n);
      if (!l || !layer.ui || l->shownText().empty() || l->font() == eng::Fonts::kFallbackFile) return;
      if (!eng::Fonts::Known(l->font()))
        found.push_back({"font", screencheck::PathOf(l), "its font \"" + l->font() + "\" is not loaded"});
      else if (std::string gone = eng::Fonts::MissingGlyphs(l->font(), l->shownText()); !gone.empty())
        found.push_back({"glyphs", screencheck::PathOf(l), "its font \"" + l->font() + "\" has no \"" + gone + "\""});
    });
    // the editor is a developer's tool, in English
    if (lang != Language::EN && lang != Language::DE && lang != Language::FR && screen.rfind("editor", 0) != 0)
      EnglishLeftovers(found);
    for (auto& f : found) findings.push_back({screen, f});
    const std::string file = dir + "/" + std::to_string(shots.size()) + "_" + screen + ".png";
    EXPECT_TRUE(renderer->SaveScreenshot(file)) << file;
    shots.push_back({screen, file});
    // after the picture: each list is dragged a little and put back
    for (auto& f : screencheck::CheckLists([this] { engine->Step(); }, Layers())) findings.push_back({screen, f});
  }

  // Looks at the screen shown as Look does, without its picture: for the
  // many steps of a scroll.
  void Glance(const std::string& screen) {
    Step();
    for (auto& f : screencheck::Inspect(*renderer, Layers())) findings.push_back({screen, f});
  }

  // In a language of another script, a text of English words is one the
  // table did not give (or gave from the wrong column).
  void EnglishLeftovers(std::vector<screencheck::Finding>& found) {
    static const std::regex word("[A-Za-z]{3,}");
    eng::WalkScene([&](eng::Node* n, const eng::LayerInfo& layer) {
      auto* l = dynamic_cast<eng::Label*>(n);
      if (!l || !layer.ui || layer.alpha <= 0.01f || l->color().a <= 0.01f) return;
      const std::string& t = l->shownText();
      if (std::any_of(t.begin(), t.end(), [](char c) { return (unsigned char)c >= 0x80; })) return;
      if (!std::regex_search(t, word) || AllowedInEveryLanguage(t)) return;
      found.push_back({"english", screencheck::PathOf(l), "\"" + t + "\" is not in " + Code(lang)});
    });
  }
  // Names and marks that stay as they are in every language.
  static bool AllowedInEveryLanguage(const std::string& t) {
    // the language popup names each language in its own; the continue's
    // free price is a fixed word
    static const std::regex allowed("^(Pralinor|level \\d+|Level \\d+|[0-9:/,.+x ]*|OK|X|English|Deutsch|Fran.ais|FREE)$");
    return std::regex_match(t, allowed);
  }

  // Every popup template the game has, opened over the screen shown, one at a time.
  void EveryPopup(const std::string& over) {
    for (int i = 1; i < int(DialogIds::End); ++i) {
      const DialogIds id = DialogIds(i);
      if (id == DialogIds::Reserved3 || id == DialogIds::GardenPopup || id == DialogIds::CheatStagePopup) continue;
      BaseDialog* d = dm()->Open(id);
      if (!d) continue;
      Frames(60);
      Look(over + "+" + std::string(DialogIdName(id)));
      dm()->CloseAll();
      Frames(30);
    }
  }

  // The contact sheet of the language, six screens a row, and each screen at
  // half size (half/) for the documentation.
  void WriteSheet() {
    if (shots.empty()) return;
    constexpr int kCols = 6, kW = 180, kH = 320;
    const int rows = (int(shots.size()) + kCols - 1) / kCols;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, kCols * kW, rows * kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, eng::Screen::kDefaultWidth / 2,
                                                       eng::Screen::kDefaultHeight / 2, 32, SDL_PIXELFORMAT_ARGB8888);
    std::filesystem::create_directories(dir + "/half");
    if (sheet && half) {
      SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 40, 32, 56));
      for (size_t i = 0; i < shots.size(); ++i) {
        SDL_Surface* loaded = IMG_Load(shots[i].file.c_str());
        SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (loaded) SDL_FreeSurface(loaded);
        if (!s) continue;
        SDL_Rect at{int(i % kCols) * kW, int(i / kCols) * kH, kW, kH};
        SDL_SoftStretchLinear(s, nullptr, sheet, &at);
        SDL_SoftStretchLinear(s, nullptr, half, nullptr);
        IMG_SavePNG(half, (dir + "/half/" + shots[i].screen + ".png").c_str());
        SDL_FreeSurface(s);
      }
      IMG_SavePNG(sheet, (dir + "/../sheet_" + Name() + ".png").c_str());
    }
    if (half) SDL_FreeSurface(half);
    if (sheet) SDL_FreeSurface(sheet);
  }

  // Each finding once, with the screens it was seen on.
  void ReportFindings() {
    std::vector<bool> used(kKnown.size(), false);
    std::map<std::string, std::vector<std::string>> unexpected;
    std::vector<std::string> order;
    for (const auto& [screen, f] : findings) {
      bool known = false;
      for (size_t k = 0; k < kKnown.size() && !known; ++k)
        if (std::regex_search(screen, std::regex(kKnown[k].screen)) && f.kind == kKnown[k].kind &&
            std::regex_search(f.node, std::regex(kKnown[k].node)))
          known = used[k] = true;
      if (known) continue;
      const std::string what = screencheck::Describe(f);
      if (!unexpected.count(what)) order.push_back(what);
      unexpected[what].push_back(screen);
    }
    for (const std::string& what : order) {
      std::string on;
      for (const std::string& s : unexpected[what]) on += (on.empty() ? "" : ", ") + s;
      ADD_FAILURE() << "[" << Code(lang) << "] " << what << "\n    on " << on;
    }
    for (size_t k = 0; k < kKnown.size(); ++k)
      if (!used[k]) std::printf("[%s] known fault no longer found: %s\n", Code(lang).c_str(), kKnown[k].fault);
    std::printf("[%s] %zu screens, %zu findings, %zu unexpected; contact sheet %s/../sheet_%s.png\n", Code(lang).c_str(),
                shots.size(), findings.size(), order.size(), dir.c_str(), Name().c_str());
  }
  // the language, and the picture's size where it is not 540x960
  std::string Name() const {
    if (size.w == eng::Screen::kDefaultWidth && size.h == eng::Screen::kDefaultHeight) return Code(lang);
    return Code(lang) + "-" + std::to_string(size.w) + "x" + std::to_string(size.h);
  }
  void LookAtEveryScreen();

  Language lang = Language::EN;
  eng::WindowSize size{eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight};
  std::string dir, keptDataDir;
  std::optional<screencheck::AppearWatch> watch;
  std::string watchScreen;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<eng::Input> input;
  std::unique_ptr<eng::Renderer> renderer;
  std::vector<Shot> shots;
  std::vector<std::pair<std::string, screencheck::Finding>> findings;
};

void GameScreens::LookAtEveryScreen() {
  // One stage on its own, as --level opens it.
  Boot(-1, kLevelScene);
  ASSERT_TRUE(Until([] { return mm() && mm()->CurrentMatchState == MatchState::Playing; }, 900));
  Frames(120);
  Look("level-41");
  // it offers the video a level from the map offers
  for (int i = 0; i < 10 && Tutorial() && Tutorial()->IsTutorial; ++i) {
    FramePort::Get().TutorialSkip();
    Frames(30);
  }
  ASSERT_TRUE(Until([] { return mm()->CurrentMatchState == MatchState::Playing && FramePort::Get().LevelIdle(); }, 900));
  Frames(60);
  if (UIInGame* hud = Current<UIInGame>(); hud && hud->adButtonObj && hud->adButtonObj->activeInHierarchy()) {
    Tap(hud->adButtonObj.get());
    Frames(60);
    auto* video = eng::Node::FindObjectOfType<ServiceOverlay>();
    EXPECT_NE(video, nullptr) << "the video button of a level on its own does nothing";
    Look("level-41-video");
    if (video) TapNamed(video, "Close");
    Frames(60);
    dm()->CloseAll();
    Frames(30);
  }

  // The pictures the board adds as it plays: the gravity arrows' wave, the
  // generators' handles, a candy tree's candies, a belt's arrows and open ends.
  if (lang == Language::EN) {
    Boot(-1, kBoardPicturesScene);
    ASSERT_TRUE(Until([] { return mm() && mm()->CurrentMatchState == MatchState::Playing; }, 900));
    Frames(60);
    for (Panel_CandyTree* tree : eng::Node::FindObjectsOfType<Panel_CandyTree>())
      for (int hit = 0; hit < 3; ++hit) {
        tree->Explode(nullptr, [](bool, Panel*) {});
        Frames(50);
      }
    mm()->ChangeStep(ProcessType::ConveyerBelt);  // halfway through a belt move
    mm()->ShowGravity();
    Frames(18);
    Look("board-pictures");
  }

  // A fresh player goes straight into stage 1 and its tutorial.
  Boot(-1);
  ASSERT_TRUE(Until([] { return LevelIn(1); }, 900));
  Frames(200);
  Look("fresh-stage1");

  // The world map of a player who cleared 40 stages, every popup over it.
  Boot(40);
  ASSERT_TRUE(Until([] { return gm()->GetGameState() == GAMESTATE::WorldMap; }, 600));
  Frames(240);
  Look("map");
  // the daily gift and Options tapped as a player does: the buttons of what
  // they open take no second tap in their first moment, wherever it lands
  for (const char* name : {"DailyGiftButton", "OptionButton"}) {
    TapNamed(Current<UIWorldMap>(), name);
    Frames(60);
    dm()->CloseAll();
    Frames(30);
  }
  // the side menu's switches, open
  if (MenuManager* menu = Current<UIWorldMap>() ? Current<UIWorldMap>()->menuManager.get() : nullptr) {
    menu->OpenOptionButtons();
    Frames(60);
    Look("map-settings");
    menu->CloseMenu();
    Frames(30);
  }
  EveryPopup("map");
  // every page of How to Play
  if (auto* info = dm()->Open<GameinfoPop>(DialogIds::GameInfoPopup)) {
    Frames(60);
    for (int page = 1; page < info->pageCount(); ++page) {
      info->NextPage();
      Frames(20);
      Look("map+HowToPlay-" + std::to_string(page + 1));
    }
    dm()->CloseAll();
    Frames(30);
  }
  // Options, Support: on the desktop the mail address is shown
  if (dm()->Open<OptionPop>(DialogIds::OptionPopup)) {
    Frames(60);
    MetaText::ShowUnopenedAddress(OptionPop::SupportMailUrl("help@pralinor.example"));
    Frames(60);
    Look("map+Options+Support");
    dm()->CloseAll();
    Frames(30);
  }

  // The game service's lists by their names: every achievement of every
  // ladder reached, far more than the panel shows, and the three boards. Each
  // is looked at from its top and, turned by the wheel, at its end, where the
  // last entry is in view.
  if (GPGS_Manager* g = Current<GPGS_Manager>(); g && g->sdk && !g->achievementIds[2].empty()) {
    g->sdk->Authenticate([](bool, std::string) {});
    ASSERT_TRUE(Until([g] { return g->SignedIn(); }, 600)) << "no sign-in";
    int achievements = 0;
    for (const auto& ladder : g->achievementIds)
      for (const std::string& id : ladder) g->sdk->ReportProgress(id, 100 - 3 * achievements++, nullptr);
    for (size_t b = 0; b < g->leaderboardIds.size(); ++b)
      g->sdk->ReportScore(int64_t(14540 * (b + 1)), g->leaderboardIds[b], nullptr);
    Frames(30);
    for (const auto& [name, count] : {std::pair{"Achievements", achievements}, std::pair{"Leaderboards", 3}}) {
      if (std::string(name) == "Achievements") g->ShowAchievementsUI();
      else g->ShowLeaderboardUI();
      Frames(30);
      Look(std::string("map+") + name);
      auto* o = eng::Node::FindObjectOfType<ServiceOverlay>();
      ASSERT_NE(o, nullptr) << name;
      auto* list = dynamic_cast<eng::UIScrollView*>(o->FindDescendant("List"));
      ASSERT_NE(list, nullptr) << name << ": no list";
      EXPECT_EQ(list->count(), count) << name;
      const eng::Vec3 at = list->position();
      for (int i = 0; i < 4 * count; ++i) eng::Input::InjectWheel(-1, {at.x, at.y}, eng::PointerSpace::Interface);
      Frames(2);
      bool lastShown = false;
      for (int slot = 0; slot < list->rowCount(); ++slot)
        lastShown |= list->boundIndex(slot) == count - 1 && list->row(slot)->activeInHierarchy() &&
                     list->row(slot)->localPosition().y + list->content()->localPosition().y >=
                         -ServiceOverlay::kListView.y / 2;
      EXPECT_TRUE(lastShown) << name << ": the last entry is never in view";
      Look(std::string("map+") + name + "-end");
      TapNamed(o, "Close");
      Frames(30);
    }
  } else {
    ADD_FAILURE() << "no game service";
  }

  // The garden over the map, and the coin shop over the garden.
  ASSERT_TRUE(GardenPop::OpenGarden());
  Frames(120);
  Look("garden");
  // the watering can, watered: its cool-down counts down on it
  if (Garden_WateringButton* can = Current<GardenPop>()->wateringButton()) {
    can->OnWateringReward();
    Frames(90);
    Look("garden-watered");
  }
  // an empty pot opens the plant catalogue; the "+" the air shop
  if (PlantSlot* pot = Current<GardenPop>()->GetFirstPlantSlot()) {
    pot->OnClicked();
    Frames(90);
    Look("garden-catalogue");
    // further down, the plants of the late levels, and its last rows
    if (auto* view = dynamic_cast<GardenScroll*>(Current<GardenPop>()->myGardenList()->FindDescendant("CatalogueList"))) {
      for (const auto& [offset, name] : {std::pair{480.f, "garden-catalogue-late"}, std::pair{1e6f, "garden-catalogue-end"}}) {
        view->SetOffset(offset);
        Frames(10);
        Look(name);
      }
      // and at every scroll on the way, a row under the catalogue's top
      // edge and its close button
      for (float offset = 0; offset < 2400; offset += 40) {
        view->SetOffset(offset);
        Frames(2);
        Glance("garden-catalogue-at-" + std::to_string(int(offset)));
      }
      view->SetOffset(0);
      Frames(2);
    }
    // the first plant planted: its pot with the planting's bar, then grown
    // with its growth bar
    if (MyGardenSlot* first = Current<GardenPop>()->GetFirstMyGardenSlot(); first && first->button()) {
      Tap(first->button());
      Frames(60);
      Look("garden-planting");
      Frames(60 * 11);
      Look("garden-planted");
    }
    if (Current<GardenPop>()->myGardenList()->IsOpen()) Current<GardenPop>()->myGardenList()->Close();
    Frames(60);
  }
  Tap(Current<GardenPop>()->airShopButton());
  Frames(60);
  Look("garden-airshop");
  if (eng::Node* shop = Current<GardenPop>()->airShop()) shop->SetActive(false);
  Frames(30);
  dm()->Open(DialogIds::ShopPopup);
  Frames(60);
  Look("garden+ShopPopup");
  dm()->CloseAll();
  GardenPop::CloseGarden();
  Frames(60);

  // Stage 41: its goal banner, its tutorial, the HUD, every popup over it,
  // bonus time and the result.
  TapStage(41);
  ASSERT_TRUE(Until([] { return LevelIn(41) && dm()->IsActive(DialogIds::MissionPopup); }, 600));
  Frames(60);
  Look("stage41-goals");
  ASSERT_TRUE(Until([] { return !dm()->IsActive(DialogIds::MissionPopup); }, 600));
  Frames(90);
  Look("stage41-tutorial");
  for (int i = 0; i < 10 && Tutorial() && Tutorial()->IsTutorial; ++i) {
    if (Tutorial()->SkipShown()) Tap(Tutorial()->SkipButton());
    else if (Tutorial()->NextShown()) Tap(Tutorial()->NextButton());
    Frames(60);
  }
  ASSERT_TRUE(Until([] { return mm()->CurrentMatchState == MatchState::Playing && FramePort::Get().LevelIdle(); }, 900));
  Frames(30);
  Look("stage41");
  // a booster aimed: everything but the board and its slot dims
  if (UIInGame* hud = Current<UIInGame>()) {
    UIInGame_CashItemManager* bar = hud->cashItemManager.get();
    ASSERT_TRUE(bar && bar->Slot(1));
    bar->Slot(1)->OnClick();
    EXPECT_TRUE(bar->Aimed());
    Frames(2);
    Look("stage41-booster-aimed");
    bar->Slot(1)->OnClick();
    Frames(2);
  }
  // the video reward: the desktop's video, then the reward's popup
  if (UIInGame* hud = Current<UIInGame>(); hud && hud->adButtonObj && hud->adButtonObj->activeInHierarchy()) {
    Tap(hud->adButtonObj.get());
    Frames(60);
    Look("stage41-video");
    Frames(60 * 6);
    Look("stage41-video-watched");
    if (auto* o = eng::Node::FindObjectOfType<ServiceOverlay>()) TapNamed(o, "Close");
    Frames(60);
    Look("stage41-video-reward");
    dm()->CloseAll();
    ASSERT_TRUE(Until([] { return FramePort::Get().LevelIdle(); }, 900));
  }
  mm()->ChangeMatchState(MatchState::BonusTime);
  // the heroine rises and falls with her sparkle around her, seen in each
  // moment of it
  int frames = 0;  // since bonus time began
  for (; frames < 300 && !eng::Node::FindObjectOfType<BonusTime_BrimselCelebrating>(); ++frames) Step();
  EXPECT_LT(frames, 300) << "no heroine at bonus time";
  for (int i = 1; i <= 5; ++i) {
    Frames(12);
    frames += 12;
    auto* heroine = eng::Node::FindObjectOfType<BonusTime_BrimselCelebrating>();
    ParticleManager* sparkle = heroine ? heroine->GetComponentInChildren<ParticleManager>() : nullptr;
    const std::string at = "stage41-bonustime-heroine-" + std::to_string(i * 200) + "ms";
    if (!sparkle) {
      findings.push_back({at, {"unseen", "BonusTimeBrimsel", "the heroine or her sparkle is not shown"}});
      continue;
    }
    if (auto f = screencheck::Unseen(*renderer, sparkle, 400)) findings.push_back({at, *f});
    if (i == 3) {
      Look("stage41-bonustime-heroine");
      ++frames;
    }
  }
  Frames(std::max(0, 100 - frames));
  Look("stage41-bonustime");
  // the Skip watched until the result is up: what comes where it was must
  // not take the second tap at once
  if (UIInGame* hud = Current<UIInGame>(); hud && hud->skipButton && hud->skipButton->activeInHierarchy())
    Tap(hud->skipButton.get(), 60 * 60);
  ASSERT_TRUE(Until([] { return mm()->CurrentMatchState == MatchState::GameClear; }, 60 * 60))
      << "bonus time did not end";
  ASSERT_TRUE(Until([] { return !dm()->m_backDialogList.empty(); }, 900)) << "no popup after the clear";
  Frames(240);
  Look("stage41-end");

  // A special stage's first clear: the chest shows its coins and its air.
  Boot(29);
  ASSERT_TRUE(Until([] { return gm()->GetGameState() == GAMESTATE::WorldMap; }, 600));
  Frames(120);
  TapStage(30);
  ASSERT_TRUE(Until([] { return LevelIn(30) && dm()->IsActive(DialogIds::MissionPopup); }, 900));
  ASSERT_TRUE(Until([] { return mm()->CurrentMatchState == MatchState::Playing && FramePort::Get().LevelIdle(); }, 900));
  for (int i = 0; i < 10 && Tutorial() && Tutorial()->IsTutorial; ++i) {
    FramePort::Get().TutorialSkip();
    Frames(30);
  }
  mm()->GameScore = 100000;
  mm()->ChangeMatchState(MatchState::GameClear);
  ASSERT_TRUE(Until([] { return TopPopup<SpecialStageBonusPop>(); }, 900)) << "no special-stage bonus";
  Frames(150);
  Look("stage30-special-bonus");

  // Every stage cleared: the map shows the last stage's stars, all open.
  Boot(300, Scenes::kGame, std::string(299, '3') + "2");
  ASSERT_TRUE(Until([] { return gm()->GetGameState() == GAMESTATE::WorldMap; }, 600));
  Frames(240);
  Look("map-all-cleared");
  if (LevelSlot* last = Current<LevelManager>()->FindLevel(300)) {
    EXPECT_TRUE(last->activeInHierarchy());
    EXPECT_TRUE(last->stars[1]->activeSelf());
    EXPECT_FALSE(last->stars[2]->activeSelf());
  } else {
    ADD_FAILURE() << "stage 300 is not on the map";
  }

  // every popup over a level in play
  Boot(40);
  ASSERT_TRUE(Until([] { return gm()->GetGameState() == GAMESTATE::WorldMap; }, 600));
  Frames(120);
  TapStage(41);
  ASSERT_TRUE(Until([] { return LevelIn(41) && dm()->IsActive(DialogIds::MissionPopup); }, 900));
  ASSERT_TRUE(Until([] { return mm()->CurrentMatchState == MatchState::Playing && FramePort::Get().LevelIdle(); }, 900));
  Frames(30);
  EveryPopup("stage41");

  // A fresh player clears stage 1 and leaves it for the map, clears stage 2
  // and presses Next: stage 3 starts, with nothing of the map's tutorial in it.
  Boot(-1);
  ASSERT_TRUE(Until([] { return LevelIn(1); }, 900));
  for (int stage = 1; stage <= 2; ++stage) {
    for (int i = 0; i < 10 && Tutorial() && Tutorial()->IsTutorial; ++i) {
      FramePort::Get().TutorialSkip();
      Frames(30);
    }
    ASSERT_TRUE(Until([] { return mm()->CurrentMatchState == MatchState::Playing && FramePort::Get().LevelIdle(); }, 900));
    mm()->GameScore = 100000;
    ASSERT_TRUE(Until([] { return !dm()->IsActive(DialogIds::MissionPopup); }, 600));
    TapNothing(900);  // the result comes after a tap that found no button
    mm()->ChangeMatchState(MatchState::GameClear);
    ASSERT_TRUE(Until([] { return TopPopup<GameResultPop>(); }, 900));
    Frames(300);
    auto* result = TopPopup<GameResultPop>();
    ASSERT_TRUE(result && result->nextlevel && result->exitButton);
    if (stage == 1) {
      Tap(result->exitButton.get());
      ASSERT_TRUE(Until([] { return gm()->GetGameState() == GAMESTATE::WorldMap; }, 900));
      Frames(300);
      Look("stage1-exit-map");
      // the garden tutorial may wait over the map: skipped, as a player may
      for (int i = 0; i < 5 && GardenTutorialOverlay(); ++i) {
        Tap(Current<GardenTutorial>()->skipButton());
        Frames(60);
      }
      TapStage(2);
      ASSERT_TRUE(Until([] { return LevelIn(2); }, 900));
    } else {
      Look("stage2-result");
      Tap(result->nextlevel.get());
      ASSERT_TRUE(Until([] { return LevelIn(3); }, 900));
    }
  }
  Frames(240);
  Look("stage2-next-stage3");

  // The editor, and its Play on a fresh player.
  Boot(-1, EditorScene::kName);
  Frames(30);
  Look("editor");
  EditorScreen::playStage = 3;
  engine->LoadScene(Scenes::kGame);
  ASSERT_TRUE(Until([] { return gm() && gm()->loadingDone() && gm()->GetGameState() == GAMESTATE::InGame; }, 900));
  Frames(240);
  Look("editor-play-stage3");
  // a popup over the test play, its result, the edited stage that follows
  // and the map it goes back to: the way back to the editor stays under
  // every popup
  ASSERT_NE(dm()->Open(DialogIds::OptionPopup), nullptr);
  Frames(60);
  Look("editor-play+OptionPopup");
  dm()->CloseAll();
  Frames(30);
  for (int stage : {1, 3}) {
    ASSERT_TRUE(Until([stage] { return LevelIn(stage); }, 900));
    ASSERT_TRUE(Until([] { return !dm()->IsActive(DialogIds::MissionPopup); }, 900));
    Frames(90);
    for (int i = 0; i < 10 && Tutorial() && Tutorial()->IsTutorial; ++i) {
      FramePort::Get().TutorialSkip();
      Frames(30);
    }
    ASSERT_TRUE(Until([] { return mm()->CurrentMatchState == MatchState::Playing && FramePort::Get().LevelIdle(); }, 900));
    if (stage == 3) Look("editor-play-stage3-edited");
    mm()->GameScore = 100000;
    mm()->ChangeMatchState(MatchState::GameClear);
    ASSERT_TRUE(Until([] { return TopPopup<GameResultPop>(); }, 900));
    Frames(300);
    Look("editor-play-stage" + std::to_string(stage) + "-result");
    Tap(TopPopup<GameResultPop>()->exitButton.get());
  }
  ASSERT_TRUE(Until([] { return gm()->GetGameState() == GAMESTATE::WorldMap; }, 900));
  Frames(300);
  for (int i = 0; i < 5 && GardenTutorialOverlay(); ++i) {
    Tap(Current<GardenTutorial>()->skipButton());
    Frames(60);
  }
  Look("editor-play-map");
  ASSERT_NE(dm()->Open(DialogIds::OptionPopup), nullptr);
  Frames(60);
  Look("editor-play-map+OptionPopup");
  dm()->CloseAll();
  Frames(30);
  ASSERT_TRUE(GardenPop::OpenGarden());
  Frames(120);
  Look("editor-play-garden");
  GardenPop::CloseGarden();
  Frames(60);
}

TEST_P(GameScreens, EveryScreen) { LookAtEveryScreen(); }

INSTANTIATE_TEST_SUITE_P(Languages, GameScreens, ::testing::ValuesIn(kOfferedLanguages),
                         [](const ::testing::TestParamInfo<Language>& p) { return Code(p.param); });

// The window a laptop's 1366x768 display holds: its texts drawn as at
// 540x960, smaller, each still in its box.
class ShortWindowScreens : public GameScreens {
 protected:
  void SetUp() override {
    size = {432, 768};
    GameScreens::SetUp();
  }
};

TEST_P(ShortWindowScreens, EveryScreen) { LookAtEveryScreen(); }

// French has the longest words for their boxes
INSTANTIATE_TEST_SUITE_P(Languages, ShortWindowScreens, ::testing::Values(Language::FR),
                         [](const ::testing::TestParamInfo<Language>& p) { return Code(p.param); });

}  // namespace
