#pragma once
// The three scenes the game runs through: the lead-in, the logo and consent
// scene "1.Main" and the game scene "2.Game". A scene load replaces every
// object; only class-wide values survive it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/TableDataManager.h"
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Mesh.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/UIPanel.h"

class DialogManager;
class GameManager;
class UIBase;

namespace Scenes {

inline constexpr const char* kLeadIn = "0.Intro";
inline constexpr const char* kMain = "1.Main";
inline constexpr const char* kGame = "2.Game";

// What the game scene's builder hands the parts of the game above the core,
// which add their own objects to it.
struct GameScene {
  eng::Node* root = nullptr;          // holder of the managers
  eng::UIRoot* uiRoot = nullptr;      // the interface root; screens and popups go under it
  eng::Node* worldCamera = nullptr;   // on while the world-map camera is
  eng::Node* worldMap = nullptr;      // the world-map scenery
  GameManager* gameManager = nullptr;
  DialogManager* dialogManager = nullptr;
  // Enters a screen root in the game manager's list (one per screen state).
  void AddScreenRoot(UIBase* screen) const;
};
using GamePart = std::function<void(GameScene&)>;

// Parts run in the order added, every time the game scene is built.
void AddGamePart(GamePart part);
void ClearGameParts();

// Labels name the two font resources directly ("Font/Sansita-Bold",
// "Font/BMJUA_TTF"): every scene builder registers them first.
void RegisterFonts();

void BuildLeadIn();
void BuildMain();
// Builds the game scene; the returned view stays valid until the next load.
GameScene BuildGame();

// Registers the three scenes with the engine.
void Register(eng::Engine& engine);

}  // namespace Scenes

// The lead-in: the movie "play.mp4" on white when it can be played, otherwise
// a short title card; "1.Main" follows after 2 s of real time.
class GoogleLogo : public eng::Node {
 public:
  static constexpr double kSeconds = 2.0;
  static constexpr const char* kMovie = "play.mp4";
  static constexpr const char* kMovieFolder = "Data/";  // under the resource root

  double Starttime = 0;  // real seconds since start-up, at the lead-in's start

  // The movie's file, or nullopt (logged) when there is none.
  static std::optional<std::string> MovieFile();

  void Start() override;
  void Update() override;

 private:
  // Shows the movie; false (logged, nothing left shown) when it cannot play.
  bool PlayMovie();
  void ShowTitleCard();
  bool loading_ = false;
  int64_t movieAfterFrame_ = -1;  // in a window: the movie opens once this frame is shown
};

// "1.Main": two logos, then the one-time consent to the privacy policy and
// the terms, then "2.Game".
class LogoManager : public eng::Node {
 public:
  static constexpr double kFirstLogoSeconds = 0.9;
  static constexpr double kSecondLogoSeconds = 1.0;
  static constexpr const char* kAgreedKey = "agreedprivacy";
  // The build settings holding the two links.
  static constexpr const char* kPrivacyLinkSetting = "links.privacyPolicy";
  static constexpr const char* kTermsLinkSetting = "links.termsOfService";

  eng::Handle<eng::Node> googlelogo, companylogo, privacyPrefab;
  // Shows a link's address where nothing here can open it.
  eng::Handle<eng::Label> addressNote;
  // Over the consent: the store cannot be written, with its file and why,
  // until the player closes it.
  eng::Handle<eng::Node> cannotSaveNotice;
  eng::Handle<eng::Label> cannotSaveText, cannotSaveOk;
  static constexpr int kOkText = 10;
  std::string privacyPolicyLink, termsOfServiceLink;

  // The screen height that goes with a width: width × 16 / 9, whole pixels.
  static int ResolutionHeight(int width) { return width * 16 / 9; }

  void Awake() override;
  void Start() override;
  void Update() override;

  void agreetoPrivacy();
  void disagreetoPrivacy();
  void OpenPrivacy();
  void OpenTerms();
  void PrivacyPolicyPopup();
  void CloseCannotSaveNotice();  // the notice's OK

 private:
  eng::Routine CompanylogoStart();
  void OpenLink(const std::string& url, const char* what);
  eng::Handle<TableDataManager> texts_;  // made when the notice is first shown
};
