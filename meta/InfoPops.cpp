/*
 * Drives the small information dialogs: paged instructions, quitting, sharing and the policy
 * texts. BindLayout looks up the labels and ties the buttons to methods, and OnInit then fills in
 * the texts where a dialog has any. Quitting and sharing write the player's state to the store
 * before they hand over to the platform services. The policy dialog reads its address from the
 * settings by key, so one class serves several pages.
 */
#include "meta/InfoPops.h"

#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/ServiceRequests.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Settings.h"
#include "engine/Url.h"
#include "meta/MetaServices.h"
#include "meta/MetaText.h"
#include "meta/MetaTextIds.h"
#include "meta/MetaUi.h"
#include "meta/OptionPop.h"
#include "meta/UIWorldMap.h"
#include "meta/MenuManager.h"
#include "meta/UILabel_HyperLink.h"


// ---- how to play ----

void GameinfoPop::BindLayout() {
  using DialogLayout::Find;
  nowpagelabel = Find<eng::Label>(this, "nowpagelabel");
  title = Find<eng::Label>(this, "title");
  nextlabel = Find<eng::Label>(this, "nextlabel");
  // Binding again must not append the same pages twice, since pageCount() is taken from this list.
  infopage.clear();
  if (eng::Node* pages = FindDescendant("Pages"))
    for (const auto& c : pages->children()) infopage.emplace_back(c.get());
  MetaUi::BindButton(this, "NextButton", this, &GameinfoPop::NextPage);
  MetaUi::BindButton(this, "CloseButton", this, &GameinfoPop::BackButtonClick);
}

void GameinfoPop::OnInit() {
  ShowPage(0);
  MetaText::Set(title.get(), MetaTextIds::HowToPlay);
  MetaText::Set(nextlabel.get(), MetaTextIds::Next);
  for (int i = 0; i < pageCount(); ++i)
    if (eng::Node* p = infopage[size_t(i)].get()) {
      std::vector<eng::Label*> labels;
      p->GetComponentsInChildren<eng::Label>(labels, true);
      // Page texts have consecutive ids: page 0 takes FirstHowToPlayPage, page 2 that id plus 2.
      // The text goes to the first label found in the page.
      if (!labels.empty()) MetaText::Set(labels.front(), MetaTextIds::FirstHowToPlayPage + i);
    }
}

void GameinfoPop::ShowPage(int page) {
  for (auto& h : infopage)
    if (eng::Node* p = h.get()) p->SetActive(false);
  nowpage = page;
  // An index outside the list leaves the pages hidden, with no access past the end.
  if (page >= 0 && page < pageCount())
    if (eng::Node* p = infopage[size_t(page)].get()) p->SetActive(true);
  if (eng::Label* l = nowpagelabel.get()) l->setText(std::to_string(nowpage + 1) + "/" + std::to_string(pageCount()));
}

void GameinfoPop::NextPage() {
  // With three pages the last has nowpage 2, and 2 + 1 >= 3 closes the dialog instead of turning
  // the page.
  if (nowpage + 1 >= pageCount()) {
    Close();
    return;
  }
  ShowPage(nowpage + 1);
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("button_click");
}

// ---- quit ----

void GameQuitPop::BindLayout() {
  MetaUi::BindButton(this, "QuitButton", this, &GameQuitPop::GameQuit);
  MetaUi::BindButton(this, "KeepButton", this, &GameQuitPop::KeepPlay);
}

void GameQuitPop::GameQuit() {
  if (GameManager* gm = Current<GameManager>()) gm->SetAndSaveAlreadyReachedWorldMap();
  // The map flag is set before this save so that it is part of what gets written. A failed write
  // is only logged, and the game still quits.
  if (!SecurityPlayerPrefs::Save()) eng::Debug::LogError("Quit: the player data could not be written");
  ServiceRequests::Get().Quit();
}

// ---- share ----

void SharePop::BindLayout() {
  MetaUi::BindButton(this, "ShareButton", this, &SharePop::ButtonClick);
  MetaUi::BindButton(this, "ExitButton", this, &SharePop::ExitClick);
}

void SharePop::ButtonClick() {
  // After Close the method works only with the global services and touches none of the dialog's
  // own members.
  Close();
  if (GameManager* gm = Current<GameManager>()) {
    gm->GameData().sharechk = true;
    SecurityPlayerPrefs::SetInt("sharechk", 1);
    SecurityPlayerPrefs::Save();
  }
  if (UIWorldMap* map = Current<UIWorldMap>())
    if (MenuManager* menu = map->menuManager.get()) menu->SetShareButton();
  ServiceRequests::Get().ShareLink();
}

// ---- policy pages ----

namespace {
bool IsWebAddress(const std::string& url) {
  // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
  // The engine's own check must accept the address as well.
  return (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) && eng::Url::IsAllowed(url);
}
}  // namespace

void PolicyPop::BindLayout() {
  text = DialogLayout::Find<eng::Label>(this, "text");
  if (eng::Label* l = text.get()) l->AddChild<UILabel_HyperLink>("UILabel_HyperLink")->setDepth(1);
  MetaUi::BindButton(this, "OpenPageButton", this, &PolicyPop::OpenPage);
  MetaUi::BindButton(this, "MyDataButton", this, &PolicyPop::OpenMyData);
  MetaUi::BindButton(this, "CloseButton", this, &PolicyPop::BackButtonClick);
}

void PolicyPop::OnInit() {
  eng::Label* l = text.get();
  if (!l) return;
  MetaText::Set(l, textIndex);
  const std::string url = eng::Settings::GetString(linkSetting);
  // A bracket would end the markup early; such an address is no page anyway.
  if (!IsWebAddress(url) || url.find_first_of("[]") != std::string::npos) return;
  l->setText(l->text() + "\n[url=" + url + "]" + MetaText::Get(linkTextIndex) + "[/url]");
}

void PolicyPop::OpenPage() {
  const std::string url = eng::Settings::GetString(linkSetting);
  // The setting is read afresh on the tap, so it is checked again here and does not rely on what
  // OnInit found.
  if (!IsWebAddress(url)) {
    eng::Debug::LogWarning("The policy page is not a web address");
    return;
  }
  MetaText::OpenAddress(url, "policy page");
}

void PolicyPop::OpenMyData() {
  // The option popup that opened this page asks for the address and watches
  // for the player's return.
  DialogManager* dm = Current<DialogManager>();
  if (auto* options = dm ? dm->GetDialog<OptionPop>(DialogIds::OptionPopup) : nullptr) options->OpenDataPrivacyUrl();
}
