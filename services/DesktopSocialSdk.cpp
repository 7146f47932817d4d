/*
 * Answers the social calls on the desktop itself. Start-up, login and the app link report through
 * the ServiceLoop, so their callbacks do not run inside the caller's own call. A share opens a
 * two-button overlay, and the callback that Init stored hears false as it opens and true when a
 * button ends it.
 */
#include "services/DesktopSocialSdk.h"

#include "engine/Debug.h"
#include "services/ServiceLoop.h"
#include "services/ServiceOverlay.h"

namespace {
constexpr int kShareText = 440, kCancelText = 549;  // rows of the text table
}  // namespace

void DesktopSocialSdk::Init(std::function<void()> initComplete, std::function<void(bool)> gameShown) {
  gameShown_ = std::move(gameShown);
  ServiceLoop::Get().Post([this, initComplete = std::move(initComplete)] {
    initialized_ = true;
    if (initComplete) initComplete();
  });
}

void DesktopSocialSdk::FetchDeferredAppLink(std::function<void(std::string)> done) {
  ServiceLoop::Get().Post([done = std::move(done)] { if (done) done(""); });
}

void DesktopSocialSdk::LogIn(const std::vector<std::string>& permissions, std::function<void(LoginResult)> done) {
  ServiceLoop::Get().Post([this, permissions, done = std::move(done)] {
    loggedIn_ = true;
    if (done) done({false, "", "desktop-user", permissions});
  });
}

void DesktopSocialSdk::ShareLink(const std::string& link, const std::string& title, const std::string& description,
                                 const std::string&, std::function<void(ShareResult)> done) {
  // Both buttons end here: the game is uncovered at once, and the caller's result is posted so it
  // does not run inside the click.
  auto finish = [this, done](ShareResult r) {
    if (gameShown_) gameShown_(true);
    ServiceLoop::Get().Post([done, r] { if (done) done(r); });
  };
  ServiceOverlay* o = ServiceOverlay::Open("ShareDialog", ServiceOverlay::Text(kShareText) + " " + title);
  // With no overlay the game was never covered, so this path answers without going through finish.
  if (!o) {
    ServiceLoop::Get().Post([done] { if (done) done({false, false, "no screen to share from", ""}); });
    return;
  }
  if (gameShown_) gameShown_(false);
  o->SetBody(description + "\n" + link);
  // The buttons hold a handle and test it, because the overlay may be gone by then.
  auto h = eng::Handle<ServiceOverlay>(o);
  o->AddButton("Share", ServiceOverlay::Text(kShareText), {-140, -140}, {240, 90}, [this, h, link, finish] {
    if (ServiceOverlay* s = h.get()) s->Close();
    // Counted up first, so the first share is "desktop-post-1".
    const std::string post = "desktop-post-" + std::to_string(++shares_);
    log_.Write({{"link", link}, {"post", post}});
    finish({true, false, "", post});
  });
  o->AddButton("Cancel", ServiceOverlay::Text(kCancelText), {140, -140}, {240, 90}, [h, finish] {
    if (ServiceOverlay* s = h.get()) s->Close();
    finish({false, true, "", ""});
  });
}
