#include "services/AdMob_Manager.h"

#include "core/BaseDialog.h"
#include "core/ClockTicks.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/Pralinor_DateTimeManager.h"
#include "engine/Debug.h"
#include "services/AdManager.h"
#include "services/ServiceScreens.h"

using eng::Debug;

Admob_NativeAdUI* Admob_NativeAdUI::Build(eng::Node* parent) {
  auto* ui = parent->AddChild<Admob_NativeAdUI>("NativeUI");
  DialogLayout::AddBox(ui, "Frame", {520, 300}, eng::Color::FromRGBA(0xf4ecffff), 18);
  auto label = [ui](const char* name, float y, float size) {
    auto* l = ui->AddChild<eng::Label>(name, "", "", size);
    l->setLocalPosition({0, y, 0});
    l->setColor(eng::Color::FromRGBA(0x4a4a68ff));
    l->setMaxWidth(480);
    l->setDepth(1);
    return eng::Handle<eng::Label>(l);
  };
  ui->headline = label("headline", 110, 36);
  ui->body = label("body", 20, 28);
  ui->callToAction = label("callToAction", -100, 32);
  auto* image = ui->AddChild<eng::Sprite>("image", "Common", "", eng::Vec2{160, 90});
  image->setLocalPosition({-160, -40, 0});
  image->SetActive(false);
  ui->images.push_back(eng::Handle<eng::Sprite>(image));
  auto* choices = ui->AddChild<eng::Sprite>("choices", "Common", "", eng::Vec2{32, 32});
  choices->setLocalPosition({240, 130, 0});
  ui->choices = eng::Handle<eng::Sprite>(choices);
  return ui;
}

bool AdMob_Manager::IsAdReady(RewardVideoPlace) {
  if (!sdk) return false;
  if (backoff.MayRestart(eng::Time::realtimeSinceStartup())) LoadRewarded();
  return sdk->IsLoaded(rewardedUnitId);
}

void AdMob_Manager::Init() {
  if (!sdk) return;
  sdk->Initialise(appId, false);
  // The network outlives this scene object: its events find it by handle.
  VideoAdSdk::Listener l;
  auto h = eng::Handle<AdMob_Manager>(this);
  l.loaded = [h](const std::string& unit) {
    AdMob_Manager* self = h.get();
    if (!self || unit != self->rewardedUnitId) return;
    self->backoff.Succeeded();
    ServiceScreens::Get().SetWorldMapAdButton();
  };
  l.loadFailed = [h](const std::string& unit, const std::string& error) {
    if (AdMob_Manager* self = h.get(); self && unit == self->rewardedUnitId) self->OnLoadFailed(error);
  };
  l.ended = [h](const std::string& unit, VideoEnd end) {
    if (AdMob_Manager* self = h.get(); self && unit == self->rewardedUnitId) self->OnEnded(end);
  };
  sdk->SetListener(std::move(l));
  LoadRewarded();
}

void AdMob_Manager::LoadRewarded() {
  if (sdk) sdk->Load(rewardedUnitId);
}

void AdMob_Manager::ReLoadRewardedVideoAds(RewardVideoPlace) {
  CancelInvoke("ReLoad");
  Invoke("ReLoad", kReloadSeconds, [this] { LoadRewarded(); });
}

void AdMob_Manager::OnLoadFailed(const std::string& error) {
  Debug::Log("AdMob rewarded video failed to load: " + error);
  if (auto wait = backoff.Failed()) {
    CancelInvoke("ReLoad");
    Invoke("ReLoad", *wait, [this] { LoadRewarded(); });
  }
}

bool AdMob_Manager::ShowAd(RewardVideoPlace place) {
  AdBase::ShowAd(place);
  if (!sdk) return false;
  Debug::Log(sdk->MediationAdapterClassName());
  return sdk->IsLoaded(rewardedUnitId) && sdk->Show(rewardedUnitId);
}

void AdMob_Manager::OnEnded(VideoEnd end) {
  if (end == VideoEnd::Finished) RewardWhenActive();  // the "rewarded" event
  // then the "closed" event
  if (AdManager* m = Current<AdManager>()) {
    m->VideoEnded(this);
    if (auto skip = std::move(m->HandlerSkipAds)) {
      m->HandlerSkipAds = nullptr;
      skip();
    }
  }
  ReLoadRewardedVideoAds(RewardVideoPlace::None);
}

// ---- native ads ----

void AdMob_Manager::Start() { StartRoutine(BorrowNativePanel()); }

// Once loading is done: the popup's texts are read when it is first built.
eng::Routine AdMob_Manager::BorrowNativePanel() {
  co_await eng::Until([] {
    GameManager* gm = Current<GameManager>();
    return !gm || gm->loadingDone();
  });
  DialogManager* dm = Current<DialogManager>();
  if (nativeAdUI || !dm || !Current<GameManager>()) co_return;
  // made, never opened: no level is in play, so the result shows and books nothing
  BaseDialog* pop = dm->Prepare(DialogIds::GameResultPopup_NativeAds);
  if (!pop) co_return;
  if (eng::Node* holder = pop->FindDescendant("nativeAd")) InitNativeAd(Admob_NativeAdUI::Build(holder));
  dm->Close(pop);
}

void AdMob_Manager::InitNativeAd(Admob_NativeAdUI* panel) {
  nativeAdUI = eng::Handle<Admob_NativeAdUI>(panel);
  isWaitingRequest = false;
  isNativeADLoadSucceedFirstTime = false;
}

void AdMob_Manager::RequestNativeAd() {
  Pralinor_DateTimeManager* days = Current<Pralinor_DateTimeManager>();
  const int64_t now = ClockTicks::Now();
  const int64_t latest = days->LatestDay() - days->LatestDay() % ClockTicks::kPerDay;
  const int64_t today = now - now % ClockTicks::kPerDay;
  if (Pralinor_DateTimeManager::DaysBetween(latest, today) > 0) {
    isNativeADLoadSucceedFirstTime = false;
    currentWatchedNativeAdCount = 0;
    days->SetLatestDay(now);
    days->SaveLatestDay();
  }
  if (isWaitingRequest || currentWatchedNativeAdCount > nativeAdLimit || !nativeSdk) return;
  isWaitingRequest = true;
  nativeSdk->Load(nativeUnitId, [h = eng::Handle<AdMob_Manager>(this)](std::optional<NativeAd> ad) {
    AdMob_Manager* self = h.get();
    if (!self) return;
    self->isWaitingRequest = false;
    if (!ad) return;
    self->nativeAd = std::move(ad);
    ++self->currentWatchedNativeAdCount;
    self->isNativeADLoadSucceedFirstTime = true;
    self->FillPanel(*self->nativeAd);
  });
}

void AdMob_Manager::FillPanel(const NativeAd& ad) {
  Admob_NativeAdUI* ui = nativeAdUI.get();
  if (!ui) return;
  auto text = [&](eng::Handle<eng::Label>& label, const std::string& value, NativeAdPart part, const char* what) {
    if (eng::Label* l = label.get()) l->setText(value);
    if (!nativeSdk->Register(part, label.get())) Debug::Log(std::string("Native ad: registering the ") + what + " failed");
  };
  text(ui->headline, ad.headline, NativeAdPart::Headline, "headline");
  text(ui->callToAction, ad.callToAction, NativeAdPart::CallToAction, "call to action");
  if (!ad.images.empty() && !ui->images.empty())
    if (eng::Sprite* s = ui->images.front().get()) {
      s->setSpriteName(ad.images.front());
      s->setPivot({0.5f, 0.f});
      s->SetActive(true);
      nativeSdk->Register(NativeAdPart::Images, s);
    }
  text(ui->body, ad.body, NativeAdPart::Body, "body");
  if (eng::Sprite* c = ui->choices.get()) {
    bool shown = !ad.adChoicesLogo.empty();
    if (shown) {
      c->setSpriteName(ad.adChoicesLogo);
      c->setPivot({0.5f, 0.f});
      if (!nativeSdk->Register(NativeAdPart::AdChoicesLogo, c)) {
        Debug::Log("Native ad: registering the ad choices logo failed");
        shown = false;
      }
    }
    c->SetActive(shown);
  }
}
