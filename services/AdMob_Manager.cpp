/*
 * Keeps one rewarded-video unit loaded and shown, and fills a native-ad panel. Init registers the
 * network's listener and starts the first load; after that its events drive the work: a loaded
 * video clears the backoff, a failed load may set a timer, and an ended video settles with
 * AdManager before the next load. The panel goes its own way: BorrowNativePanel builds it inside a
 * popup, InitNativeAd ties its taps to the manager, and RequestNativeAd fills it. Callbacks given
 * to the networks hold handles and check them before use.
 */
#include "services/AdMob_Manager.h"

#include "core/BaseDialog.h"
#include "core/ClockTicks.h"
#include "core/DialogManager.h"
#include "core/FontManager.h"
#include "core/GameManager.h"
#include "core/Pralinor_DateTimeManager.h"
#include "core/ServiceScreens.h"
#include "engine/Debug.h"
#include "services/AdManager.h"

using eng::Debug;

// Depths stack the parts: edge 5, frame 6, picture and button back 7, texts 8. The edge is 8 units
// larger than the frame each way, so a border of 4 shows all round. The right column spans -75 to
// 255, clear of the picture at -250 to -90.
Admob_NativeAdUI* Admob_NativeAdUI::Build(eng::Node* parent) {
  auto* ui = parent->AddChild<Admob_NativeAdUI>("NativeUI");
  DialogLayout::AddBox(ui, "Edge", {548, 218}, eng::Color::FromRGBA(0xc9a6e8ff), 22)->setDepth(5);
  DialogLayout::AddBox(ui, "Frame", {540, 210}, eng::Color::FromRGBA(0xf8f2ffff), 18)->setDepth(6);
  constexpr float kColumn = 90;  // the right column's centre; it is 330 wide
  auto label = [](eng::Node* parent, const char* name, eng::Vec2 at, float size, eng::Vec2 box, eng::Label::Overflow o) {
    auto* l = parent->AddChild<eng::Label>(name, "", "Font/Sansita-Bold", size);
    l->setLocalPosition({at.x, at.y, 0});
    l->setColor(eng::Color::FromRGBA(0x4a4a68ff));
    l->setBox(box, o);
    l->setDepth(8);
    l->AddChild<FontManager>("FontManager");  // the face that has the language's letters
    return eng::Handle<eng::Label>(l);
  };
  ui->headline = label(ui, "headline", {kColumn, 70}, 30, {330, 40}, eng::Label::Overflow::Shrink);
  ui->body = label(ui, "body", {kColumn, 14}, 22, {330, 58}, eng::Label::Overflow::Wrap);
  auto* button = ui->AddChild<eng::UIButton>("callToActionButton");
  button->SetBox({220, 62});
  button->setDepth(8);
  button->setLocalPosition({kColumn, -64, 0});
  DialogLayout::AddBox(button, "Back", {220, 62}, eng::Color::FromRGBA(0x3bb54aff), 31)->setDepth(7);
  ui->callToAction = label(button, "callToAction", {0, 2}, 28, {200, 50}, eng::Label::Overflow::Shrink);
  ui->callToAction->setColor(eng::Color::white());
  // The callback is looked up at the tap, not copied here, because InitNativeAd sets it only after
  // Build returns; until then a tap does nothing.
  button->onClick = [h = eng::Handle<Admob_NativeAdUI>(ui)] {
    if (Admob_NativeAdUI* u = h.get(); u && u->onCallToAction) u->onCallToAction();
  };
  ui->callToActionButton = eng::Handle<eng::UIButton>(button);
  auto* image = ui->AddChild<eng::Sprite>("image", "Common", "", eng::Vec2{160, 120});
  image->setLocalPosition({-170, -60, 0});
  image->setDepth(7);
  image->SetActive(false);
  ui->images.push_back(eng::Handle<eng::Sprite>(image));
  auto* choices = ui->AddChild<eng::Sprite>("choices", "Common", "", eng::Vec2{28, 28});
  choices->setLocalPosition({250, 75, 0});
  choices->setDepth(8);
  ui->choices = eng::Handle<eng::Sprite>(choices);
  ui->LayOut(false);
  return ui;
}

// Without a picture the texts are centred at 0 and 480 wide, so they span -240 to 240 of the 540
// wide frame. The button only moves and keeps its size. Parts whose handle has gone are passed
// over.
void Admob_NativeAdUI::LayOut(bool withImage) {
  const float column = withImage ? 90 : 0, width = withImage ? 330 : 480;
  auto place = [&](eng::Node* n, float y) {
    if (n) n->setLocalPosition({column, y, 0});
  };
  place(headline.get(), 70);
  place(body.get(), 14);
  place(callToActionButton.get(), -64);
  if (eng::Label* l = headline.get()) l->setBox({width, 40}, eng::Label::Overflow::Shrink);
  if (eng::Label* l = body.get()) l->setBox({width, 58}, eng::Label::Overflow::Wrap);
  if (!withImage && !images.empty())
    if (eng::Sprite* s = images.front().get()) s->SetActive(false);
}

// Until the first ad has arrived a tap does nothing; after that the ad's house flag decides where
// the tap goes.
void AdMob_Manager::OnCallToAction() {
  if (!nativeAd) return;
  if (!nativeAd->house) {
    if (nativeSdk) nativeSdk->Click(NativeAdPart::CallToAction);
    return;
  }
  ServiceScreens::Get().PlayNextStage();  // our own ad
}

bool AdMob_Manager::IsAdReady(RewardVideoPlace) {
  if (!sdk) return false;
  // When the backoff gives OnLoadFailed no wait, no retry timer is set, so this poll is what can
  // start loading again.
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
  // The listener goes in before the first load, so that no result can arrive unheard.
  sdk->SetListener(std::move(l));
  LoadRewarded();
}

void AdMob_Manager::LoadRewarded() {
  if (sdk) sdk->Load(rewardedUnitId);
}

void AdMob_Manager::ReLoadRewardedVideoAds(RewardVideoPlace) {
  // Both reload paths share the name "ReLoad" and cancel it first, so one timer at most is pending
  // and the latest wait counts.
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
  // The reward comes before VideoEnded, which drops a request not yet paid and tells it as
  // skipped; the other way round a watched video would pay nothing.
  if (end == VideoEnd::Finished) RewardWhenActive();  // the "rewarded" event
  // then the "closed" event
  if (AdManager* m = Current<AdManager>()) {
    m->VideoEnded(this);
    if (auto skip = std::move(m->HandlerSkipAds)) {
      // Cleared before the handler runs, so it runs once, and a new handler that it sets while
      // running is kept.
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
  // The wait also ends when the GameManager goes, since its loading could then never finish; the
  // check below gives up in that case.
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
  if (panel)
    panel->onCallToAction = [h = eng::Handle<AdMob_Manager>(this)] {
      if (AdMob_Manager* m = h.get()) m->OnCallToAction();
    };
  isWaitingRequest = false;
  isNativeADLoadSucceedFirstTime = false;
}

void AdMob_Manager::RequestNativeAd() {
  Pralinor_DateTimeManager* days = Current<Pralinor_DateTimeManager>();
  const int64_t now = ClockTicks::Now();
  // Both times are cut to the start of their day, so calendar days count and not 24 hours: a last
  // day of 3.9 and a now of 4.1 become 3 and 4, one day apart, and the count starts again.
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
    // Cleared before the ad is looked at, so a request that brought no ad lets the next one go.
    // Only ads that arrive count towards the limit.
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
  // The layout comes before the picture is shown, since a layout without a picture hides what the
  // last ad left.
  ui->LayOut(!ad.images.empty() && !ui->images.empty());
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
      // A logo that could not be registered is hidden, as is the last ad's when this ad has none.
      if (!nativeSdk->Register(NativeAdPart::AdChoicesLogo, c)) {
        Debug::Log("Native ad: registering the ad choices logo failed");
        shown = false;
      }
    }
    c->SetActive(shown);
  }
}
