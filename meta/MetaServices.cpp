/*
 * Answers the meta game's requests for purchases, cloud saves and the privacy page. Get returns
 * the installed implementation, or a do-nothing default while there is none. The desktop class
 * asks for a purchase through the two-button popup and keeps the cloud save in a file. The outcome
 * of a save or load goes through Notice, which leaves the opening of the popup to the ShowNotice
 * routine.
 */
#include "meta/MetaServices.h"

#include "core/DialogManager.h"
#include "core/FileHelpers.h"
#include "core/GameManager.h"
#include "core/NoticePop.h"
#include "core/Pictures.h"
#include "core/RewardedVideoPort.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TwoButtonPopup.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "meta/GardenPop.h"
#include "meta/LevelManager.h"
#include "meta/MetaText.h"
#include "meta/MetaTextIds.h"
#include "meta/UIWorldMap.h"

namespace {

MetaServices g_default;
MetaServices* g_installed = nullptr;

// Takes the text by value because the routine outlives the call that started it. The dialog
// manager is looked up after the wait, as it may have gone in that frame.
eng::Routine ShowNotice(std::string text) {
  co_await eng::NextFrame();
  DialogManager* dm = Current<DialogManager>();
  if (auto* n = dm ? dm->Open<NoticePop>(DialogIds::NoticePopup) : nullptr) n->notice_setting(text, nullptr);
}

// The outcome of a cloud save or load, in the notice popup once the question
// in it has closed (a frame later, so its close has ended).
void Notice(int textIndex, const std::string& extra = {}) {
  DialogManager* dm = Current<DialogManager>();
  if (!dm) return;
  const std::string text = MetaText::Get(textIndex) + extra;
  BaseDialog* open = dm->GetDialog(DialogIds::NoticePopup);
  if (open && open->activeSelf()) {
    // The popup can show one message at a time, so the outcome waits for the open one to close.
    // This replaces any CloseCall already set on it.
    open->CloseCall = [text] {
      if (DialogManager* d = Current<DialogManager>()) d->StartRoutine(ShowNotice(text));
    };
  } else {
    dm->StartRoutine(ShowNotice(text));
  }
}

}  // namespace

bool MetaServices::IsGardenOpen() const { return GardenPop::IsGardenOpen(); }

MetaServices& MetaServices::Get() { return g_installed ? *g_installed : g_default; }
// Ownership stays with the caller: the object must live until another, or nullptr, is installed.
void MetaServices::Install(MetaServices* services) { g_installed = services; }


void DesktopMetaServices::BuyCoinPack(const ShopPriceData& pack, int coins, std::function<void()> onGranted) {
  // There is no store here: the player confirms a sandbox purchase, which
  // says that no money moves, and only then are the coins granted.
  TwoButtonRequest ask;
  ask.TitleIndex = MetaTextIds::SandboxPurchaseTitle;
  ask.NoticeIndex = MetaTextIds::SandboxPurchaseNotice;
  ask.Count = coins;
  ask.ImageName = Pic("UI", "gold_03");
  ask.OKButtonTextIdx = MetaTextIds::Buy;
  // The grant travels with the OK button's action, so merely opening the question grants nothing.
  ask.OKButtonAction = [onGranted = std::move(onGranted)] {
    if (onGranted) onGranted();
  };
  eng::Debug::Log("Sandbox purchase offered: pack " + std::to_string(pack.index) + " (" + pack.price + ")");
  TwoButtonPopup::Open(std::move(ask));
}

void DesktopMetaServices::OpenSavedGame(bool save) {
  const std::string path = eng::Paths::DataDir() + "/" + kCloudFile;
  GameManager* gm = Current<GameManager>();
  if (!gm) return;
  if (save) {
    const bool ok = JFileMgr::File_Create_String(path, gm->GameData().ToCloudJson());
    // The digit tells failures apart: a failed write gives 1. On loading, 1 means that the file
    // could not be read and 2 that its text gave no valid record.
    ok ? Notice(MetaTextIds::CloudSaved) : Notice(MetaTextIds::CloudSaveFailed, "1");
    return;
  }
  std::optional<std::string> text = JFileMgr::File_Read_String(path);
  std::optional<GameData> data = text ? GameData::FromCloudJson(*text) : std::nullopt;
  if (!data) {
    Notice(MetaTextIds::CloudLoadFailed, text ? "2" : "1");
    return;
  }
  // Reached only with a fully parsed record, so a failed load leaves the current progress
  // untouched. The new record is in place and stored before the level manager and the map are set
  // up again.
  gm->SetGameData(std::move(*data));
  gm->GameData().SaveData_PlayerPrefs();
  if (LevelManager* lm = Current<LevelManager>()) lm->Init();
  if (UIWorldMap* map = Current<UIWorldMap>()) map->SetData();
  Notice(MetaTextIds::CloudLoaded);
}

void DesktopMetaServices::FetchDataPrivacyUrl(std::function<void(const std::string&)> onUrl,
                                              std::function<void(const std::string&)> onError) {
  // The desktop keeps no personal data beyond the save: the policy page says so.
  const std::string url = eng::Settings::GetString("links.privacyPolicy");
  // At most one of the two callbacks runs, and either may be empty.
  if (url.empty()) {
    if (onError) onError("no privacy page is set");
  } else if (onUrl) {
    onUrl(url);
  }
}
