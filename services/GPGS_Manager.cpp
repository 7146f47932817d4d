/*
 * Connects the game to the platform game service: sign-in, achievement and score reports, and
 * saving or loading the whole record in the cloud. A request made while signed out is parked in
 * m_SaveGameChk or the asked flags until LoginCallBackGPGS takes it up. OpenSavedGame starts a
 * chain of callbacks, open then commit or open then read, and busy_ stays set along the chain so
 * that two cannot overlap. Callbacks that use the manager hold a Handle, since the node may be
 * gone by then. LoadIdentifiers must run before reports, because the id arrays start empty.
 */
#include "services/GPGS_Manager.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

#include "core/ClockTicks.h"
#include "core/DialogManager.h"
#include "core/FramePort.h"
#include "core/GameManager.h"
#include "core/NoticePop.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/ServiceScreens.h"
#include "core/TableDataManager.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"
#include "engine/Settings.h"
#include "services/FirebaseManager.h"
#include "services/Game_Center.h"

using eng::Debug;

namespace {
// Rows follow the order of kAchievementLadderTypes, so a ladder's index, not its type, picks its
// name and step count.
constexpr const char* kLadderNames[4] = {"stages", "stars", "combo", "score"};
constexpr int kLadderSteps[4] = {7, 9, 5, 8};

// Empty parts between separators are kept but a trailing one is not: "a,,b," gives a, an empty
// part and b.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, sep);) out.push_back(part);
  return out;
}
}  // namespace

void GPGS_Manager::LoadIdentifiers() {
  achievementIds = AchievementIds();
  leaderboardIds = LeaderboardIds();
}

std::array<std::vector<std::string>, 4> AchievementIds() {
  // Ladders are split at ';' and steps at ','. With "a,b;;c" the first ladder is a and b, the
  // second falls back to stars_1 to stars_9, the third is c and the absent fourth becomes score_1
  // to score_8.
  const std::vector<std::string> ladders = Split(eng::Settings::GetString("gameService.achievementIds"), ';');
  std::array<std::vector<std::string>, 4> ids;
  for (size_t l = 0; l < 4; ++l) {
    ids[l] = l < ladders.size() ? Split(ladders[l], ',') : std::vector<std::string>{};
    if (ids[l].empty())  // the desktop service takes any names
      for (int s = 1; s <= kLadderSteps[l]; ++s) ids[l].push_back(std::string(kLadderNames[l]) + "_" + std::to_string(s));
  }
  return ids;
}

std::array<std::string, 3> LeaderboardIds() {
  const std::vector<std::string> boards = Split(eng::Settings::GetString("gameService.leaderboardIds"), ',');
  const char* defaults[3] = {"best_score", "stage_reached", "total_stars"};
  std::array<std::string, 3> ids;
  // Each board falls back on its own: ",x" gives best_score, x and total_stars.
  for (size_t b = 0; b < 3; ++b) ids[b] = b < boards.size() && !boards[b].empty() ? boards[b] : defaults[b];
  return ids;
}

void GPGS_Manager::Awake() { SetCurrent<GPGS_Manager>(this); }

GameData& GPGS_Manager::Record() {
  if (GameManager* gm = Current<GameManager>()) return gm->GameData();
  return ownRecord_;
}

bool& GPGS_Manager::AchievementsAsked() {
  GameManager* gm = Current<GameManager>();
  return gm ? gm->IsAchivementLogin : ownAchievementsAsked_;
}

bool& GPGS_Manager::LeaderboardsAsked() {
  GameManager* gm = Current<GameManager>();
  return gm ? gm->IsLeadBoardLogin : ownLeaderboardsAsked_;
}

// ---- sign-in ----

void GPGS_Manager::LoginGPGS() {
  if (!sdk || sdk->IsAuthenticated()) return;
  sdk->Authenticate([h = eng::Handle<GPGS_Manager>(this)](bool ok, std::string message) {
    if (GPGS_Manager* g = h.get()) g->LoginCallBackGPGS(ok, message);
  });
}

void GPGS_Manager::LoginCallBackGPGS(bool success, const std::string& message) {
  // Requests are copied out and cleared before the result is looked at, so a failed sign-in drops
  // them and a later one does not act on them.
  const bool achievements = AchievementsAsked(), leaderboards = LeaderboardsAsked();
  const SaveGameType pending = m_SaveGameChk;
  AchievementsAsked() = false;
  LeaderboardsAsked() = false;
  m_SaveGameChk = SaveGameType::None;
  if (!success) {
    Debug::Log("Failed GPGS Login: " + message);
    return;
  }
  Record().LoginChk = true;
  SecurityPlayerPrefs::SetInt("Login", 1);
  if (AdbrixAnalyticController* a = Current<AdbrixAnalyticController>()) a->Login(sdk->UserId());
  if (achievements || leaderboards) {
    DialogManager* dm = Current<DialogManager>();
    if (auto* popup = dm ? dm->GetDialog<Game_Center>(DialogIds::GameCenterPopup) : nullptr) popup->PopUpSetting();
    // When both screens were asked for, achievements win.
    if (achievements)
      ShowAchievementsUI();
    else
      ShowLeaderboardUI();
  }
  if (pending != SaveGameType::None) OpenSavedGame(kSaveName, pending, true, indicator_);
}

// Ends the service's session alone; Game_Center::logout resets the record's LoginChk and the
// stored "Login".
void GPGS_Manager::LogoutGPGS() {
  if (!SignedIn()) return;
  Debug::Log("Logout GPGS");
  sdk->SignOut();
}

void GPGS_Manager::ShowAchievementsUI() {
  if (sdk) sdk->ShowAchievementsUI();
}

void GPGS_Manager::ShowLeaderboardUI() {
  if (sdk) sdk->ShowLeaderboardUI();
}

void GPGS_Manager::ReportProgress(const std::string& id, double percent) {
  if (!sdk) return;
  sdk->ReportProgress(id, percent, [](bool ok) { Debug::Log(ok ? "Succeeded AchieveProgress" : "Failed AchieveProgress"); });
}

void GPGS_Manager::ReportScore(const std::string& board, int64_t score) {
  if (!sdk) return;
  sdk->ReportScore(score, board, [board](bool ok) {
    Debug::Log((ok ? "Succeeded ReportScore : " : "Failed ReportScore : ") + board);
  });
}

void GPGS_Manager::TestResetupPopups() {
  if (sdk) sdk->Activate();
}

// ---- achievements and leaderboards ----

void GPGS_Manager::UpdateLeaderBoard(int type, int value) {
  if (!SignedIn()) return;
  switch (type) {
    // Type 0 also enters the record and the store; type 1 and unknown types are ignored.
    case 0:
      Record().MyBestScore = value;
      SecurityPlayerPrefs::SetInt("GPGSmybestscore", value);
      ReportScore(leaderboardIds[0], value);
      break;
    case 2: ReportScore(leaderboardIds[1], value); break;
    case 3: ReportScore(leaderboardIds[2], value); break;
    default: break;
  }
}

// Maps an achievement type to its step counter in the record and the key that stores it. Type 1
// has no ladder: like unknown types it gives null and leaves key untouched.
int* GPGS_Manager::LadderPosition(int type, const char** key) {
  GameData& r = Record();
  switch (type) {
    case 0: *key = "GPGSclearstageindex"; return &r.NowClearStageIndex;
    case 2: *key = "GPGSmystarindex"; return &r.NowMyStarIndex;
    case 3: *key = "GPGScomboindex"; return &r.NowComboIndex;
    case 4: *key = "GPGSclearpoint"; return &r.NowClearPointIndex;
    default: return nullptr;
  }
}

void GPGS_Manager::CompareAchivenment(int type, int value) {
  if (!SignedIn()) return;
  const char* key = nullptr;
  const int* position = LadderPosition(type, &key);
  if (!position || *position < 0) return;
  const auto& rows = Tables::Rows(&TableDataManager::achivementDatas, "GPGS_Manager.CompareAchivenment");
  bool due = false;
  // Adding the position to each row of the type looks at the rows from the current step on,
  // provided a type's rows stand together. With thresholds 10, 20, 30 and position 1, a value of
  // 25 meets the 20 row and is due, while 15 meets none. The type test on the shifted row keeps
  // the last rows from reaching into the next ladder.
  for (size_t i = 0; i < rows.size() && !due; ++i) {
    if (rows[i].type != type) continue;
    const size_t at = i + size_t(*position);
    due = at < rows.size() && rows[at].type == type && value >= rows[at].value;
  }
  if (due) UpdateAchivement(type);  // one step a call, however many rows are met
}

void GPGS_Manager::UpdateAchivement(int type) {
  const char* key = nullptr;
  int* position = LadderPosition(type, &key);
  if (!position) return;
  // The step just earned, counted from 0: from position 2 the third id is reported and 3 is
  // stored. The counter is stored before the report goes out and does not depend on the service's
  // answer.
  const int step = *position;
  *position = step + 1;
  SecurityPlayerPrefs::SetInt(key, *position);
  for (size_t l = 0; l < 4; ++l) {
    if (kAchievementLadderTypes[l] != type) continue;
    if (step >= 0 && size_t(step) < achievementIds[l].size()) {
      TestResetupPopups();
      ReportProgress(achievementIds[l][size_t(step)], 100);
    }
  }
}

// ---- cloud save ----

void GPGS_Manager::Busy(bool on) {
  busy_ = on;
  if (Indicator* i = Current<Indicator>()) i->ShowIndicator(on, indicator_);
}

void GPGS_Manager::Notice(int textIndex, const char* code) {
  // The code tells the stage: 1011 opening to save, 1012 writing, 1013 a held store, 1021 opening
  // to read, 1022 reading or an unusable record.
  const std::string text = Tables::Text(textIndex, "GPGS_Manager.Notice") + code;
  DialogManager* dm = Current<DialogManager>();
  NoticePop* pop = dm ? dm->Open<NoticePop>(DialogIds::NoticePopup) : nullptr;
  if (pop)
    pop->notice_setting(text, nullptr);
  else
    Debug::LogWarning("notice not shown: " + text);
}

void GPGS_Manager::OpenSavedGame(const std::string& name, SaveGameType op, bool signInAllowed,
                                 IndicatorType indicator) {
  if (!sdk || op == SaveGameType::None) return;
  if (eng::PlayerPrefs::WritesHeld()) {
    // a test play from the editor runs over the player's store: what it
    // earned reaches no save, the cloud's included, and what a load brought
    // would be dropped with it
    const bool save = op == SaveGameType::Save;
    Debug::LogWarning(save ? "cloud save refused: the store holds a test play's progress"
                           : "cloud load refused: the store holds a test play's progress, and keeps nothing of it");
    Notice(save ? 193 : 196, "1013");
    return;
  }
  // A second request is dropped, not queued. This test must precede the change of indicator_,
  // since the running chain hides its indicator by that value.
  if (busy_) {
    Debug::LogWarning("a cloud save is already under way");
    return;
  }
  indicator_ = indicator;
  if (sdk->IsAuthenticated()) {
    Busy(true);
    auto h = eng::Handle<GPGS_Manager>(this);
    sdk->OpenSavedGame(name, [h, op](bool ok, SavedGameMeta meta) {
      GPGS_Manager* g = h.get();
      if (!g) return;
      if (op == SaveGameType::Save)
        g->OnOpenedToSave(ok, meta);
      else
        g->OnOpenedToRead(ok, meta);
    });
  } else if (signInAllowed) {
    // LoginCallBackGPGS repeats the call with this operation and the stored indicator_. Without
    // leave to sign in, the request ends silently.
    m_SaveGameChk = op;
    LoginGPGS();
  }
}

void GPGS_Manager::OnOpenedToSave(bool ok, const SavedGameMeta& meta) {
  if (!ok) {
    Busy(false);
    Notice(193, "1011");
    return;
  }
  GameData& record = Record();
  record.LoadData_PlayerPrefs(true);
  const std::string bytes = record.ToCloudJson();
  const int64_t now = ClockTicks::Now();
  // Time of day in milliseconds: the remainder drops whole days, so 01:00 gives 3,600,000.
  const int64_t playedMs = (now % ClockTicks::kPerDay) / ClockTicks::kPerMillisecond;
  sdk->CommitSavedGame(meta, playedMs, "Saved game at " + ClockTicks::Format(now), bytes,
                       [h = eng::Handle<GPGS_Manager>(this)](bool written, SavedGameMeta) {
                         if (GPGS_Manager* g = h.get()) g->OnWritten(written);
                       });
}

void GPGS_Manager::OnWritten(bool ok) {
  Busy(false);
  DialogManager* dm = Current<DialogManager>();
  // With the shop popup open neither success nor failure is announced, but busy_ is already
  // cleared.
  if (dm && dm->IsActive(DialogIds::ShopPopup)) return;
  if (ok)
    Notice(192);
  else
    Notice(193, "1012");
}

void GPGS_Manager::OnOpenedToRead(bool ok, const SavedGameMeta& meta) {
  if (!ok) {
    Busy(false);
    Notice(196, "1021");
    return;
  }
  sdk->ReadSavedGame(meta, [h = eng::Handle<GPGS_Manager>(this)](bool read, std::string bytes) {
    if (GPGS_Manager* g = h.get()) g->OnRead(read, bytes);
  });
}

void GPGS_Manager::OnRead(bool ok, const std::string& bytes) {
  Busy(false);
  if (!ok || bytes.empty()) {
    Notice(196, "1022");
    return;
  }
  std::optional<GameData> loaded;
  // Size is tested before parsing; a payload of exactly 262,144 bytes is still parsed.
  if (bytes.size() > kMaxPayloadBytes)
    Debug::LogWarning("the cloud save is too large to be a save record; nothing is loaded");
  else
    loaded = GameData::FromCloudJson(bytes);
  // One value no record of this world can hold (stages it does not have, a
  // negative balance) and the copy is no save of this game: none of it is taken.
  const std::optional<std::string> fault =
      loaded ? loaded->OutOfRange(GameData::StageCount(), Tables::SpecialStages()) : std::nullopt;
  if (fault) {
    Debug::LogWarning("the cloud save is refused: " + *fault + "; nothing is loaded");
    // A refused copy now takes the same path as an unreadable one, and the current record has not
    // been touched.
    loaded.reset();
  }
  if (!loaded) {
    Notice(196, "1022");
    return;
  }
  // Set from the present session, whatever the copy held, and before the move so that the record
  // is stored with it.
  loaded->LoginChk = SignedIn();
  if (GameManager* gm = Current<GameManager>())
    gm->SetGameData(std::move(*loaded));
  else
    ownRecord_ = std::move(*loaded);
  // The new record must be in place before it is stored, and the level manager and world map come
  // last so that they start from the loaded values.
  Record().SaveData_PlayerPrefs();
  FramePort::Get().LevelManagerInit();
  ServiceScreens::Get().RefreshWorldMap();
  Notice(195);
}
