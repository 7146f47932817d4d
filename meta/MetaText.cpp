/*
 * Looks up texts of the text table for the meta screens, puts them on labels in the font of the
 * current language, and opens web and mail addresses. Set and the notices build on Get.
 * OpenAddress tries the platform first and falls back to ShowUnopenedAddress, which turns a mail
 * address into readable lines through PercentDecoded, DrawnIn and ReadableMail. Nothing is kept
 * between calls: the language and the dialogs come from the managers current at that moment.
 */
#include "meta/MetaText.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/DialogManager.h"
#include "core/FontManager.h"
#include "core/NoticePop.h"
#include "core/TableDataManager.h"
#include "core/TextLocalization.h"
#include "engine/Debug.h"
#include "engine/Font.h"
#include "engine/Label.h"
#include "engine/Url.h"
#include "meta/MetaTextIds.h"

namespace MetaText {

std::string Get(int index) { return Tables::Text(index, "MetaText"); }

// A null label is ignored, so callers can pass what an empty handle gives. The font is set again
// after the text, for inactive FontManager nodes too.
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
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // for 1234567 at i = 1 (6 left) and i = 4 (3 left). Without i > 0, 123456 would start with a
    // comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

void OpenAddress(const std::string& url, const char* what) {
  // An empty address ends in the log only; the notice is for an allowed address that failed to
  // open.
  if (url.empty()) {
    eng::Debug::LogWarning(std::string("The ") + what + " address is not set");
    return;
  }
  if (eng::Url::Open(url)) return;
  eng::Debug::LogWarning(std::string("The ") + what + " address could not be opened");
  if (!eng::Url::IsAllowed(url)) return;  // never shown: not an address a player should follow
  ShowUnopenedAddress(url);
}

namespace {

// "%E2%98%85" as the characters it stands for; control characters dropped.
std::string PercentDecoded(std::string_view s) {
  std::string out;
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Both hex digits must lie inside the text, so a stray % as in "50%" or "%zz" stays as
    // written.
    if (c == '%' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
      c = char(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    }
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  }
  return out;
}

// The characters of `text` that the face `font` draws; a mark it has no
// glyph for is left out rather than drawn as an empty box.
std::string DrawnIn(const std::string& font, const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // Continuation bytes (10xxxxxx) are taken with their lead byte, so a three-byte mark is kept
    // or dropped whole.
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    const std::string ch = text.substr(i, n);
    // With no face name there is nothing to test against, and every character is kept.
    if (font.empty() || eng::Fonts::MissingGlyphs(font, ch).empty()) out += ch;
    i += n;
  }
  return out;
}

// A mail address as a person reads it: the mailbox, and the subject on its
// own line (in what the notice's face draws of it), in place of the
// percent-encoded address.
std::string ReadableMail(std::string_view url, const std::string& font) {
  std::string_view rest = url.substr(std::string_view("mailto:").size());
  // Without a '?' q is npos, and substr(0, q) then takes the whole rest as the mailbox.
  const size_t q = rest.find('?');
  std::string text = Get(MetaTextIds::MailNotOpened) + "\n" + PercentDecoded(rest.substr(0, q));
  for (std::string_view params = q == std::string_view::npos ? "" : rest.substr(q + 1); !params.empty();) {
    const size_t amp = params.find('&');
    const std::string_view param = params.substr(0, amp);
    params = amp == std::string_view::npos ? "" : params.substr(amp + 1);
    // Other parameters, such as the body, are passed over; a subject with nothing left to draw
    // adds no line.
    if (param.rfind("subject=", 0) == 0)
      if (std::string subject = DrawnIn(font, PercentDecoded(param.substr(8))); !subject.empty())
        text += "\n" + Get(MetaTextIds::MailSubject) + ": " + subject;
  }
  return text;
}

}  // namespace

void ShowUnopenedAddress(const std::string& url) {
  // The scheme is matched in any letter case, and something must follow its colon.
  const bool mail = url.size() > 7 && std::equal(url.begin(), url.begin() + 7, "mailto:", [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == b;
                    });
  DialogManager* dm = Current<DialogManager>();
  auto* n = dm ? dm->Open<NoticePop>(DialogIds::NoticePopup) : nullptr;
  if (!n) return;
  const eng::Label* shown = n->notice_txt.get();
  const std::string text = mail ? ReadableMail(url, shown ? shown->font() : "")
                                : Get(MetaTextIds::AddressNotOpened) + "\n" + url;
  n->notice_setting(text, nullptr);
}

}  // namespace MetaText
