/*
 * Shows the level's goals and hands control to the match once the banner is finished. OnInit arms
 * a named timer on the match manager, while a tap closes the banner first; both paths meet in
 * Mission_Pop, where playStarted lets the first caller through. MissioninfoSetting fills one of
 * the layouts that BindLayout collected, so binding has to come before it. The callbacks hold
 * handles to the popup, so one that outlives it does nothing.
 */
#include "ingame/MissionPop.h"

#include <algorithm>

#include "board/LevelData.h"
#include "effects/Decorations.h"
#include "engine/Debug.h"
#include "ingame/LevelPopups.h"
#include "ingame/MissionManager.h"
#include "ingame/PopupParts.h"
#include "core/RewardedVideoPort.h"
#include "ingame/UIInGame_Mission.h"

void MissionPop::BindLayout() {
  title = DialogLayout::Find<eng::Label>(this, "title");
  missiontxt = DialogLayout::Find<eng::Label>(this, "missiontxt");
  missionmenu.clear();
  // Layout n has n slots, icon0 to icon(n-1), and is stored at index n - 1. A layout without a
  // root is still pushed, with empty lists, so the later ones keep their index.
  for (int n = 1; n <= 4; ++n) {
    MissionMenu m;
    m.root = eng::Handle<eng::Node>(FindDescendant("menu" + std::to_string(n)));
    for (int i = 0; m.root && i < n; ++i) {
      m.miconlist.emplace_back(DialogLayout::Find<eng::Sprite>(m.root.get(), ("icon" + std::to_string(i)).c_str()));
      m.counts.emplace_back(DialogLayout::Find<eng::Label>(m.root.get(), ("count" + std::to_string(i)).c_str()));
    }
    missionmenu.push_back(std::move(m));
  }
  MovePulsAdObj = popup::Bind(this, "MovePulsAdObj", &MissionPop::ADtoMovePlus);
  popup::Bind(this, "banner", &MissionPop::Click_MissionPop);
  // the six candies bounce over the ribbon
  if (eng::Node* ribbon = FindDescendant("ribbon"))
    Decorate::CandyTitle(this, ribbon->localPosition() + eng::Vec3{0, 92, 0}, 52, 10);
}

void MissionPop::OnInit() {
  popup::SetText(title, popup::Text(42));
  popup::SetText(missiontxt, popup::Text(43));
  if (auto* l = DialogLayout::Find<eng::Label>(this, "adText")) l->setText(popup::Text(414));
  popup::Show(MovePulsAdObj, RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::InGame_MovePlus));
  playStarted = movePlusTaken = false;
  CloseCall = nullptr;
  // Remembered so that Mission_Pop can tell whether the level has changed since this opening.
  serial_ = LevelPopups::levelSerial;
  // the banner's end starts play; it comes at the latest after kBannerSeconds
  if (MatchManager* mm = Current<MatchManager>())
    mm->Invoke("Mission_Pop", kBannerSeconds, [h = eng::Handle<MissionPop>(this)] {
      if (MissionPop* p = h.get()) p->Mission_Pop();
    });
}

void MissionPop::MissionMenu::MissionListSetting(const std::vector<MissionData>& goals) {
  for (size_t i = 0; i < miconlist.size() && i < goals.size(); ++i) {
    if (eng::Sprite* s = miconlist[i].get()) s->setSpriteName(UIInGame_MissionSlot::GetMissionSpriteName(goals[i].kind));
    if (i < counts.size()) popup::SetText(counts[i], std::to_string(goals[i].count));
  }
}

void MissionPop::MissioninfoSetting(const LevelData& level) {
  for (MissionMenu& m : missionmenu) popup::Show(m.root, false);
  if (level.missionDatas.empty()) {
    eng::Debug::LogError("미션이 세팅되어 있지 않습니다.!");
    return;
  }
  // Three goals pick missionmenu[2]; six are cut to 4 and pick missionmenu[3], which shows the
  // first four.
  const size_t n = std::min<size_t>(level.missionDatas.size(), 4);
  if (n > missionmenu.size()) return;
  MissionMenu& m = missionmenu[n - 1];
  popup::Show(m.root, true);
  m.MissionListSetting(level.missionDatas);
}

void MissionPop::Click_MissionPop() {
  if (playStarted) return;
  // the banner leaves; play starts once it is gone
  CloseCall = [h = eng::Handle<MissionPop>(this)] {
    if (MissionPop* p = h.get()) p->Mission_Pop();
  };
  Close();
}

void MissionPop::Mission_Pop() {
  if (playStarted) return;
  // Set before Close, so that a close callback or a late timer reaching this method again returns
  // at the top.
  playStarted = true;
  MatchManager* mm = Current<MatchManager>();
  if (mm) mm->CancelInvoke("Mission_Pop");
  // After a tap the popup is already closing or gone, so this Close mainly serves the timer path.
  if (activeSelf() && !closePending()) Close();
  // a board that could not be shuffled may already have ended the level,
  // and a stale banner of a level left behind starts nothing
  if (!mm || serial_ != LevelPopups::levelSerial || mm->CurrentMatchState != MatchState::PrepareGame) return;
  // The tutorial check runs while the match is still in PrepareGame; the switch to Playing follows
  // it.
  mm->CheckAndStartTutorial();
  mm->ChangeMatchState(MatchState::Playing);
}

void MissionPop::ADtoMovePlus() {
  RewardedVideoPort& ads = RewardedVideoPort::Get();
  if (movePlusTaken || !ads.IsAdRewardedReady(RewardVideoPlace::InGame_MovePlus)) return;
  ads.ShowRewardedVideo(RewardVideoPlace::InGame_MovePlus, [h = eng::Handle<MissionPop>(this)] {
    MissionPop* p = h.get();
    // Checked again because the reward arrives later: two requests may be under way, and the first
    // one paid takes the three moves.
    if (!p || p->movePlusTaken) return;
    p->movePlusTaken = true;
    if (MissionManager* m = Current<MissionManager>()) m->AddMoveCounts(MoveAddType::Post, 3);
    popup::Show(p->MovePulsAdObj, false);
  });
}
