/*
 * Runs the option popup and the language popup. BindLayout finds the marks and ties the buttons to
 * methods, and OnInit then brings marks and texts in line with the stored settings and the current
 * language. Switches go through MetaSettings, cloud and privacy requests through MetaServices, and
 * addresses through MetaText::OpenAddress. The language popup reports a change through handlers,
 * which is how the option popup underneath refreshes its own texts. Callbacks that touch a popup
 * hold a Handle and test it, since the popup may be gone when they run.
 */
#include "meta/OptionPop.h"

#include <cctype>
#include <cstdio>

#include "core/DialogManager.h"
#include "core/FontManager.h"
#include "core/NoticePop.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/ServiceRequests.h"
#include "core/TableDataManager.h"
#include "core/TimeManager.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Settings.h"
#include "engine/Url.h"
#include "meta/MetaServices.h"
#include "meta/MetaSettings.h"
#include "meta/MetaText.h"
#include "meta/MetaTextIds.h"
#include "meta/MetaUi.h"

namespace {

using MetaUi::Show;

// Null when no dialog manager is current; each caller tests for it and then opens nothing.
DialogManager* DM() { return Current<DialogManager>(); }

void OpenChecked(const std::string& url, const char* what) { MetaText::OpenAddress(url, what); }

}  // namespace

// ---- options ----

void OptionPop::BindLayout() {
  chkeckon = eng::Handle<eng::Node>(FindDescendant("chkeckon"));
  effect_off = eng::Handle<eng::Node>(FindDescendant("effect_off"));
  bgsound_off = eng::Handle<eng::Node>(FindDescendant("bgsound_off"));
  notification_off = eng::Handle<eng::Node>(FindDescendant("notification_off"));
  MetaUi::BindButton(this, "SoundButton", this, &OptionPop::EffectSoundSetting);
  MetaUi::BindButton(this, "MusicButton", this, &OptionPop::BGSoundSetting);
  MetaUi::BindButton(this, "NotificationButton", this, &OptionPop::NotificationSetting);
  MetaUi::BindButton(this, "LanguageButton", this, &OptionPop::LanguageClick);
  MetaUi::BindButton(this, "HowToPlayButton", this, &OptionPop::displayhowtoplay);
  MetaUi::BindButton(this, "SupportButton", this, &OptionPop::Support);
  MetaUi::BindButton(this, "SaveButton", this, &OptionPop::Save);
  MetaUi::BindButton(this, "LoadButton", this, &OptionPop::Load);
  MetaUi::BindButton(this, "PrivacyButton", this, &OptionPop::PrivacyPolicy);
  MetaUi::BindButton(this, "TermsButton", this, &OptionPop::TermsofService);
  MetaUi::BindButton(this, "CloseButton", this, &OptionPop::BackButtonClick);
  MetaUi::BindButton(this, "FacebookButton", this, &OptionPop::OnFBShareClicked);
  MetaUi::BindButton(this, "InstagramButton", this, &OptionPop::OnInstagramClicked);
  MetaUi::BindButton(this, "TwitterButton", this, &OptionPop::OnTweeterClicked);
  MetaUi::BindButton(this, "ApplyButton", this, &OptionPop::CpApply);
  // The layout supplies the box and the label, while the input itself is created here. It writes
  // into lb_InputField, the label that CpApply reads.
  if (eng::Node* box = FindDescendant("InputField")) {
    auto* field = box->AddChild<eng::UIInput>("input");
    field->SetBox({316, 64});
    field->setMaxLength(kInputMaxLength);
    field->SetLabel(DialogLayout::Find<eng::Label>(box, "lb_InputField"));
    inputField = eng::Handle<eng::UIInput>(field);
  }
}

void OptionPop::OnInit() {
  if (Current<TimeManager>()) Current<TimeManager>()->SetNotification();
  optionchk();
  SetTexts();
}

// Acts on the return to the game, and only if OpenDataPrivacyUrl raised urlOpened: the player may
// have changed the choice on that page. Lowering the flag first means one refresh for each page
// opened, not one for each resume.
void OptionPop::OnApplicationPause(bool paused) {
  if (paused || !urlOpened) return;
  urlOpened = false;
  MetaServices::Get().RefreshOptOut();
}

// The "off" marks show the opposite of the switches: with music on, bgsound_off is hidden. For
// notifications just the value 1 counts as on.
void OptionPop::optionchk() {
  Show(effect_off, !MetaSettings::EffectsOn());
  Show(bgsound_off, !MetaSettings::MusicOn());
  if (MetaSettings::Notification() == 1) Show(chkeckon, true);
  Show(notification_off, MetaSettings::Notification() != 1);
}

// Also called by the language popup's handler after a change. The labels filled by hand come after
// Relocalise, so that its refresh cannot overwrite them.
void OptionPop::SetTexts() {
  MetaText::Relocalise(this);
  if (auto* l = DialogLayout::Find<eng::Label>(this, "userID")) l->setText("");
  if (eng::UIInput* f = inputField.get()) f->setPlaceholder(MetaText::Get(MetaTextIds::InputField));
  if (auto* l = DialogLayout::Find<eng::Label>(this, "language_label"))
    l->setText(std::string(NativeName(Tables::CurrentLanguage("OptionPop"))));
}

// The toggle returns the new state, so the mark shows exactly when effects have just been switched
// off.
void OptionPop::EffectSoundSetting() { Show(effect_off, !MetaSettings::ToggleEffects()); }

void OptionPop::BGSoundSetting() { Show(bgsound_off, !MetaSettings::ToggleMusic()); }

void OptionPop::NotificationSetting() {
  // Read before the toggle: a stored 1 is about to become 0, so the "off" mark must show. Swapping
  // the two steps would turn the mark around.
  Show(notification_off, MetaSettings::Notification() == 1);
  if (auto v = MetaSettings::ToggleNotification()) Show(chkeckon, *v == 1);
}

void OptionPop::LanguageClick() {
  DialogManager* dm = DM();
  auto* pop = dm ? dm->Open<LanguagePop>(DialogIds::LanguagePopup) : nullptr;
  if (pop) pop->AddLanguageChangedHandler([self = eng::Handle<OptionPop>(this)] {
    if (OptionPop* o = self.get()) o->SetTexts();
  });
}

void OptionPop::displayhowtoplay() {
  if (DialogManager* dm = DM()) dm->Open(DialogIds::GameInfoPopup);
}

// The cloud call sits in the notice's callback, so the tap alone saves nothing. OpenSavedGame
// takes true to save and false, in Load, to load.
void OptionPop::Save() {
  DialogManager* dm = DM();
  if (auto* n = dm ? dm->Open<NoticePop>(DialogIds::NoticePopup) : nullptr)
    n->notice_setting(MetaText::Get(MetaTextIds::CloudSaveQuestion), [] { MetaServices::Get().OpenSavedGame(true); });
}

void OptionPop::Load() {
  DialogManager* dm = DM();
  if (auto* n = dm ? dm->Open<NoticePop>(DialogIds::NoticePopup) : nullptr)
    n->notice_setting(MetaText::Get(MetaTextIds::CloudLoadQuestion), [] { MetaServices::Get().OpenSavedGame(false); });
}

std::string OptionPop::MyEscapeURL(const std::string& text) {
  std::string out;
  // The loop variable must be unsigned: a negative char is not valid for isalnum, and %02X would
  // print more than two digits for it. Each byte of a UTF-8 character is escaped by itself, so ★
  // becomes "%E2%98%85" and a line break "%0A".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      // Room for '%', two hex digits and the closing zero.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string OptionPop::SupportMailUrl(const std::string& address) {
  return "mailto:" + address + "?subject=" + MyEscapeURL(kSubject) +
         "&body=" + MyEscapeURL(kBody);
}

void OptionPop::Support() {
  const std::string address = eng::Settings::GetString(kSupportSetting);
  // The address itself comes from the settings and must be a plain mailbox.
  if (address.empty() || address.find_first_of("?&/: \t\r\n") != std::string::npos) {
    eng::Debug::LogWarning("No support mail address is set");
    return;
  }
  OpenChecked(SupportMailUrl(address), "support mail");
}

void OptionPop::PrivacyPolicy() {
  ServiceRequests::Get().LogEvent_GDPR(1, ServiceRequests::Get().GetCountry());
  if (DialogManager* dm = DM()) dm->Open(DialogIds::PrivacyPolicyPopup);
}

void OptionPop::TermsofService() {
  if (DialogManager* dm = DM()) dm->Open(DialogIds::TermsOfServicePopup);
}

void OptionPop::OpenDataPrivacyUrl() {
  // The answer may come after the popup has closed. The page is still opened then; just the flag
  // is left out.
  eng::Handle<OptionPop> self(this);
  MetaServices::Get().FetchDataPrivacyUrl(
      [self](const std::string& url) {
        eng::Debug::Log("Received data privacy URL: " + url);
        if (OptionPop* o = self.get()) o->urlOpened = true;
        OpenChecked(url, "data privacy");
      },
      [](const std::string& reason) { eng::Debug::LogWarning("Failed to get data privacy url: " + reason); });
}

// A page missing from the settings arrives as an empty string, which OpenAddress logs without
// showing a notice.
void OptionPop::OnFBShareClicked() { OpenChecked(eng::Settings::GetString(kFacebookPageSetting), "social page"); }

void OptionPop::OnInstagramClicked() { OpenChecked(eng::Settings::GetString(kInstagramPageSetting), "social page"); }

void OptionPop::OnTweeterClicked() { OpenChecked(eng::Settings::GetString(kTwitterPageSetting), "social page"); }

void OptionPop::CpApply() {
  const eng::Label* l = DialogLayout::Find<eng::Label>(this, "lb_InputField");
  eng::Debug::Log("copy text : " + (l ? l->text() : std::string()));
}

// ---- languages ----

void LanguagePop::BindLayout() {
  titletxt = DialogLayout::Find<eng::Label>(this, "titletxt");
  // Indexed by the Language value, so languages that are not offered keep an empty handle, which
  // Show ignores.
  languagelist.assign(kLanguageCount, {});
  for (Language l : kOfferedLanguages) {
    const std::string code(DeviceCode(l));
    languagelist[size_t(l)] = eng::Handle<eng::Node>(FindDescendant("check_" + code));
    auto* b = dynamic_cast<eng::UIButton*>(FindDescendant("button_" + code));
    if (!b) continue;
    b->onClick = [self = eng::Handle<LanguagePop>(this), l] {
      if (LanguagePop* p = self.get()) p->Choose(l);
    };
    // Each name is written in its own script, whatever the current language.
    if (auto* name = DialogLayout::Find<eng::Label>(b, "Name")) {
      // Relocalise sets the font through every FontManager it finds; with its own removed, this
      // name keeps the face chosen below.
      if (auto* fm = DialogLayout::Find<FontManager>(name, "FontManager")) eng::Node::Destroy(fm);
      name->setText(std::string(NativeName(l)));
      const std::string_view resource = FontManager::FontResourceFor(l);
      // A language without a font resource of its own falls back to the named face.
      if (auto font = FontManager::GetFont(resource.empty() ? "Font/Sansita-Bold" : resource, l))
        name->setFont(font->name);
    }
  }
  // Bound to BackButtonClick, not Close, so that the handlers are cleared on this way out too.
  if (auto* b = dynamic_cast<eng::UIButton*>(FindDescendant("CloseButton")))
    b->onClick = [self = eng::Handle<LanguagePop>(this)] {
      if (LanguagePop* p = self.get()) p->BackButtonClick();
    };
}

// Hides every check mark before showing the current one, which lets Choose call it again to move
// the mark.
void LanguagePop::OnInit() {
  for (auto& h : languagelist) Show(h, false);
  const int now = int(Tables::CurrentLanguage("LanguagePop"));
  if (now >= 0 && now < int(languagelist.size())) Show(languagelist[size_t(now)], true);
  MetaText::Set(titletxt.get(), MetaTextIds::Language);
}

// The language must be set first, because the refresh, OnInit and the handlers all read the
// current one. The handlers run last, after the general refresh, so the texts they set by hand
// stay.
void LanguagePop::Choose(Language language) {
  if (TableDataManager* t = Current<TableDataManager>()) t->SetCurrentLanguage(language);
  else Tables::LogNone("LanguagePop.Choose");
  SecurityPlayerPrefs::Save();
  // Every text on screen follows at once, the map and the menu included.
  if (DialogManager* dm = DM())
    if (eng::Node* dialogs = dm->m_dialogRoot.get()) MetaText::Relocalise(dialogs->parent());
  OnInit();
  OnLanguageChanged();
}

void LanguagePop::OnLanguageChanged() {
  // Works on a copy, so a handler may add to or clear the list without breaking the loop.
  auto handlers = onLanguageChangedHandler;
  for (auto& fn : handlers)
    if (fn) fn();
}

void LanguagePop::BackButtonClick() {
  // LanguageClick adds a handler at each opening; without this they would pile up if the same
  // popup is shown again.
  ClearLanguageChangedHandler();
  Close();
}
