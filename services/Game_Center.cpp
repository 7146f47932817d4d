/*
 * Runs the game-service popup, which has one panel for each sign-in state. Register gives the
 * dialog manager a factory that builds the layout and then binds it, and PopUpSetting shows the
 * panel that fits the service's state. Both panels' buttons lead to OpenOrSignIn, which opens a
 * screen through the current GPGS_Manager or leaves a flag there for its sign-in callback.
 */
#include "services/Game_Center.h"

#include "core/ButtonAniManager.h"
#include "core/DialogManager.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "services/GPGS_Manager.h"

namespace {
void SetText(const eng::Handle<eng::Label>& l, int index) {
  if (eng::Label* label = l.get()) label->setText(Tables::Text(index, "Game_Center"));
}
// A layout without the named button is accepted; the action is then left unbound.
void Bind(eng::Node* root, const char* name, std::function<void()> fn) {
  if (auto* b = DialogLayout::Find<eng::UIButton>(root, name)) b->onClick = std::move(fn);
}
}  // namespace

void Game_Center::Register() {
  DialogManager::RegisterClass("Game_Center", [](eng::Node* parent, const nlohmann::json& tpl) -> eng::Node* {
    auto* d = eng::Node::Create<Game_Center>("Game_Center", parent);
    // Build must come before BindLayout, which looks up by name the nodes that Build makes.
    DialogLayout::Build(d, tpl);
    d->BindLayout();
    return d;
  });
}

void Game_Center::BindLayout() {
  using DialogLayout::Find;
  Sign_in = eng::Handle<eng::Node>(Find<eng::Node>(this, "Sign_in"));
  Sign_out = eng::Handle<eng::Node>(Find<eng::Node>(this, "Sign_out"));
  login_title = Find<eng::Label>(this, "login_title");
  login_leaderboard = Find<eng::Label>(this, "login_leaderboard");
  login_achievement = Find<eng::Label>(this, "login_achievement");
  SignOutlabel = Find<eng::Label>(this, "SignOutlabel");
  logout_title = Find<eng::Label>(this, "logout_title");
  logout_leaderboard = Find<eng::Label>(this, "logout_leaderboard");
  logout_achievement = Find<eng::Label>(this, "logout_achievement");
  logoutobj = Find<eng::UIButton>(this, "logoutobj");
  for (const char* name : {"login_leaderboardButton", "logout_leaderboardButton"})
    Bind(this, name, [this] { GoToLeaderBoard(); });
  for (const char* name : {"login_achievementButton", "logout_achievementButton"})
    Bind(this, name, [this] { GotoAhievement(); });
  if (eng::UIButton* b = logoutobj.get()) b->onClick = [this] { logout(); };
  if (auto* exit = DialogLayout::Find<eng::UIButton>(this, "exitButton")) exit->onClick = [this] { Close(); };
}

void Game_Center::PopUpSetting() {
  GPGS_Manager* g = Current<GPGS_Manager>();
  const bool signedIn = g && g->SignedIn();
  if (eng::Node* n = Sign_in.get()) n->SetActive(signedIn);
  if (eng::Node* n = Sign_out.get()) n->SetActive(!signedIn);
  // Texts are set just for the panel being shown, so this must run again whenever the sign-in
  // state changes.
  if (signedIn) {
    SetText(SignOutlabel, kSignOutText);
    SetText(login_title, kTitleText);
    SetText(login_leaderboard, kLeaderboardText);
    SetText(login_achievement, kAchievementText);
  } else {
    SetText(logout_title, kTitleText);
    SetText(logout_leaderboard, kLeaderboardText);
    SetText(logout_achievement, kAchievementText);
  }
}

// Signed in: the screen now; otherwise it waits for the sign-in's success.
void Game_Center::OpenOrSignIn(bool leaderboards) {
  GPGS_Manager* g = Current<GPGS_Manager>();
  if (!g) return;
  if (g->SignedIn()) {
    leaderboards ? g->ShowLeaderboardUI() : g->ShowAchievementsUI();
    return;
  }
  (leaderboards ? g->LeaderboardsAsked() : g->AchievementsAsked()) = true;
  // The flag has to be set before this call, because LoginCallBackGPGS reads and clears it to
  // choose the screen.
  g->LoginGPGS();
}

void Game_Center::logout() {
  if (ButtonAniManager* a = ButtonAniManager::Of(logoutobj.get())) a->Init();
  if (eng::Node* n = Sign_in.get()) n->SetActive(false);
  if (eng::Node* n = Sign_out.get()) n->SetActive(true);
  if (GPGS_Manager* g = Current<GPGS_Manager>()) {
    // The record and the stored flag are cleared together, mirroring what a successful sign-in
    // sets.
    g->Record().LoginChk = false;
    SecurityPlayerPrefs::SetInt("Login", 0);
    g->LogoutGPGS();
  }
  // Runs after the sign-out so that the service's own state decides which panel stays.
  PopUpSetting();
}
