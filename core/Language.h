#pragma once
// The eleven languages of the text table, in the order of its columns, and
// the device language codes the host reports for them.
#include <array>
#include <optional>
#include <string_view>

enum class Language : int { KO = 0, EN = 1, JA = 2, ZH_TW = 3, ZH_CN = 4, HI = 5, AR = 6, RU = 7, DE = 8, PL = 9, FR = 10 };

constexpr int kLanguageCount = 11;

// The languages the language popup offers; Hindi, Arabic and Polish have no
// translation of their own yet and show English.
constexpr std::array<Language, 8> kOfferedLanguages = {Language::KO, Language::EN,    Language::JA, Language::ZH_TW,
                                                       Language::ZH_CN, Language::RU, Language::DE, Language::FR};

// "ko", "en", "ja", "zh_TW", "zh_CN", "hi", "ar", "ru", "de", "pl", "fr"; "" outside the eleven.
std::string_view DeviceCode(Language l);
// Exact, case-sensitive match against the codes above.
std::optional<Language> LanguageFromDeviceCode(std::string_view code);
// The language whose column is shown for `l`: its own, or English for
// Hindi, Arabic, Polish and any value outside the eleven.
Language ShownLanguage(Language l);
// The language's own name, for menus ("한국어", "English", ...).
std::string_view NativeName(Language l);
bool IsValidLanguage(int value);
