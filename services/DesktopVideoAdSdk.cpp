#include "services/DesktopVideoAdSdk.h"

#include <cmath>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "services/ServiceLoop.h"

void DesktopVideoAdSdk::Load(const std::string& unit) {
  ServiceLoop::Get().Post(
      [this, unit] {
        loaded_.insert(unit);
        if (listener_.loaded) listener_.loaded(unit);
      },
      kLoadSeconds);
}

bool DesktopVideoAdSdk::Show(const std::string& unit) {
  if (!loaded_.count(unit)) return false;
  loaded_.erase(unit);
  auto* o = ServiceOverlay::Open<VideoOverlay>("VideoOverlay", network_ + " video");
  if (!o) {
    ServiceLoop::Get().Post([this, unit] { End(unit, VideoEnd::Failed); });
    return true;
  }
  o->onEnd = [this, unit](VideoEnd end) { End(unit, end); };
  if (eng::Engine* e = eng::Engine::Get()) e->SetPaused(true);
  return true;
}

void DesktopVideoAdSdk::End(const std::string& unit, VideoEnd end) {
  if (listener_.ended) listener_.ended(unit, end);
}

void DesktopVideoAdSdk::Load(const std::string&, std::function<void(std::optional<NativeAd>)> done) {
  ServiceLoop::Get().Post(
      [done = std::move(done)] {
        NativeAd ad;
        ad.headline = "Pralinor";
        ad.callToAction = "Play";
        ad.body = "New stages are waiting on the map.";
        if (done) done(ad);
      },
      kLoadSeconds);
}

void VideoOverlay::Update() {
  if (done_) return;
  if (!buttonText) {
    // First frame: the parts of the overlay.
    ServiceOverlay::SetBody("");
    eng::Node* b = AddButton("Close", "Skip", {0, -130}, {260, 90}, [this] {
      Finish(secondsLeft > 0 ? VideoEnd::Skipped : VideoEnd::Finished);
    });
    buttonText = eng::Handle<eng::Label>(b->GetComponentInChildren<eng::Label>());
  }
  secondsLeft -= eng::Time::unscaledDeltaTime();
  if (secondsLeft > 0) {
    SetBody(eng::Debug::Str("Your reward in ", int(std::ceil(secondsLeft)), " s"));
  } else {
    SetBody("Watched!");
    if (eng::Label* t = buttonText.get()) t->setText("Collect");
  }
}

void VideoOverlay::Finish(VideoEnd end) {
  if (done_) return;
  Report(end);
  Close();
}

// A scene that ends under the video skips it: the app comes back all the same.
void VideoOverlay::OnDestroy() {
  if (!done_) Report(VideoEnd::Skipped);
  ServiceOverlay::OnDestroy();
}

void VideoOverlay::Report(VideoEnd end) {
  done_ = true;
  // The app comes back first, then the network reports on a later frame.
  if (eng::Engine* e = eng::Engine::Get()) e->SetPaused(false);
  ServiceLoop::Get().Post([onEndCopy = onEnd, end] {
    if (onEndCopy) onEndCopy(end);
  });
}
