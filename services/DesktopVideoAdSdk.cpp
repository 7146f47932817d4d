/*
 * Plays a pretend video: Load marks a unit as loaded after a wait, Show uses that mark up and
 * opens a VideoOverlay with the app paused. The overlay counts down in Update, and its end travels
 * from Report through onEnd and End to the listener. done_ keeps each overlay to one report,
 * whichever way it ends.
 */
#include "services/DesktopVideoAdSdk.h"

#include <cmath>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "services/ServiceLoop.h"

namespace {
// Rows of the text table.
constexpr int kVideoText = 545, kRewardInText = 546, kWatchedText = 547, kPlayText = 550, kAdBodyText = 551;
constexpr int kSkipText = 409, kCollectText = 399;
}  // namespace

void DesktopVideoAdSdk::Load(const std::string& unit) {
  ServiceLoop::Get().Post(
      [this, unit] {
        loaded_.insert(unit);
        if (listener_.loaded) listener_.loaded(unit);
      },
      kLoadSeconds);
}

// False means the unit was not loaded and no end follows. Once the mark is used up the answer is
// true, even when no overlay opens: the listener then hears Failed.
bool DesktopVideoAdSdk::Show(const std::string& unit) {
  if (!loaded_.count(unit)) return false;
  loaded_.erase(unit);
  auto* o = ServiceOverlay::Open<VideoOverlay>("VideoOverlay", ServiceOverlay::Text(kVideoText));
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
        ad.callToAction = ServiceOverlay::Text(kPlayText);
        ad.body = ServiceOverlay::Text(kAdBodyText);
        ad.house = true;
        if (done) done(ad);
      },
      kLoadSeconds);
}

void VideoOverlay::Update() {
  if (done_) return;
  if (!buttonText) {
    // First frame: the parts of the overlay.
    ServiceOverlay::SetBody("");
    eng::Node* b = AddButton("Close", Text(kSkipText), {0, -130}, {260, 90}, [this] {
      // Read at the click, so the same button skips early and collects later.
      Finish(secondsLeft > 0 ? VideoEnd::Skipped : VideoEnd::Finished);
    });
    buttonText = eng::Handle<eng::Label>(b->GetComponentInChildren<eng::Label>());
  }
  // Unscaled time, so a game time scale of 0 does not hold up the count.
  secondsLeft -= eng::Time::unscaledDeltaTime();
  if (secondsLeft > 0) {
    std::string body = Text(kRewardInText);
    // Rounded up: 4.2 seconds left reads 5, and 0.1 still reads 1.
    if (size_t at = body.find("{0}"); at != std::string::npos) body.replace(at, 3, std::to_string(int(std::ceil(secondsLeft))));
    SetBody(body);
  } else {
    SetBody(Text(kWatchedText));
    if (eng::Label* t = buttonText.get()) t->setText(Text(kCollectText));
  }
}

void VideoOverlay::Finish(VideoEnd end) {
  if (done_) return;
  // Report sets done_ before Close, so OnDestroy does not add a Skipped.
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
  // onEnd is copied because the overlay may be destroyed before the post runs.
  ServiceLoop::Get().Post([onEndCopy = onEnd, end] {
    if (onEndCopy) onEndCopy(end);
  });
}
