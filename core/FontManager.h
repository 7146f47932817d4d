#pragma once
// Puts the font that suits the current language on its label: Korean uses
// "Font/BMJUA_TTF"; English, Japanese, Chinese, Russian, German and French use
// "Font/Sansita-Bold"; Hindi, Arabic and Polish leave the label's font alone.
//
// A font resource ships no file of its own: "Font/fonts.json" lists for each
// resource, per language code (or "default"), candidate font files in order
// (relative to the resource root, or absolute system paths); the first that
// exists is registered with the renderer under "<resource>@<variant>", so one
// resource can show every script it is asked for.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/Language.h"
#include "engine/Label.h"
#include "engine/Node.h"

struct GameFont {
  std::string name;     // the font name labels carry: "Font/Sansita-Bold@ja"
  std::string file;     // the font file found for it
  std::string variant;  // the mapping entry used: a language code or "default"
};

class FontManager : public eng::Node {
 public:
  // The label whose font is set; when empty, the label this component sits on (its parent).
  eng::Handle<eng::Label> label;

  void OnEnable() override { FontSetting(); }
  void FontSetting();

  // The font resource for a language, or "" when the label keeps its font.
  static std::string_view FontResourceFor(Language l);
  // Found once per run and per variant and kept in `Fonts`; nullopt (logged
  // once) when no candidate file exists or the mapping is unreadable.
  static std::optional<GameFont> GetFont(std::string_view resource, Language l);

  // Class-wide cache, key "<resource>@<variant>".
  static std::map<std::string, std::optional<GameFont>> Fonts;
  // Forgets the cache and the mapping (a new resource root, tests).
  static void ClearCache();

 private:
  eng::Label* Target();
};
