/*
 * Wires the side menu's buttons to their actions and moves the option toggles in and out. Bind
 * comes first, since it fills the handles, covers and laid-out heights that the other methods
 * read. The popup openers check the input gate and then go through OpenFromMenu, which also tucks
 * the toggles in. isOpen records the side the toggles were last sent to, so it decides the
 * direction of the next slide. The settings themselves live in MetaSettings; the covers here only
 * mirror them.
 */
#include "meta/MenuManager.h"

#include "core/DialogIds.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "engine/Debug.h"
#include "engine/Settings.h"
#include "meta/GardenPop.h"
#include "meta/MetaSettings.h"
#include "meta/MetaText.h"
#include "meta/MetaUi.h"

namespace {

// Without a GameManager the gate counts as open, so the popup buttons are not blocked for want of
// one.
bool InputOpen() {
  GameManager* gm = Current<GameManager>();
  return !gm || gm->IsTouch;
}

using MetaUi::Show;

}  // namespace

void MenuManager::Bind(eng::Node* root) {
  if (!root) return;
  auto button = [&](const char* name, void (MenuManager::*fn)()) { MetaUi::BindButton(root, name, this, fn); };
  button("GameCenterButton", &MenuManager::ShowGameCenter);
  button("ShareButton", &MenuManager::OpenSharePopup);
  button("DailyGiftButton", &MenuManager::OpenDailyGiftPop);
  button("ShopButton", &MenuManager::OpenShopPopup);
  button("OptionButton", &MenuManager::OpenOptionPopup);
  button("SettingsButton", &MenuManager::OpenOptionButtons);
  button("MusicToggle", &MenuManager::ToggleBGMEnable);
  button("SoundToggle", &MenuManager::ToggleSoundEnable);
  button("NotificationToggle", &MenuManager::ToggleNotifiEnable);
  button("MoreGameButton", &MenuManager::OpenMoreGame);
  button("GardenButton", &MenuManager::OpenGarden);
  // Emptied first, so that a second Bind does not append to the old entries and shift the indices.
  optionButtons.clear();
  optionCovers.clear();
  // A name that is not found still takes its slot as an empty handle. Index 1 therefore stays the
  // sound toggle even without a music toggle, and Slide skips the gap.
  for (const char* name : {"MusicToggle", "SoundToggle", "NotificationToggle"})
    optionButtons.emplace_back(root->FindDescendant(name));
  for (const char* name : {"MusicCover", "SoundCover", "NotificationCover"})
    optionCovers.emplace_back(root->FindDescendant(name));
  dailyGiftBadge = eng::Handle<eng::Sprite>(dynamic_cast<eng::Sprite*>(root->FindDescendant("DailyGiftBadge")));
  moreGameButton = eng::Handle<eng::Node>(root->FindDescendant("MoreGameButton"));
  gardenButton = eng::Handle<eng::Node>(root->FindDescendant("GardenButton"));
  shareButton = eng::Handle<eng::Node>(root->FindDescendant("ShareButton"));
  // Taken here because SetShareButton later moves the more-games button and needs both original
  // heights to put it back.
  if (eng::Node* b = shareButton.get()) shareY = b->localPosition().y;
  if (eng::Node* b = moreGameButton.get()) moreGameY = b->localPosition().y;
  // Without a page to open, the link is not offered.
  Show(moreGameButton, !eng::Settings::GetString(kMoreGamesSetting).empty());
  if (eng::Sprite* b = dailyGiftBadge.get()) b->SetActive(false);
  SetOptionButtons();
  // Claiming to be open gets CloseMenu past its early return, so the toggles are tucked in
  // wherever the scene had placed them.
  isOpen = true;
  CloseMenu();
}

void MenuManager::OnEnable() {
  isOpen = true;
  CloseMenu();
  SetShareButton();
}

void MenuManager::SetShareButton() {
  GameManager* gm = Current<GameManager>();
  // Also false while loading is unfinished, because the record is not consulted before then. The
  // button appears only when this is called again after loading.
  const bool share = gm && gm->loadingDone() && !gm->GameData().sharechk;
  Show(shareButton, share);
  // no gap where the share button was
  if (eng::Node* more = moreGameButton.get(); more && shareButton) {
    eng::Vec3 at = more->localPosition();
    // Needs a share button to exist: without one shareY is still 0 and is no real place to move
    // to.
    at.y = share ? moreGameY : shareY;
    more->setLocalPosition(at);
  }
}

// The toggles are tucked in even when there is no dialog manager to open anything.
void MenuManager::OpenFromMenu(int dialogId) {
  if (DialogManager* dm = Current<DialogManager>()) dm->Open(static_cast<DialogIds>(dialogId));
  CloseMenu();
}

void MenuManager::OpenDailyGiftPop() {
  if (!InputOpen()) return;
  SetDailyGiftBadge(false);
  OpenFromMenu(int(DialogIds::DailyGiftPopup));
}

void MenuManager::ShowGameCenter() {
  if (!InputOpen()) return;
  OpenFromMenu(int(DialogIds::GameCenterPopup));
}

void MenuManager::OpenSharePopup() {
  if (!InputOpen()) return;
  OpenFromMenu(int(DialogIds::SharePopup));
}

void MenuManager::OpenShopPopup() {
  if (!InputOpen()) return;
  OpenFromMenu(int(DialogIds::ShopPopup));
}

void MenuManager::OpenOptionPopup() {
  if (!InputOpen()) return;
  OpenFromMenu(int(DialogIds::OptionPopup));
}

void MenuManager::OpenGarden() {
  // not held by the input gate: the garden opens during a count-up too
  if (!GardenPop::OpenGarden()) return;
  // Reached only when GardenPop reports that it opened, so a refused tap tells the listener
  // nothing. Unlike the popup openers, this path leaves the toggles where they are.
  if (onGardenOpened) {
    auto told = onGardenOpened;  // the listener may take itself off
    told();
  }
}

// Does nothing unless all three covers are listed. For notifications every value other than 1
// counts as off, including values that ToggleNotification declines to change.
void MenuManager::SetOptionButtons() {
  if (optionCovers.size() < 3) return;
  Show(optionCovers[0], !MetaSettings::MusicOn());
  Show(optionCovers[1], !MetaSettings::EffectsOn());
  Show(optionCovers[2], MetaSettings::Notification() != 1);
}

void MenuManager::Slide(bool out) {
  const int n = int(optionButtons.size());
  for (int k = 0; k < n; ++k) {
    // out: from the first outward; in: from the last back.
    const int i = out ? k : n - 1 - k;
    eng::Node* b = optionButtons[size_t(i)].get();
    if (!b) continue;
    // A slide still under way is dropped first, so that a quick second tap does not leave two
    // moves pulling at the same height.
    eng::Tween::Kill(b);
    const float y = out ? kToggleStep * float(i + 1) : 0.f;
    const double t = double(i) * kToggleDelay;
    // Tucked in, a toggle hides behind the settings button, labels and all.
    if (out) b->SetActive(true);
    // Holds a handle rather than the pointer, because the move may finish after the node is gone.
    auto tucked = [h = eng::Handle<eng::Node>(b)] {
      if (eng::Node* n = h.get()) n->SetActive(false);
    };
    // The first toggle has a time of 0, so it is placed directly and, going in, hidden at once
    // instead of through a tween's end.
    if (t <= 0) {
      eng::Vec3 p = b->localPosition();
      b->setLocalPosition({p.x, y, p.z});
      if (!out) tucked();
    } else {
      auto tw = eng::Tween::LocalMoveY(b, y, t);
      if (!out) tw.OnComplete(tucked);
    }
  }
}

// The covers are refreshed before the toggles come into view. Slide gets the new state, so isOpen
// is flipped only after the call.
void MenuManager::OpenOptionButtons() {
  SetOptionButtons();
  Slide(!isOpen);
  isOpen = !isOpen;
}

void MenuManager::CloseMenu() {
  if (!isOpen) return;
  Slide(false);
  isOpen = false;
}

void MenuManager::ToggleBGMEnable() {
  const bool on = MetaSettings::ToggleMusic();
  if (!optionCovers.empty()) Show(optionCovers[0], !on);
}

void MenuManager::ToggleSoundEnable() {
  const bool on = MetaSettings::ToggleEffects();
  if (optionCovers.size() > 1) Show(optionCovers[1], !on);
}

void MenuManager::ToggleNotifiEnable() {
  // An empty result means that nothing was changed, and the cover then stays as it is.
  if (auto v = MetaSettings::ToggleNotification(); v && optionCovers.size() > 2) Show(optionCovers[2], *v == 0);
}

void MenuManager::OpenMoreGame() {
  const std::string link = eng::Settings::GetString(kMoreGamesSetting);
  MetaText::OpenAddress(link, "other-games");
}

void MenuManager::SetDailyGiftBadge(bool enabled) {
  eng::Sprite* badge = dailyGiftBadge.get();
  if (!badge) return;
  // badgeTween_ holds only the opening or closing sequence. The endless pulse is started from a
  // callback and is not kept there, so the second kill finds it through the badge; otherwise it
  // would go on scaling a badge that is shrinking away.
  badgeTween_.Kill();
  eng::Tween::Kill(badge);
  if (enabled) {
    badge->SetActive(true);
    badge->setLocalScale({0, 0, 1});
    // Grows from 0 to 1.4 in 0.4 seconds, settles at 1 in another 0.4, then swings between 1 and
    // 1.2, one second each way, until killed.
    badgeTween_ = eng::Tween::Sequence()
                      .Append(eng::Tween::Scale(badge, 1.4f, 0.4))
                      .Append(eng::Tween::Scale(badge, 1.f, 0.4))
                      .AppendCallback([h = eng::Handle<eng::Sprite>(badge)] {
                        if (eng::Sprite* b = h.get())
                          eng::Tween::Scale(b, 1.2f, 1.0).SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Yoyo);
                      })
                      .SetTarget(badge);
  } else {
    // A badge that is already hidden has nothing to shrink; opening the daily gift without a badge
    // showing ends here.
    if (!badge->activeSelf()) return;
    // The badge is switched off only after the 0.2 second shrink, since hiding it first would make
    // the shrink invisible.
    badgeTween_ = eng::Tween::Sequence()
                      .Append(eng::Tween::Scale(badge, 0.f, 0.2))
                      .AppendCallback([h = eng::Handle<eng::Sprite>(badge)] {
                        if (eng::Sprite* b = h.get()) b->SetActive(false);
                      })
                      .SetTarget(badge);
  }
}
