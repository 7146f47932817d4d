#pragma once
// The garden: a full-screen panel over the world map where pots earn the
// currency "air". GardenPop is its one controller: it opens and closes the
// panel, holds the air balance with its count-up, stacks the garden's own
// popups over a dim background, loads and saves the garden, builds the rows of
// pots, and offers what the rest of the game calls (the special-stage bonus
// air, the air text, the tutorial hooks).
//
// Opening from the world map: GardenPop::OpenGarden(); its close button (or
// GardenPop::CloseGarden()) saves and goes back to the map.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Current.h"
#include "core/Decimal.h"
#include "core/PlayerRecord.h"
#include "core/TimeManager.h"
#include "core/TwoButtonPopup.h"
#include "meta/GardenData.h"
#include "meta/GardenPopups.h"
#include "meta/GardenPots.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/UIPanel.h"

namespace Scenes { struct GameScene; }
class GardenScroll;

class GardenPop : public eng::Node {
 public:
  static constexpr const char* kLayout = "UI/Garden";
  static constexpr double kCountUpSeconds = 0.5;
  static constexpr float containerHeight = 150;

  // The scene values (from the layout).
  std::vector<int> openSlotLevels, unlockBonusAirMinutes;
  float reduceTime = 600;
  double addAirAniLength = 0.8;
  int panelDepth = 2, catalogueDepth = 3, popupDepth = 5;

  // Adds the garden and its tutorial to a game scene being built (closed).
  static void AddToGameScene(Scenes::GameScene& scene);
  // Makes the garden under an interface node (closed).
  static GardenPop* Create(eng::Node* uiParent);
  // The world map's entry: opens the garden over the map; false when there is none.
  static bool OpenGarden();
  // Whether this scene's garden is shown.
  static bool IsGardenOpen();
  static void CloseGarden();

  void Awake() override;
  void OnDestroy() override;
  ~GardenPop() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  void Open();
  void Close();
  bool IsOpen() const { return isOpen_; }
  const Decimal& MyAir() const { return wallet_.Air(); }
  const Garden::AirWallet& wallet() const { return wallet_; }
  bool IsAddAirAnimating() const { return addAirAnimating_ > 0; }

  // Adds with a count-up; the largest decimal when the sum would pass it.
  void AddMyAir(const Decimal& amount);
  // A pot's earning: added with a count-up like AddMyAir, and written to the
  // record with the next save or change of air rather than at every tick.
  void EarnAir(const Decimal& amount);
  // Takes the amount when the balance holds it; false (nothing taken) else.
  bool ConsumeAir(const Decimal& amount);
  // Writes the balance (with air still on its way) and flushes the store.
  void SaveMyAir();
  static std::string GetAirCurrencyText(const Decimal& v) { return Garden::GetAirCurrencyText(v); }
  // The special-stage bonus: to the garden's balance, or straight to the
  // stored one when the scene has no garden; then stored.
  static void AddBonusAir(const Decimal& air);
  static void SaveBonusAir();
  Decimal GetAirAmountPerTime(int hours, int minutes, int seconds) const;

  void UpdateGoldLabel();
  void UpdateCurrencyLabels();
  void ShowPopupBG(int depth);
  void HidePopupBG();
  bool popupBGShown() const;
  int popupBGDepth() const;
  // Air that the balance was promised (and that is already stored) lands after
  // the add-air animation.
  void ShowAddAirAnimation(const Decimal& amount);
  void ShowAirLabelScaleAnimation();
  void ShowAirLabelEffect(const std::string& text, eng::Node* pot);
  // Promises air to the balance and stores it (with the close time cleared
  // when `settlesCloseTime`), in one write.
  void PromiseAir(const Decimal& amount, bool settlesCloseTime = false);

  void OpenPlantInfoPopup(PlantSlot* pot);
  void OpenMyGardenList(PlantSlot* pot);
  void CloseMyGardenList();
  void OpenAirShop();
  TwoButtonPopup* OpenGardenTwoButtonPopup(int depth, TwoButtonRequest request);
  TwoButtonPopup* OpenGardenRemovePlantTwoButtonPopup(int depth, TwoButtonRequest request);
  void OpenGoldShopPopup();
  // The coin shop over the garden closed: the dim goes back under the air shop.
  void OnGoldShopClosed();
  void OpenCollectPopup(Garden_CollectPopup::CollectPopupType kind, double gapSecond, double limitSecond,
                        const Decimal& air);
  void UnlockPlantSlotContainer(int index);
  void StartWatering(float seconds);
  void DeleteAllDatas();

  // Coins: the save record's balance, stored at once.
  int MyGold() const;
  // Takes coins and stores them with the air bought, in one write; false when
  // short (all the coins may be spent).
  bool BuyAir(int price, const Decimal& air);

  void LoadDatas();
  void SaveDatas();
  // The pots as they stand and what they earned, on disk now; the close time
  // is left alone (it is only written when the garden stops earning live).
  void SavePots();
  void OpenCollectPopup_AFK();

  // Opens the coin shop over the garden; by default the game's coin shop dialog.
  std::function<void()> openGoldShop;

  // Tutorial hooks.
  PlantSlot* GetFirstPlantSlot() const;
  void AddFirstPlantSlotClickEvent(GardenTutorialListener l);
  void RemoveFirstPlantSlotClickEvent();
  MyGardenSlot* GetFirstMyGardenSlot() const;
  void AddFirstMyGardenSlotClickEvent(GardenTutorialListener l);
  void RemoveFirstMyGardenSlotClickEvent();

  // Parts, for the popups and tests.
  const std::vector<eng::Handle<PlantSlotContainer>>& rows() const { return rows_; }
  const GardenRecords& records() const { return records_; }
  const std::vector<bool>& unlocks() const { return unlocks_; }
  MyGardenList* myGardenList() const { return catalogue_.get(); }
  PlantInfoPopup* plantInfoPopup() const { return info_.get(); }
  Garden_AirShopPopup* airShop() const { return airShop_.get(); }
  Garden_CollectPopup* collectPopup() const { return collect_.get(); }
  Garden_WateringButton* wateringButton() const { return watering_.get(); }
  TwoButtonPopup* removeTwoButtonPopup() const { return removePopup_.get(); }
  TwoButtonPopup* gardenTwoButtonPopup() const { return shortagePopup_.get(); }
  eng::Node* panelRoot() const { return panel_.get(); }
  eng::Node* closeButton() const;
  eng::Node* airShopButton() const;
  std::string airLabelText() const { return airLabel_ ? airLabel_->text() : ""; }
  std::string goldLabelText() const { return goldLabel_ ? goldLabel_->text() : ""; }
  const nlohmann::json& layout() const { return layout_; }
  static const std::vector<MyGardenPlantData>& Plants();
  // A plant's name in the current language: text row kPlantNameText + its index.
  static constexpr int kPlantNameText = 600;
  static std::string PlantName(const MyGardenPlantData& plant);
  static std::string Text(int index);
  static void PlaySound(const std::string& clip);

 private:
  void Build();
  void CloseAllGardenPopups();
  void BuildOrRefreshRows();
  void ShowAirText(const Decimal& v);
  void StopCountUp();
  void AddWithCountUp(const Decimal& amount, bool storeNow);
  // Stores a change the wallet already has through the record, together with
  // the pots' earnings not yet written.
  bool ChangeAir(const Decimal& amount, bool spend);
  void SettleEarnings();
  void OnRecordChanged(Holding h);
  void CountUpFrom(const Decimal& start);
  eng::Routine AddAirRoutine(Decimal amount);
  eng::Routine RainRoutine();
  TwoButtonPopup* MakeTwoButtonPopup(const char* name);
  TwoButtonPopup* ShowTwoButtonPopup(TwoButtonPopup* p, int depth, TwoButtonRequest request);

  nlohmann::json layout_;
  bool isOpen_ = false;
  // The balance as the labels show it: landed air and air still on its way
  // (an add-air animation, a collect popup); the record holds both together.
  Garden::AirWallet wallet_;
  bool ownAirChange_ = false;
  Decimal unsettled_;  // earned by the pots, not yet in the record
  PlayerRecord::Listener record_;
  bool counting_ = false;
  Decimal shownAir_, countTarget_, countRate_;
  int addAirAnimating_ = 0;
  std::string closeTimeText_;
  GardenRecords records_;
  std::vector<bool> unlocks_;
  std::vector<eng::Handle<PlantSlotContainer>> rows_;
  eng::Handle<eng::UIPanel> panel_, dim_;
  eng::Handle<GardenScroll> scroll_;
  eng::Handle<eng::Label> goldLabel_, airLabel_;
  eng::Handle<MyGardenList> catalogue_;
  eng::Handle<PlantInfoPopup> info_;
  eng::Handle<Garden_AirShopPopup> airShop_;
  eng::Handle<Garden_CollectPopup> collect_;
  eng::Handle<Garden_WateringButton> watering_;
  eng::Handle<TwoButtonPopup> removePopup_, shortagePopup_;
  eng::Handle<eng::Node> addAirAni_, rainRoot_, floatRoot_;
  std::vector<eng::Handle<eng::Label>> floatLabels_;
};

// A clipped list of the rows that scrolls by drag and wheel.
class GardenScroll : public eng::UIPanel, public eng::ScrollTarget {
 public:
  // The view's size, the content's height and the height of its first row.
  void Setup(eng::Vec2 view, float contentHeight, float rowHeight);
  eng::Node* content() const { return content_.get(); }
  float offset() const { return offset_; }
  void SetOffset(float o);
  void OnScrollDrag(eng::Vec2 d) override { SetOffset(offset_ + d.y); }
  void OnScrollWheel(float steps) override { SetOffset(offset_ - steps * 60); }

 private:
  eng::Vec2 view_{};
  float contentHeight_ = 0, rowHeight_ = 0, offset_ = 0;
  eng::Handle<eng::Node> content_;
};
