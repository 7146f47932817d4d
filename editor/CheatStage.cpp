/*
 * Guards the cheat panel with a hashed access code, copies the test-mode settings to the game
 * manager and resets the player's progress. The reset works on the stored record first and then
 * reloads the running game from it.
 */
#include "editor/CheatStage.h"

#include <nettle/memops.h>
#include <nettle/sha2.h>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/PlayerRecord.h"
#include "core/RecordKeys.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "meta/LevelManager.h"
#include "engine/Settings.h"

std::string CheatStage::HashAccessCode(const std::string& salt, const std::string& code) {
  unsigned char md[SHA256_DIGEST_SIZE];
  const std::string text = salt + code;
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  sha256_digest(&ctx, sizeof md, md);
  // Two lower-case digits per byte make 64 characters. The hash in the settings must be lower-case
  // too, since IsAccessCode compares the text byte by byte.
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < sizeof md; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

bool CheatStage::IsAccessCode(const std::string& typed) {
  const std::string want = eng::Settings::GetString(kHashSetting, "");
  // An empty entry is refused before hashing, so it fails whatever hash is stored.
  if (want.empty() || typed.empty()) return false;
  const std::string got = HashAccessCode(eng::Settings::GetString(kSaltSetting, ""), typed);
  // The sizes must match first, because memeql_sec reads the same number of bytes from both. Its
  // running time does not depend on where they differ.
  return got.size() == want.size() && memeql_sec(got.data(), want.data(), got.size());
}

bool CheatStage::IsDeveloperBuild() {
#ifdef PRALINOR_DEVELOPER
  return true;
#else
  return false;
#endif
}

void CheatStage::ApplyTestModeSettings(GameManager& gm) {
  // In other builds both fields keep the values they had.
  if (!IsDeveloperBuild()) return;
  gm.isTest = eng::Settings::GetInt(kTestModeSetting, 0) != 0;
  gm.openStage = int(eng::Settings::GetInt(kOpenStageSetting, 0));
}

void CheatStage::SubmitPassword(const std::string& text) {
  if (!IsAccessCode(text)) return;
  if (eng::Node* p = panel.get()) p->SetActive(true);
}

void CheatStage::OnClickClose() {
  if (eng::Node* p = panel.get()) p->SetActive(false);
}

void CheatStage::OnClickReSet(GameManager* gm) {
  // Stages 1 to 600 are reset and saved through a separate GameData, so the running record stays
  // untouched until it is replaced below.
  GameData scratch;
  for (int stage = 1; stage <= kResetStages; ++stage) {
    SSD rec = scratch.SSD_GetData(stage);
    rec.Init();
    scratch.SSD_Save(stage, rec);
  }
  using SPP = SecurityPlayerPrefs;
  // Keep the spelling of this key: a corrected one would name a different entry.
  SPP::SetInt("GamePalyFirst", 1);
  SPP::SetInt(RecordKeys::kCurrentStage, 0);
  SPP::SetInt(RecordKeys::kGold, 0);
  SPP::SetInt(RecordKeys::kStar, 0);
  for (const char* k : {"GPGSclearstageindex", "GPGSmystarindex", "GPGScomboindex", "GPGSclearpoint"}) SPP::SetInt(k, 0);
  SPP::SetInt("raterecodechk", 0);
  SPP::SetInt("ratestageindex", 24);
  SPP::SetInt("FreeRewardnowindex", 0);
  SPP::SetInt("SpecialPopchk", 0);
  for (int i = 0; i < GameData::kBoosterCount; ++i) {
    SPP::SetInt(RecordKeys::Booster(i), 0);
    SPP::SetBool(RecordKeys::BoosterCover(i), true);
  }
  SPP::SetInt("sharechk", 0);
  // The best stars live in the digit string too; left alone they come back.
  SPP::SetString("BestStartData", "");
  // Comes before the reload below, which builds the new running record from these preferences.
  // Without a game manager the reset ends with the stored values and the map refresh.
  SPP::Save();
  if (gm) {
    GameData fresh;
    fresh.LoadData_PlayerPrefs(false);
    // fresh is moved from here, so the step after it reads the record back from the game manager.
    gm->SetGameData(std::move(fresh));
    // the counters on screen follow the reset record
    PlayerRecord::StoreAll(gm->GameData());
  }
  // the map on screen shows the reset progress at once
  if (LevelManager* lm = Current<LevelManager>()) lm->Init();
  eng::Debug::Log("CheatStage: progress reset");
}
