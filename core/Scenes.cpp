/*
 * Builds the object trees of the lead-in, the logo and consent scene and the game scene, and
 * drives the first two from start-up to the game. GoogleLogo plays a movie or a title card and
 * then loads the main scene, where LogoManager shows two logos and either goes on to the game or
 * asks for consent first. BuildMain makes the nodes and hands them to LogoManager as handles,
 * which it checks before use because a node may be gone. Parts must be added before the game scene
 * is built, since BuildGame runs the list as its last step.
 */
#include "core/Scenes.h"

#include "core/DialogManager.h"
#include "core/FontManager.h"
#include "core/GameManager.h"
#include "core/ObjectPool.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "core/TimeManager.h"
#include "core/UILoading.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Font.h"
#include "engine/Input.h"
#include "engine/MovieScreen.h"
#include "engine/Prefs.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/UIButton.h"
#include "engine/Url.h"

using eng::Color;
using eng::Node;
using eng::Vec2;

namespace Scenes {
namespace {

using DialogLayout::AddBox;

constexpr Vec2 kFullScreen{4000, 4000};  // covers the interface at any aspect
constexpr const char* kTitleFont = "Font/Sansita-Bold";
constexpr const char* kTextFont = "Font/BMJUA_TTF";

// A function-local static is made on first use, so a part can be added even while other globals
// are still being constructed. The list outlives scene loads, which is why a rebuilt game scene
// gets the same parts again.
std::vector<GamePart>& Parts() {
  static std::vector<GamePart> parts;
  return parts;
}

eng::Label* AddLabel(Node* parent, const std::string& name, const std::string& text, float size, Color color,
                     Vec2 at, const char* font = kTextFont) {
  auto* l = parent->AddChild<eng::Label>(name, text, font, size);
  l->setColor(color);
  l->setLocalPosition({at.x, at.y, 0});
  return l;
}

eng::UIButton* AddButton(Node* parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size,
                         Color color, std::function<void()> onClick) {
  auto* b = parent->AddChild<eng::UIButton>(name);
  b->SetBox(size);
  b->setLocalPosition({at.x, at.y, 0});
  AddBox(b, "Back", size, color, size.y / 2);
  // The caption is sized from the button's height: 80 high gives text of size 36. Its name
  // matters, because BuildMain looks the OK button's caption up as "Label".
  AddLabel(b, "Label", text, size.y * 0.45f, Color::white(), {});
  b->onClick = std::move(onClick);
  return b;
}

}  // namespace

// Both fonts are looked up for English whatever language the game uses, and registered under the
// same path that the labels pass. A font that is not found is skipped.
void RegisterFonts() {
  for (const char* name : {kTitleFont, kTextFont})
    if (auto font = FontManager::GetFont(name, Language::EN)) eng::Fonts::Register(name, font->file);
}

// Does nothing for a null screen or before the game manager has been made.
void GameScene::AddScreenRoot(UIBase* screen) const {
  if (gameManager && screen) gameManager->uiRoot.emplace_back(screen);
}

void AddGamePart(GamePart part) { Parts().push_back(std::move(part)); }
void ClearGameParts() { Parts().clear(); }

// Only the node is placed here; GoogleLogo adds its own background, movie or title card once it
// starts.
void BuildLeadIn() {
  RegisterFonts();
  auto* ui = Node::Create<eng::UIRoot>("UI Root", nullptr);
  ui->AddChild<GoogleLogo>("GoogleLogo");
}

// Makes everything the scene may show up front, with the consent popup and the save notice
// switched off. LogoManager then only switches these nodes on and off and fills in texts, so each
// node it needs has to be handed to it here.
void BuildMain() {
  RegisterFonts();
  auto* ui = Node::Create<eng::UIRoot>("UI Root", nullptr);
  AddBox(ui, "White", kFullScreen, Color::white());

  auto* first = ui->AddChild<Node>("googlelogo");
  auto* mark = first->AddChild<Node>("Mark");
  mark->setLocalPosition({0, 90, 0});
  AddBox(mark, "Candy", {150, 150}, Color::FromRGBA(0xf25c8fff), 44)->setLocalRotation(45);
  AddBox(mark, "Shine", {50, 50}, Color::FromRGBA(0xffd1e0ff), 25)->setLocalPosition({-22, 22, 0});
  AddLabel(first, "Name", "Pralinor", 84, Color::FromRGBA(0x7a2f5cff), {0, -90}, kTitleFont);

  // Built switched on like the first logo; LogoManager::Start hides it until its turn.
  auto* second = ui->AddChild<Node>("companylogo");
  AddLabel(second, "Studio", "a Pralinor team game", 44, Color::FromRGBA(0x4a4a68ff), {0, 0}, kTitleFont);

  auto* logos = ui->AddChild<LogoManager>("LogoManager");
  logos->googlelogo = eng::Handle<Node>(first);
  logos->companylogo = eng::Handle<Node>(second);

  auto* consent = ui->AddChild<eng::UIPanel>("PrivacyPopup");
  consent->setDepth(10);
  AddBox(consent, "Dim", kFullScreen, Color(0, 0, 0, 0.45f));
  // The collider spans the whole interface, so taps beside the card do not reach what lies behind
  // the popup.
  consent->AddChild<eng::Collider2D>("Blocker")->SetBox(kFullScreen);
  AddBox(consent, "Card", {600, 640}, Color::FromRGBA(0xfff6f0ff), 48);
  AddLabel(consent, "Title", "Before you play", 52, Color::FromRGBA(0x7a2f5cff), {0, 240}, kTitleFont);
  auto* text = AddLabel(consent, "Text",
                        "Please read our Privacy Policy and Terms of Service. Tap Agree to accept them and start.", 30,
                        Color::FromRGBA(0x4a4a68ff), {0, 120});
  text->setMaxWidth(520);
  eng::Handle<LogoManager> lm(logos);
  // Turns a LogoManager method into a click handler. It captures a handle, not the raw pointer, so
  // a click that comes after the manager is gone does nothing.
  auto call = [lm](void (LogoManager::*fn)()) {
    return [lm, fn] {
      if (LogoManager* m = lm.get()) (m->*fn)();
    };
  };
  const Color link = Color::FromRGBA(0x6c8ebfff), yes = Color::FromRGBA(0x4caf6aff), no = Color::FromRGBA(0xb0b0c0ff);
  AddButton(consent, "PrivacyButton", "Privacy Policy", {0, 10}, {420, 64}, link, call(&LogoManager::OpenPrivacy));
  AddButton(consent, "TermsButton", "Terms of Service", {0, -70}, {420, 64}, link, call(&LogoManager::OpenTerms));
  AddButton(consent, "AgreeButton", "Agree", {120, -220}, {220, 80}, yes, call(&LogoManager::agreetoPrivacy));
  AddButton(consent, "DeclineButton", "Decline", {-120, -220}, {220, 80}, no, call(&LogoManager::disagreetoPrivacy));
  auto* note = AddLabel(consent, "AddressNote", "", 20, Color::FromRGBA(0x4a4a68ff), {0, -138});
  note->setMaxWidth(540);
  // Stays hidden until OpenLink has an address to show in it.
  note->SetActive(false);
  logos->addressNote = eng::Handle<eng::Label>(note);
  // CompanylogoStart switches it on after the logos, when no agreement is stored.
  consent->SetActive(false);
  logos->privacyPrefab = eng::Handle<Node>(consent);

  // A store that cannot be written is told over the consent too, not only
  // once the game's scene is up.
  auto* notice = ui->AddChild<eng::UIPanel>("CannotSaveNotice");
  // Above the consent popup's depth of 10, so the notice covers it when both are up.
  notice->setDepth(20);
  AddBox(notice, "Dim", kFullScreen, Color(0, 0, 0, 0.45f));
  notice->AddChild<eng::Collider2D>("Blocker")->SetBox(kFullScreen);
  AddBox(notice, "Card", {600, 380}, Color::FromRGBA(0xfff6f0ff), 48);
  auto* noticeText = AddLabel(notice, "Text", "", 28, Color::FromRGBA(0x4a4a68ff), {0, 50});
  noticeText->setMaxWidth(520);
  logos->cannotSaveText = eng::Handle<eng::Label>(noticeText);
  auto* ok = AddButton(notice, "OKButton", "OK", {0, -110}, {220, 80}, yes, call(&LogoManager::CloseCannotSaveNotice));
  // AddButton returns the button, so its caption is found by name. LogoManager::Update replaces
  // the "OK" with the localized word before the notice is shown.
  logos->cannotSaveOk = eng::Handle<eng::Label>(dynamic_cast<eng::Label*>(ok->FindDescendant("Label")));
  notice->SetActive(false);
  logos->cannotSaveNotice = eng::Handle<Node>(notice);
}

// Builds the core objects, links them through handles and then lets the added parts extend the
// scene. The returned view holds plain pointers and owns nothing; the nodes belong to the scene.
GameScene BuildGame() {
  RegisterFonts();
  GameScene s;
  s.root = Node::Create<Node>("Managers", nullptr);
  Node::Create<ObjectPool>("ObjectPool", nullptr);
  Node::Create<SoundManager>("SoundManager", s.root);
  s.worldCamera = Node::Create<Node>("WorldCamera", nullptr);
  s.worldMap = s.worldCamera->AddChild<Node>("WorldMap");
  s.worldMap->SetActive(false);

  s.uiRoot = Node::Create<eng::UIRoot>("UI Root", nullptr);
  UILoading* loading = UILoading::Create(s.uiRoot);
  Node* dialogRoot = s.uiRoot->AddChild<Node>("DialogRoot");
  auto* dim = s.uiRoot->AddChild<eng::UIPanel>("DialogBackground");
  AddBox(dim, "Dim", kFullScreen, Color(0, 0, 0, 0.55f));
  dim->AddChild<eng::Collider2D>("Blocker")->SetBox(kFullScreen);  // nothing behind a popup takes a touch
  dim->setDepth(DialogManager::kDepthStep);
  // The dimmer starts switched off and is handed to the dialog manager below as its background.
  dim->SetActive(false);

  Node::Create<TableDataManager>("TableDataManager", nullptr);
  Node::Create<TimeManager>("TimeManager", nullptr);
  s.gameManager = Node::Create<GameManager>("GameManager", s.root);
  s.gameManager->WorldCamera = eng::Handle<Node>(s.worldCamera);
  s.gameManager->worldMap = eng::Handle<Node>(s.worldMap);
  // The loading screen enters the list before the parts run, so screens they add through
  // AddScreenRoot come after it, in the order of the parts.
  s.gameManager->uiRoot.emplace_back(loading);

  s.dialogManager = Node::Create<DialogManager>("DialogManager", s.root);
  s.dialogManager->m_dialogRoot = eng::Handle<Node>(dialogRoot);
  s.dialogManager->m_background = eng::Handle<eng::UIPanel>(dim);

  // The parts run last because they rely on the fields of the view being filled in. They share one
  // view by reference, so a later part sees what an earlier one changed in it.
  for (const GamePart& part : Parts()) eng::Guard("game scene part", [&] { part(s); });
  return s;
}

void Register(eng::Engine& engine) {
  engine.RegisterScene(kLeadIn, BuildLeadIn);
  engine.RegisterScene(kMain, BuildMain);
  // The lambda drops the view that BuildGame returns; a scene loaded through the engine reaches
  // the added parts inside BuildGame instead.
  engine.RegisterScene(kGame, [] { BuildGame(); });
}

}  // namespace Scenes

// ---- lead-in ----

std::optional<std::string> GoogleLogo::MovieFile() {
  if (auto f = eng::Resources::FindFile(std::string(kMovieFolder) + kMovie)) return f;
  eng::Debug::Log(std::string(kMovie) + ": no such file; showing the title card");
  return std::nullopt;
}

// Starts the clock for the lead-in and either opens the movie at once or leaves that to Update.
// Without a renderer it takes the immediate path as well.
void GoogleLogo::Start() {
  Starttime = eng::Time::realtimeSinceStartup();
  DialogLayout::AddBox(this, "White", Scenes::kFullScreen, Color::white());
  // A window shows its first frame, white, before the movie's decoder loads;
  // a headless run opens it at once, its first frame being the movie's.
  const eng::Renderer* r = eng::Renderer::Get();
  if (r && !r->headless()) {
    // Update opens the movie once the frame count has passed this number: noted in frame 5, it
    // opens in frame 6. The value -1 means that nothing is waiting.
    movieAfterFrame_ = eng::Time::frameCount();
    return;
  }
  if (!PlayMovie()) ShowTitleCard();
}

// Returns false when the file is missing or does not open, and both callers then show the title
// card.
bool GoogleLogo::PlayMovie() {
  const std::optional<std::string> file = MovieFile();
  if (!file) return false;
  auto* movie = AddChild<eng::MovieScreen>("Movie");
  movie->setDepth(1);
  eng::MovieScreen::Options o;
  // Sound is on unless the player has stored another value than 1 for effects; with no entry the
  // default of 1 applies.
  o.sound = SecurityPlayerPrefs::GetInt("isEffect", 1) == 1;
  // a headless run shows the first picture only: as fast and as repeatable as a still
  const eng::Renderer* r = eng::Renderer::Get();
  o.firstFrameOnly = !r || r->headless();
  std::string why;
  if (movie->Open(*file, o, why)) return true;
  eng::Debug::Log(std::string(kMovie) + ": " + why + "; showing the title card");
  // The node was added before opening was tried, so it is removed again and the title card does
  // not share the screen with an empty movie.
  Node::Destroy(movie);
  return false;
}

// The title grows from 0.6 to full size in 0.6 s while it fades in. The subtitle starts when that
// growth ends and is fully visible at 1.1 s, which leaves time to read it before kSeconds is over.
void GoogleLogo::ShowTitleCard() {
  auto* title = Scenes::AddLabel(this, "Title", "Pralinor", 110, Color::FromRGBA(0xf25c8fff), {0, 30}, Scenes::kTitleFont);
  title->SetOutline(Color::FromRGBA(0x7a2f5cff), 6);
  title->setLocalScale({0.6f, 0.6f, 1});
  title->setAlpha(0);
  eng::Tween::Scale(title, 1.f, 0.6).SetEase(eng::Ease::OutBack).SetUpdate(true);
  eng::Tween::Fade(title, 1.f, 0.4).SetUpdate(true);
  auto* sub = Scenes::AddLabel(this, "Subtitle", "sweet match puzzles", 36, Color::FromRGBA(0x7a6f8aff), {0, -70},
                               Scenes::kTitleFont);
  sub->setAlpha(0);
  eng::Tween::Fade(sub, 1.f, 0.5).SetDelay(0.6).SetUpdate(true);
}

void GoogleLogo::Update() {
  if (movieAfterFrame_ >= 0 && eng::Time::frameCount() > movieAfterFrame_) {
    // Cleared before the attempt, so the movie is tried once even if it fails.
    movieAfterFrame_ = -1;
    Starttime = eng::Time::realtimeSinceStartup();  // the lead-in lasts from the movie's start
    if (!PlayMovie()) ShowTitleCard();
  }
  if (loading_ || eng::Time::realtimeSinceStartup() - Starttime <= kSeconds) return;
  // The latch keeps later updates from asking for the scene again while this node still exists.
  loading_ = true;
  if (eng::Engine* e = eng::Engine::Get()) e->LoadScene(Scenes::kMain);
}

// ---- logos and consent ----

void LogoManager::Awake() {
  // Keeps the width and fits the height to 16:9 upright: 1080 wide gives 1920, so a 1080 by 2400
  // output is resized to 1080 by 1920. An output that already fits is left alone.
  const int w = eng::Screen::width();
  const int h = ResolutionHeight(w);
  if (eng::Renderer* r = eng::Renderer::Get(); r && h != eng::Screen::height()) r->SetOutputSize(w, h);
  privacyPolicyLink = eng::Settings::GetString(kPrivacyLinkSetting);
  termsOfServiceLink = eng::Settings::GetString(kTermsLinkSetting);
}

void LogoManager::Start() {
  if (Node* g = googlelogo.get()) g->SetActive(true);
  if (Node* c = companylogo.get()) c->SetActive(false);
  StartRoutine(CompanylogoStart());
}

// Runs as a coroutine: the first logo stays 0.9 s, the second 1.0 s, and the choice between game
// and consent falls after about 1.9 s. Handles are read anew after each wait, since nodes may have
// gone in between.
eng::Routine LogoManager::CompanylogoStart() {
  co_await eng::Seconds(kFirstLogoSeconds);
  if (Node* g = googlelogo.get()) g->SetActive(false);
  if (Node* c = companylogo.get()) c->SetActive(true);
  co_await eng::Seconds(kSecondLogoSeconds);
  // A missing entry reads as 0, so a first run and an earlier refusal both lead to the popup.
  if (eng::PlayerPrefs::GetInt(kAgreedKey, 0) == 1) {
    if (Node* p = privacyPrefab.get()) p->SetActive(false);
    if (eng::Engine* e = eng::Engine::Get()) e->LoadScene(Scenes::kGame);
  } else if (Node* p = privacyPrefab.get()) {
    p->SetActive(true);
  }
}

// Watches for a failed write of the store and shows the notice for it. It stops once the failure
// is marked as told, and does nothing while the notice is already up.
void LogoManager::Update() {
  Node* notice = cannotSaveNotice.get();
  if (eng::PlayerPrefs::FailureTold() || !notice || notice->activeSelf() || eng::PlayerPrefs::WriteFailure().empty()) return;
  // the notice's lines as the game's scene shows them, in the language it will use
  if (!texts_.get()) {
    // The game's table manager does not exist in this scene, so a private one is loaded for the
    // texts. The handle keeps it for later use, and the table is not loaded again.
    auto* t = AddChild<TableDataManager>("TableDataManager");
    t->Load_LocalizingTable();
    const int stored = SecurityPlayerPrefs::GetInt("CurrenLanguage", -1);
    // A valid stored language wins, then the device's language; if neither is known, the table
    // manager keeps its own default.
    if (IsValidLanguage(stored)) t->currentLanguage = Language(stored);
    else if (auto device = LanguageFromDeviceCode(eng::Device::GetLanguage())) t->currentLanguage = *device;
    texts_ = eng::Handle<TableDataManager>(t);
  }
  if (eng::Label* l = cannotSaveText.get())
    l->setText(texts_->GetLocalizeText(GameManager::kCannotSaveText) + "\n" + eng::PlayerPrefs::WriteFailure());
  if (eng::Label* l = cannotSaveOk.get()) l->setText(texts_->GetLocalizeText(kOkText));
  notice->SetActive(true);
  eng::Debug::LogError("LogoManager: the player is told that progress cannot be saved: " +
                       eng::PlayerPrefs::WriteFailure());
}

void LogoManager::CloseCannotSaveNotice() {
  // Without this mark the next Update would find the failure still untold and open the notice
  // again.
  eng::PlayerPrefs::MarkFailureTold();
  if (Node* n = cannotSaveNotice.get()) n->SetActive(false);
}

void LogoManager::agreetoPrivacy() {
  eng::PlayerPrefs::SetInt(kAgreedKey, 1);
  // Saved before the scene changes, so the answer does not depend on a later save.
  eng::PlayerPrefs::Save();
  if (Node* p = privacyPrefab.get()) p->SetActive(false);
  if (eng::Engine* e = eng::Engine::Get()) e->LoadScene(Scenes::kGame);
}

// Records the refusal but leaves the popup open and loads nothing, so the player can still agree
// now and is asked again on the next run.
void LogoManager::disagreetoPrivacy() {
  eng::PlayerPrefs::SetInt(kAgreedKey, 0);
  eng::PlayerPrefs::Save();
}

void LogoManager::OpenPrivacy() { OpenLink(privacyPolicyLink, "privacy policy"); }

void LogoManager::OpenTerms() { OpenLink(termsOfServiceLink, "terms of service"); }

// Tries to open the link and falls back to showing its address. An address that is not allowed is
// only logged, never shown.
void LogoManager::OpenLink(const std::string& url, const char* what) {
  if (eng::Url::Open(url)) return;
  eng::Debug::LogWarning(std::string("The ") + what + " link could not be opened");
  // The player still needs the address to read what they agree to.
  if (!eng::Url::IsAllowed(url)) return;
  // Both links share this one note, so the last address that failed to open replaces an earlier
  // one.
  if (eng::Label* note = addressNote.get()) {
    note->setText("This address cannot be opened here. Open it in a browser:\n" + url);
    note->SetActive(true);
  }
}

void LogoManager::PrivacyPolicyPopup() {
  if (Node* p = privacyPrefab.get()) p->SetActive(eng::PlayerPrefs::GetInt(kAgreedKey, 0) != 1);
}
