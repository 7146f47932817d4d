/*
 * Turns a Language into its device code or its own name through two tables indexed by the enum's
 * value, and finds a Language from a code by searching the first table.
 */
#include "core/Language.h"

namespace {
// Both tables must keep the enum's order: ZH_TW is 3, so index 3 holds its code here and its name
// below. A forgotten entry would still compile and read as an empty string.
constexpr std::array<std::string_view, kLanguageCount> kCodes = {"ko", "en", "ja", "zh_TW", "zh_CN", "hi",
                                                                 "ar", "ru", "de", "pl",    "fr"};
constexpr std::array<std::string_view, kLanguageCount> kNames = {
    "한국어", "English", "日本語", "繁體中文", "简体中文", "हिन्दी", "العربية", "Русский", "Deutsch", "Polski", "Français"};
}  // namespace

bool IsValidLanguage(int value) { return value >= 0 && value < kLanguageCount; }

std::string_view DeviceCode(Language l) { return IsValidLanguage(int(l)) ? kCodes[size_t(l)] : std::string_view(); }

std::optional<Language> LanguageFromDeviceCode(std::string_view code) {
  for (int i = 0; i < kLanguageCount; ++i)
    if (kCodes[size_t(i)] == code) return Language(i);
  return std::nullopt;
}

Language ShownLanguage(Language l) {
  switch (l) {
    case Language::KO:
    case Language::JA:
    case Language::ZH_TW:
    case Language::ZH_CN:
    case Language::RU:
    case Language::DE:
    case Language::FR: return l;
    default: return Language::EN;
  }
}

std::string_view NativeName(Language l) { return IsValidLanguage(int(l)) ? kNames[size_t(l)] : std::string_view(); }
