/*
 * Turns level and shop happenings into analytics events. FirebaseManager formats each one and
 * passes it to its sdk, and AdbrixAnalyticController passes stage progress to another.
 * AnalyticsReports puts itself in the level driver's reports port, sends the rows to whichever
 * managers are current, and forwards the rest to the port it replaced. A missing sdk or manager
 * drops the event silently.
 */
#include "services/FirebaseManager.h"

#include "board/MatchManagerBase.h"
#include "core/SecurityPlayerPrefs.h"
#include "services/AdMob_Manager.h"
#include "services/Native_Brige.h"

void FirebaseManager::Awake() {
  // The first manager stays current; a later one does not replace it, and OnDestroy clears the
  // entry only for its owner.
  if (!Current<FirebaseManager>()) SetCurrent<FirebaseManager>(this);
  isLogScreen = SecurityPlayerPrefs::GetInt(kLogScreenKey, 0);
}

// The device identifier is asked for once; the answer is not used further.
void FirebaseManager::Start() { (void)Native_Brige::GetUUID(); }

void FirebaseManager::OnDestroy() {
  if (Current<FirebaseManager>() == this) SetCurrent<FirebaseManager>(nullptr);
}

void FirebaseManager::OnApplicationQuit() {
  // Only the stored value changes, not the field, so the whole first run counts as first and the
  // next one reads 1.
  if (isLogScreen == 0) SecurityPlayerPrefs::SetInt(kLogScreenKey, 1);
}

// Padding keeps names in stage order when sorted as text: 7 gives "Stage_00007", 123 gives
// "Stage_00123" and 12345 stays as it is.
std::string FirebaseManager::GetCategoryStage(int stage) {
  std::string n = std::to_string(stage);
  if (stage > 9999) return "Stage_" + n;
  const char* zeros = stage >= 1000 ? "0" : stage >= 100 ? "00" : stage >= 10 ? "000" : "0000";
  return "Stage_" + std::string(zeros) + n;
}

// The action is accepted but not sent; callers here pass it empty.
void FirebaseManager::LogEvent(const std::string& category, const std::string&, const std::string& label,
                               int64_t value) {
  if (sdk) sdk->LogEvent(category, label, value);
}

// The count itself is in the label, and the value only tells a first play from the others: the
// third play sends "PlayCount_3" with 2.
void FirebaseManager::LogEvent_Play(int stage, int plays) {
  LogEvent(GetCategoryStage(stage), "", "PlayCount_" + std::to_string(plays), plays == 1 ? 1 : 2);
}

// The value is the clear rate in whole percent, rounded down: 2 clears in 3 plays give 200 / 3 =
// 66. No plays give 0 instead of a division by zero, and the product is formed in 64 bits so that
// it cannot overflow.
void FirebaseManager::LogEvent_Clear(int stage, int clears, int plays) {
  LogEvent(GetCategoryStage(stage), "", "ClearCount_" + std::to_string(clears),
           plays == 0 ? 0 : int64_t(clears) * 100 / plays);
}

// The same percentage for fails: 1 fail in 4 plays gives 25.
void FirebaseManager::LogEvent_Fail(int stage, int fails, int plays) {
  LogEvent(GetCategoryStage(stage), "", "FailCount_" + std::to_string(fails),
           plays == 0 ? 0 : int64_t(fails) * 100 / plays);
}

void FirebaseManager::LogEvent_Continue(int stage, int count) {
  LogEvent(GetCategoryStage(stage), "", "ContinueCount", count);
}

void FirebaseManager::LogEvent_Score(int stage, int score) { LogEvent(GetCategoryStage(stage), "", "StageScore", score); }
void FirebaseManager::LogEvent_Star(int stage, int stars) { LogEvent(GetCategoryStage(stage), "", "StarCount", stars); }

// Labels count from one, so type 0 is sent as "item1" and type 2 as "item3".
void FirebaseManager::LogEvent_CashItem(int type, int stage, int uses) {
  if (type < 0 || type > 2) return;
  LogEvent(GetCategoryStage(stage), "", "item" + std::to_string(type + 1), uses);
}

void FirebaseManager::LogEvent_PlayTime(int stage, int seconds) {
  LogEvent(GetCategoryStage(stage), "", "PlayTime", seconds);
}

void FirebaseManager::LogEvent_RemainMove(int stage, int moves) {
  LogEvent(GetCategoryStage(stage), "", "MoveRemain", moves);
}

void FirebaseManager::LogEvent_UseGold(int stage, const std::string& what, int coins) {
  LogEvent(GetCategoryStage(stage), "", "UseGold_" + what + " : " + std::to_string(coins), coins);
}

// Sent twice, once under the stage and once under a common category that adds up the place over
// all stages.
void FirebaseManager::LogEvent_AdLocation(int stage, const std::string& place) {
  LogEvent(GetCategoryStage(stage), "", "ADLocation_" + place, 1);
  LogEvent("ADLocation", "", "ADLocation_" + place, 1);
}

void FirebaseManager::LogEvent_GDPR(int stage, const std::string& country) {
  LogEvent(GetCategoryStage(stage), "", "GDPR_Click_" + country, 1);
}

// Stage -1 stands for a screen without a stage: it goes out with an empty stage text, and only
// while isLogScreen is 0. Screens with a stage are sent in every run.
void FirebaseManager::LogScreen(const std::string& name, int stage) {
  if (stage == -1 && isLogScreen != 0) return;
  if (sdk) sdk->SetCurrentScreen(name, stage == -1 ? "" : GetCategoryStage(stage));
}

void FirebaseManager::SendCustomEvent(const std::string& name, const TextPairs& pairs) {
  if (customEvents) customEvents->CustomEvent(name, pairs);
}

// ---- stage attribution ----

void AdbrixAnalyticController::Init() {
  if (sdk) sdk->Initialise();
}
void AdbrixAnalyticController::Login(const std::string& userId) {
  if (sdk) sdk->Login(userId);
}
void AdbrixAnalyticController::CompletedStage(const std::string& stage) {
  if (sdk) sdk->StageCleared(stage);
}
void AdbrixAnalyticController::CompletedTutorial() {
  if (sdk) sdk->TutorialCompleted(false);
}

// ---- the level's reports ----

namespace {
// Runs f on the current manager, looked up at each report, so the manager may come and go during a
// level.
template <class F> void Firebase(F f) {
  if (FirebaseManager* m = Current<FirebaseManager>()) f(*m);
}
}  // namespace

// The old port is wrapped before this one takes its place. A second call must stop early: wrapping
// itself would make every forwarded call recurse without end. The driver keeps a plain pointer, so
// this object has to outlive the driver's use of it.
void AnalyticsReports::HandTo(MatchManagerBase& driver) {
  GamePorts ports = driver.ports();
  if (ports.reports == this) return;
  Wrap(ports.reports);
  ports.reports = this;
  driver.SetPorts(ports);
}

// Like the other rows sent only through Firebase, this one does not reach the wrapped reports.
void AnalyticsReports::LogEvent_Play(int stage, int plays) {
  Firebase([&](FirebaseManager& f) { f.LogEvent_Play(stage, plays); });
}
void AnalyticsReports::LogEvent_Clear(int stage, int clears, int plays) {
  Firebase([&](FirebaseManager& f) { f.LogEvent_Clear(stage, clears, plays); });
}
void AnalyticsReports::LogEvent_Fail(int stage, int fails, int plays) {
  Firebase([&](FirebaseManager& f) { f.LogEvent_Fail(stage, fails, plays); });
}
void AnalyticsReports::LogEvent_Continue(int stage, int continues) {
  Firebase([&](FirebaseManager& f) { f.LogEvent_Continue(stage, continues); });
}
void AnalyticsReports::LogEvent_Score(int stage, int score) {
  Firebase([&](FirebaseManager& f) { f.LogEvent_Score(stage, score); });
}
void AnalyticsReports::LogEvent_Star(int stage, int stars) {
  Firebase([&](FirebaseManager& f) { f.LogEvent_Star(stage, stars); });
}
void AnalyticsReports::LogEvent_CashItem(int type, int stage, int uses) {
  Firebase([&](FirebaseManager& f) { f.LogEvent_CashItem(type, stage, uses); });
}
void AnalyticsReports::LogEvent_PlayTime(int stage, int seconds) {
  Firebase([&](FirebaseManager& f) { f.LogEvent_PlayTime(stage, seconds); });
}
void AnalyticsReports::LogEvent_RemainMove(int stage, int moves) {
  // This row goes to both: the wrapped reports get it even when no manager is current.
  reports_->LogEvent_RemainMove(stage, moves);
  Firebase([&](FirebaseManager& f) { f.LogEvent_RemainMove(stage, moves); });
}
void AnalyticsReports::CompletedStage(const std::string& stage) {
  if (AdbrixAnalyticController* a = Current<AdbrixAnalyticController>()) a->CompletedStage(stage);
}
// The wrapped reports answer only when there is no AdMob_Manager.
bool AnalyticsReports::IsNativeADLoadSucceedFirstTime() {
  AdMob_Manager* m = Current<AdMob_Manager>();
  return m ? m->IsNativeADLoadSucceedFirstTime() : reports_->IsNativeADLoadSucceedFirstTime();
}
