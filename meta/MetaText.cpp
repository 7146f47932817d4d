#include "meta/MetaText.h"

#include <vector>

#include "core/FontManager.h"
#include "core/TableDataManager.h"
#include "core/TextLocalization.h"
#include "engine/Label.h"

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

}  // namespace MetaText
