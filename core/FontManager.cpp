/*
 * Picks a font file for a language and sets the resulting font name on a label. FontSetting finds
 * the label and language, FontResourceFor names the resource, and GetFont turns both into a
 * registered file through the JSON mapping. Three class-wide stores save repeated work: the parsed
 * mapping, the fonts found or missed, and the last question asked. They depend on one another, so
 * ClearCache empties them together.
 */
#include "core/FontManager.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/TableDataManager.h"
#include "engine/Debug.h"
#include "engine/Font.h"
#include "engine/Resources.h"

namespace {
using eng::Debug;
using nlohmann::json;

std::optional<json>& Mapping() {
  static std::optional<json> m;
  return m;
}

const json& LoadMapping() {
  std::optional<json>& m = Mapping();
  if (m) return *m;
  // Stored before loading, so a missing or broken mapping stays an empty object and is not read or
  // logged again until ClearCache. The reference returned is good until then too.
  m = json::object();
  std::optional<std::string> text = eng::Resources::LoadText("Font/fonts");
  if (!text) {
    Debug::LogError("FontManager: font mapping \"Font/fonts.json\" not found");
    return *m;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
  // catches.
  json j = json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Debug::LogError("FontManager: font mapping \"Font/fonts.json\" is not a JSON object");
    return *m;
  }
  *m = std::move(j);
  return *m;
}

// The mapping's answer (the key of the fonts kept) for the last resource and
// language asked: a label lent again asks the same each time. It holds while
// the mapping does.
struct LastAsked {
  std::string resource;
  Language language{};
  std::string key;  // "": none
};
LastAsked& Last() {
  static LastAsked last;
  return last;
}

// Refuses a candidate with ".." anywhere in it, even inside a file name. The error_code form makes
// a failed lookup return "" instead of throwing.
std::string Locate(const std::string& candidate) {
  namespace fs = std::filesystem;
  if (candidate.empty() || candidate.find("..") != std::string::npos) return "";
  fs::path p = candidate[0] == '/' ? fs::path(candidate) : fs::path(eng::Resources::Root()) / candidate;
  std::error_code ec;
  return fs::is_regular_file(p, ec) ? p.string() : "";
}
}  // namespace

std::map<std::string, std::optional<GameFont>> FontManager::Fonts;

void FontManager::ClearCache() {
  Fonts.clear();
  Mapping().reset();
  Last() = {};
}

std::string_view FontManager::FontResourceFor(Language l) {
  switch (l) {
    case Language::KO: return "Font/BMJUA_TTF";
    case Language::EN:
    case Language::JA:
    case Language::ZH_TW:
    case Language::ZH_CN:
    case Language::RU:
    case Language::DE:
    case Language::FR: return "Font/Sansita-Bold";
    default: return "";
  }
}

std::optional<GameFont> FontManager::GetFont(std::string_view resource, Language l) {
  const json& mapping = LoadMapping();
  // The shortcut needs the font still in Fonts; otherwise the full lookup below runs.
  if (LastAsked& last = Last(); !last.key.empty() && last.language == l && last.resource == resource)
    if (auto hit = Fonts.find(last.key); hit != Fonts.end()) {
      if (hit->second) eng::Fonts::Register(last.key, hit->second->file);  // again: the renderer may have been reset
      return hit->second;
    }
  const json* files = nullptr;
  std::string variant = "default";
  if (auto e = mapping.find(std::string(resource)); e != mapping.end() && e->is_object())
    if (auto f = e->find("files"); f != e->end() && f->is_object()) {
      std::string code(DeviceCode(l));
      // A language without its own entry uses "default", so such languages share one cached font.
      // For Japanese with code "ja", the key is "Font/Sansita-Bold@ja" if the mapping lists "ja",
      // else "Font/Sansita-Bold@default".
      if (auto v = f->find(code); !code.empty() && v != f->end()) variant = code;
      // Once the language's entry is chosen there is no step back to "default": if it is not an
      // array, or none of its files exist, the result is nullopt.
      if (auto v = f->find(variant); v != f->end() && v->is_array()) files = &*v;
    }
  std::string key = std::string(resource) + "@" + variant;
  Last() = {std::string(resource), l, key};
  if (auto hit = Fonts.find(key); hit != Fonts.end()) {
    if (hit->second) eng::Fonts::Register(key, hit->second->file);  // again: the renderer may have been reset
    return hit->second;
  }

  std::optional<GameFont> font;
  std::string tried;
  if (files)
    for (const json& c : *files) {
      if (!c.is_string()) continue;
      std::string path = Locate(c.get<std::string>());
      if (!path.empty()) {
        font = GameFont{key, path, variant};
        eng::Fonts::Register(key, path);
        break;
      }
      tried += (tried.empty() ? "" : ", ") + c.get<std::string>();
    }
  if (!font)
    Debug::LogError(Debug::Str("FontManager: no font file for ", resource, " (", variant, "); tried: ",
                               tried.empty() ? "nothing listed" : tried));
  // A miss is stored as well, so the disk search and its error are not repeated for this key.
  Fonts[key] = font;
  return font;
}

// Falls back to the parent when the handle is empty; null if the parent is not a label.
eng::Label* FontManager::Target() {
  if (eng::Label* l = label.get()) return l;
  return dynamic_cast<eng::Label*>(parent());
}

void FontManager::FontSetting() {
  eng::Label* target = Target();
  if (!target) return;
  Language language = Tables::CurrentLanguage("FontManager");
  std::string_view resource = FontResourceFor(language);
  if (resource.empty()) return;
  std::optional<GameFont> font = GetFont(resource, language);
  // When no font was found the label keeps its present one, and an unchanged name is not set
  // again.
  if (font && target->font() != font->name) target->setFont(font->name);
}
