/*
 * Finds a font file for a name and keeps the faces opened from it in one process-wide table. A
 * request goes from name to file, to a script's system font if only the fallback was found, and
 * then to an open face keyed by file, size and outline. Trim moves a frame counter on, and that
 * counter tells faces asked for in this frame from older ones. Only older ones are closed or
 * resized to make room, so a pointer from Get holds until the frame's Trim.
 */
#include "engine/Font.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "engine/Debug.h"
#include "engine/GlyphCache.h"
#include "engine/LineBreak.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

struct FontState {
  std::map<std::string, std::string> registered;
  std::map<std::string, std::string> resolved;
  struct Open {
    TTF_Font* font = nullptr;
    int64_t used = 0;  // the Trim count when last asked for
    std::string file;  // its face, which another size may take over
  };
  std::map<std::string, Open> open;  // "file|px|outline"
  int64_t trims = 0;
  // Files, and the "<init>" mark, whose failure was already logged; it silences repeats but does
  // not stop another try.
  std::set<std::string> failed;
  bool ttf = false;
  ~FontState() { CloseAll(); }
  void CloseAll() {
    for (auto& [k, o] : open)
      if (o.font) TTF_CloseFont(o.font);
    open.clear();
  }
};

FontState& FontStates() {
  static FontState s;
  return s;
}

// Starts SDL_ttf on first use. A failure is not remembered as final: the next call tries again,
// without a second log line.
bool InitTtf() {
  FontState& s = FontStates();
  if (!s.ttf) {
    if (TTF_Init() != 0) {
      if (s.failed.insert("<init>").second) Debug::LogError(Debug::Str("cannot start SDL_ttf: ", TTF_GetError()));
      return false;
    }
    s.ttf = true;
  }
  return true;
}

// System fonts for scripts DejaVu Sans does not cover (or covers poorly).
std::string ScriptFallback(const char* script) {
  static const std::map<std::string, std::string> files = {
      {"Hang", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"},
      {"Hani", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
      {"Hira", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
      {"Kana", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
      {"Deva", "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"},
      {"Thai", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"},
      {"Arab", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"},
      {"Hebr", "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"},
  };
  // A script without an entry, such as "Latn", gets DejaVu Sans, as does one whose file is not
  // installed. The pointer must not be null.
  auto it = files.find(script);
  std::error_code ec;
  if (it != files.end() && fs::is_regular_file(it->second, ec)) return it->second;
  return Fonts::kFallbackFile;
}

}  // namespace

// The first character inside a known range decides, so digits and punctuation are passed over: "12
// 한" gives "Hang" from U+D55C. Japanese text that opens with a kanji gives "Hani", which maps to
// the same file as the kana.
const char* Fonts::DetectScript(const std::string& utf8, bool* rtl) {
  struct Range { char32_t lo, hi; const char* script; bool rtl; };
  static constexpr Range ranges[] = {
      {0x0590, 0x05FF, "Hebr", true},  {0x0600, 0x06FF, "Arab", true},  {0x0750, 0x077F, "Arab", true},
      {0xFB50, 0xFDFF, "Arab", true},  {0xFE70, 0xFEFF, "Arab", true},  {0x0900, 0x097F, "Deva", false},
      {0x0E00, 0x0E7F, "Thai", false}, {0x1100, 0x11FF, "Hang", false}, {0x3130, 0x318F, "Hang", false},
      {0xAC00, 0xD7AF, "Hang", false}, {0x3040, 0x309F, "Hira", false}, {0x30A0, 0x30FF, "Kana", false},
      {0x4E00, 0x9FFF, "Hani", false},
  };
  if (rtl) *rtl = false;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = NextCodePoint(utf8, i);
    for (const Range& r : ranges)
      if (cp >= r.lo && cp <= r.hi) {
        if (rtl) *rtl = r.rtl;
        return r.script;
      }
    // Greek and Cyrillic lie between 0xC0 and 0x0590, so they count as "Latn" too.
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= 0xC0 && cp < 0x0590)) return "Latn";
  }
  return "Latn";
}

void Fonts::Register(const std::string& name, const std::string& filePath) {
  auto it = FontStates().registered.find(name);
  if (it != FontStates().registered.end() && it->second != filePath) GlyphCache::Clear();  // its pictures were of another face
  FontStates().registered[name] = filePath;
  // The next Resolve must look the name up again. Faces of the old file stay open, since they are
  // keyed by file and another name may share them.
  FontStates().resolved.erase(name);
}

namespace {
// The file of a name registered or found under the resource root; "" for none.
std::string FindFile(const std::string& name, const std::map<std::string, std::string>& registered) {
  // A registered path is returned unchecked; a bad one only shows when Get fails to open it.
  if (auto it = registered.find(name); it != registered.end()) return it->second;
  // Keeps the lookup under the resource root: joining an absolute path would replace the root, and
  // ".." could climb out of it.
  if (name.empty() || name.find("..") != std::string::npos || name[0] == '/') return {};
  std::error_code ec;
  // The empty extension comes last, for names that already carry theirs.
  for (const char* ext : {".ttf", ".otf", ""}) {
    fs::path p = fs::path(Resources::Root()) / (name + ext);
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}
}  // namespace

std::string Fonts::MissingGlyphs(const std::string& name, const std::string& utf8) {
  // The text's own script picks the face, as a fallback name may lead to another file for it. With
  // no font the result is empty, the same as when nothing is missing.
  TTF_Font* f = Get(name, 32, 0, DetectScript(utf8));
  if (!f) return {};
  std::string missing;
  for (size_t i = 0; i < utf8.size();) {
    const size_t at = i;
    const char32_t cp = NextCodePoint(utf8, i);
    // Skips controls and the space, the ideographic space, and the zero-width and direction marks.
    if (cp <= 0x20 || cp == 0x3000 || (cp >= 0x200B && cp <= 0x200F)) continue;
    if (!TTF_GlyphIsProvided32(f, Uint32(cp))) missing += utf8.substr(at, i - at);
  }
  return missing;
}

bool Fonts::Known(const std::string& name) { return !FindFile(name, FontStates().registered).empty(); }

std::string Fonts::Resolve(const std::string& name) {
  FontState& s = FontStates();
  if (auto it = s.resolved.find(name); it != s.resolved.end()) return it->second;
  std::string file = FindFile(name, s.registered);
  if (file.empty()) {
    Debug::LogWarning(Debug::Str("Font '", name, "' is unknown: using DejaVu Sans"));
    file = kFallbackFile;
  }
  // The fallback is remembered as well, which keeps the warning to one per name; a file added
  // later is not seen until Register or Reset.
  s.resolved[name] = file;
  return file;
}

TTF_Font* Fonts::Get(const std::string& name, int pixelSize, int outline, const char* script) {
  if (pixelSize <= 0 || !InitTtf()) return nullptr;
  std::string file = Resolve(name);
  if (file == kFallbackFile && script) file = ScriptFallback(script);
  std::string key = Debug::Str(file, "|", pixelSize, "|", outline);
  FontState& s = FontStates();
  if (auto it = s.open.find(key); it != s.open.end()) {
    it->second.used = s.trims;
    return it->second.font;
  }
  // Past the bound, a size of the same face unasked for in this frame is set
  // to the new size instead of a face opened anew: the face, its tables and
  // its shaping stay, and only the size's own setup runs again.
  if (s.open.size() >= kKeptOpen) {
    auto oldest = s.open.end();
    // With trims at 7 and entries of this file last used at 5, 6 and 7, the one at 5 is taken; the
    // one at 7 may still be in a caller's hands.
    for (auto it = s.open.begin(); it != s.open.end(); ++it)
      if (it->second.font && it->second.file == file && it->second.used < s.trims &&
          (oldest == s.open.end() || it->second.used < oldest->second.used))
        oldest = it;
    if (oldest != s.open.end() && TTF_SetFontSize(oldest->second.font, pixelSize) == 0) {
      TTF_Font* f = oldest->second.font;
      if (TTF_GetFontOutline(f) != std::max(0, outline)) TTF_SetFontOutline(f, std::max(0, outline));
      // Erased without closing, because the face lives on under the new key.
      s.open.erase(oldest);
      s.open[key] = {f, s.trims, file};
      return f;
    }
  }
  TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
  if (!f && file != kFallbackFile) {
    if (s.failed.insert(file).second)
      Debug::LogError(Debug::Str("cannot open the font ", file, ": ", TTF_GetError(), "; using DejaVu Sans"));
    f = TTF_OpenFont(kFallbackFile, pixelSize);
  }
  if (!f) {
    if (s.failed.insert(kFallbackFile).second) Debug::LogError(Debug::Str("cannot open any font: ", TTF_GetError()));
  } else if (outline > 0) {
    TTF_SetFontOutline(f, outline);
  }
  // A null font is stored too, so a failed open is not repeated at every request while the entry
  // lasts.
  s.open[key] = {f, s.trims, file};
  return f;
}

void Fonts::Trim() {
  // A label fitting its box tries sizes, and a counter's numbers may each
  // come at a size of their own: each open size keeps its face, its shaping
  // tables and its glyphs. Past the bound, those asked for longest ago close,
  // never one asked for in the frame.
  FontState& s = FontStates();
  // The old count is compared and the new one stamps the next frame: at 7, entries used at 7 stay
  // and later requests get 8.
  const int64_t now = s.trims++;
  if (s.open.size() <= kKeptOpen) return;
  std::vector<std::pair<int64_t, std::map<std::string, FontState::Open>::iterator>> byUse;
  byUse.reserve(s.open.size());
  for (auto it = s.open.begin(); it != s.open.end(); ++it)
    if (it->second.used < now) byUse.emplace_back(it->second.used, it);
  std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // May stop above the bound: with 40 open and 35 used in this frame, only 5 close. Erasing from a
  // map leaves the other saved iterators valid.
  for (auto& [used, it] : byUse) {
    if (s.open.size() <= kKeptOpen) break;
    if (it->second.font) TTF_CloseFont(it->second.font);
    s.open.erase(it);
  }
}

size_t Fonts::openCount() { return FontStates().open.size(); }

// Every pointer handed out by Get dangles after this. SDL_ttf itself stays started.
void Fonts::Reset() {
  FontState& s = FontStates();
  s.CloseAll();
  GlyphCache::Clear();
  s.registered.clear();
  s.resolved.clear();
  s.failed.clear();
}

}  // namespace eng
