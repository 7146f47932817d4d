/*
 * Carries out what services and video rewards ask of the game scene's popups and world map. The
 * screens are looked up through their current instance or the dialog manager on a call, and a
 * screen that is absent turns the request into a no-op, a warning or a false result.
 */
#include "meta/GameScreens.h"

#include "core/DialogManager.h"
#include "engine/Debug.h"
#include "ingame/GameContinuePop.h"
#include "ingame/GameResultPop.h"
#include "ingame/LevelPopups.h"
#include "ingame/MissionManager.h"
#include "meta/MenuManager.h"
#include "meta/ShopPop.h"
#include "meta/UIWorldMap.h"

void GameScreens::ContinueLevel() {
  int continueType = 0;
  if (DialogManager* dm = Current<DialogManager>()) {
    // Read before CloseAll, while the popup is still up; the type stays 0 when there is no popup
    // to ask.
    if (auto* pop = dm->GetDialog<GameContinuePop>(DialogIds::GameContinuePopup)) continueType = pop->continueType;
    dm->CloseAll();
  }
  if (MissionManager* mm = Current<MissionManager>())
    mm->ContinueBonus(continueType);
  else
    eng::Debug::LogWarning("a continue was earned with no level to continue");
}

bool GameScreens::PayShop() {
  DialogManager* dm = Current<DialogManager>();
  auto* shop = dm ? dm->GetDialog<ShopPop>(DialogIds::ShopPopup) : nullptr;
  // A shop that exists but is hidden counts as absent: nothing is paid, and false tells the caller
  // so.
  if (!shop || !shop->activeSelf()) return false;
  shop->DisableAdButton();
  shop->ZephrinAdsRewardResult();
  return true;
}

void GameScreens::PayWorldMapTopRight() {
  if (UIWorldMap* map = Current<UIWorldMap>()) {
    map->DisableAdButton();
    map->UpdateZephrinAdsRewardResult();
  }
}

void GameScreens::SetWorldMapAdButton() {
  if (UIWorldMap* map = Current<UIWorldMap>(); map && map->IsShown()) map->SetAdButton();
}

void GameScreens::PlayNextStage() {
  DialogManager* dm = Current<DialogManager>();
  auto* pop = dm ? dm->GetDialog<GameResultPop>(DialogIds::GameResultPopup_NativeAds) : nullptr;
  // The button itself must be showing too, so a result popup that offers no next level is not
  // advanced.
  if (pop && pop->activeInHierarchy() && pop->nextlevel && pop->nextlevel->activeInHierarchy()) pop->nextlevelclick();
}

void GameScreens::RefreshWorldMap() {
  UIWorldMap* map = Current<UIWorldMap>();
  if (!map) return;
  map->SetData();
  // a loaded record may say the player has shared already
  if (MenuManager* menu = map->menuManager.get()) menu->SetShareButton();
}

void GameScreens::UpdateGoldLabel() {
  if (UIWorldMap* map = Current<UIWorldMap>()) map->UpdateGoldLabel();
}
