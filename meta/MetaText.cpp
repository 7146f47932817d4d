#include "meta/MetaText.h"

#include <vector>

#include "core/DialogManager.h"
#include "core/FontManager.h"
#include "core/NoticePop.h"
#include "core/TableDataManager.h"
#include "core/TextLocalization.h"
#include "engine/Debug.h"
#include "engine/Label.h"
#include "engine/Url.h"
#include "meta/MetaTextIds.h"

namespace MetaText {

std::string Get(int index) { return Tables::Text(index, "MetaText"); }

void Set(eng::Label* label, int index) {
  if (!label) return;
  label->setText(Get(index));
  std::vector<FontManager*> fonts;
  label->GetComponentsInChildren<FontManager>(fonts, true);
  for (FontManager* f : fonts) f->FontSetting();
}

void Relocalise(eng::Node* root) {
  if (!root) return;
  std::vector<TextLocalization*> texts;
  root->GetComponentsInChildren<TextLocalization>(texts, true);
  for (TextLocalization* t : texts) t->Refresh();
  std::vector<FontManager*> fonts;
  root->GetComponentsInChildren<FontManager>(fonts, true);
  for (FontManager* f : fonts) f->FontSetting();
}

std::string N0(long long value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

void OpenAddress(const std::string& url, const char* what) {
  if (url.empty()) {
    eng::Debug::LogWarning(std::string("The ") + what + " address is not set");
    return;
  }
  if (eng::Url::Open(url)) return;
  eng::Debug::LogWarning(std::string("The ") + what + " address could not be opened");
  if (!eng::Url::IsAllowed(url)) return;  // never shown: not an address a player should follow
  if (DialogManager* dm = Current<DialogManager>())
    if (auto* n = dm->Open<NoticePop>(DialogIds::NoticePopup)) n->notice_setting(Get(MetaTextIds::AddressNotOpened) + "\n" + url, nullptr);
}

}  // namespace MetaText
