#pragma once
// Fonts by resource name ("Font/BMJUA_TTF") through SDL2_ttf, with HarfBuzz
// shaping where the library was built with it.
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace eng {

class Fonts {
 public:
  static constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  // Maps a font name to a font file.
  static void Register(const std::string& name, const std::string& filePath);
  // The file for a name: the registered one, else <resource root>/<name> with
  // .ttf, .otf or no extension, else DejaVu Sans (a warning, once per name).
  static std::string Resolve(const std::string& name);
  // Whether a name is registered or found under the resource root (not left
  // to the fallback).
  static bool Known(const std::string& name);
  // The letters of a UTF-8 text the font a label of that name is drawn in
  // has no glyph for (drawn as empty boxes); spaces and controls aside.
  static std::string MissingGlyphs(const std::string& name, const std::string& utf8);
  // An open font at a pixel size (and outline width), cached; nullptr if no
  // font could be opened (logged once). When the name fell back to DejaVu
  // Sans, a system font that covers `script` (an ISO 15924 code such as
  // "Hang" or "Deva") is taken instead where one is installed.
  static TTF_Font* Get(const std::string& name, int pixelSize, int outline = 0, const char* script = nullptr);
  // Once a frame, when nothing holds a font: past kKeptOpen open, closes
  // those asked for longest ago down to that many, sparing this frame's.
  // (Past the bound, Get takes a size of the same face unasked for in this
  // frame over for the new size rather than opening another face.)
  static void Trim();
  static constexpr size_t kKeptOpen = 32;
  // Fonts open now, each size and outline its own (tests).
  static size_t openCount();
  // The script of the first letter of a UTF-8 text that has one ("Latn" when
  // none) and whether it runs right to left.
  static const char* DetectScript(const std::string& utf8, bool* rightToLeft = nullptr);
  // Closes every font and forgets the names registered (tests).
  static void Reset();
};

}  // namespace eng
