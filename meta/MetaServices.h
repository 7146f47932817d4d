#pragma once
// What the meta game asks of the outside: the store, the cloud save and the
// data-privacy page (videos are the core's video port). The scene installs one
// implementation; tests install recording ones.
// The desktop one really works on this machine: a coin pack is a sandbox
// purchase the player confirms on screen (no money moves), the cloud save is
// a file in the data folder.
#include <functional>
#include <string>

#include "core/TableRows.h"
#include "core/TimeManager.h"

class MetaServices {
 public:
  virtual ~MetaServices() = default;

  // One purchase of a coin pack; `onGranted` runs once the store has charged.
  virtual void BuyCoinPack(const ShopPriceData&, int /*coins*/, std::function<void()> /*onGranted*/) {}

  // The cloud save of the save record (true: saving, false: loading). The
  // outcome is told through the notice popup.
  virtual void OpenSavedGame(bool /*save*/) {}

  // The player's personal-data page: `onUrl` with its address, or `onError`.
  virtual void FetchDataPrivacyUrl(std::function<void(const std::string&)> /*onUrl*/,
                                   std::function<void(const std::string&)> onError) {
    if (onError) onError("no data-privacy service");
  }
  virtual void RefreshOptOut() {}

  // Whether the garden screen is open (it holds a coin shop of its own).
  virtual bool IsGardenOpen() const;

  static MetaServices& Get();
  // nullptr: back to the do-nothing default.
  static void Install(MetaServices* services);
};

// The desktop implementation.
class DesktopMetaServices : public MetaServices {
 public:
  static constexpr const char* kCloudFile = "rf_sd.json";

  void BuyCoinPack(const ShopPriceData& pack, int coins, std::function<void()> onGranted) override;
  void OpenSavedGame(bool save) override;
  void FetchDataPrivacyUrl(std::function<void(const std::string&)> onUrl,
                           std::function<void(const std::string&)> onError) override;
};
