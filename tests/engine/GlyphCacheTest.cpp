#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/GlyphCache.h"
#include "engine/Label.h"
#include "engine/Render.h"
#include "engine/UIPanel.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// The font files the game draws in: every face its font table names that
// is on this machine.
std::vector<std::string> GameFontFiles() {
  std::ifstream in(fs::path(PRALINOR_TEST_DIR) / ".." / "Font" / "fonts.json");
  const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
  std::set<std::string> files;
  if (table.is_object())
    for (const auto& [name, font] : table.items()) {
      if (!font.is_object() || !font.contains("files") || !font["files"].is_object()) continue;
      for (const auto& [language, list] : font["files"].items())
        for (const auto& f : list) {
          fs::path p = f.get<std::string>();
          if (p.is_relative()) p = fs::path(PRALINOR_TEST_DIR) / ".." / p;
          std::error_code ec;
          if (fs::is_regular_file(p, ec)) {
            files.insert(p.string());
            break;  // the first face found is the one drawn
          }
        }
    }
  files.insert(Fonts::kFallbackFile);
  return {files.begin(), files.end()};
}

// Rows of pixels, byte for byte; where they differ, the first pixel that does.
std::string Difference(SDL_Surface* a, SDL_Surface* b) {
  if (!a || !b) return a || b ? "one picture is missing" : "";
  if (a->w != b->w || a->h != b->h)
    return "size " + std::to_string(a->w) + "x" + std::to_string(a->h) + " against " + std::to_string(b->w) + "x" +
           std::to_string(b->h);
  if (a->format->format != b->format->format) return "pixel format";
  for (int y = 0; y < a->h; ++y) {
    const auto* ra = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(a->pixels) + y * a->pitch);
    const auto* rb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(b->pixels) + y * b->pitch);
    for (int x = 0; x < a->w; ++x)
      if (ra[x] != rb[x]) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "pixel %d,%d: %08x against %08x", x, y, ra[x], rb[x]);
        return buf;
      }
  }
  return "";
}

class GlyphCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fonts::Reset();
    engine_ = std::make_unique<Engine>();
    renderer_ = std::make_unique<Renderer>();
    ASSERT_TRUE(renderer_->ok());
    root_ = Node::Create<UIRoot>("UIRoot", nullptr);
  }
  void TearDown() override {
    renderer_.reset();
    engine_.reset();
    Fonts::Reset();
  }
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Renderer> renderer_;
  UIRoot* root_ = nullptr;
};

struct Style {
  const char* what;
  bool outline, gradient;
  Color tint;
};

// A counter's picture composed of cached characters is the very picture its
// whole rasterisation gives, for the game's faces at several sizes, plain,
// outlined, with a gradient and tinted.
TEST_F(GlyphCacheTest, AComposedCounterIsItsRasterisationByteForByte) {
  const std::vector<std::string> files = GameFontFiles();
  ASSERT_GE(files.size(), 3u);
  const char* numbers[] = {"0",   "7",     "1,234,567", "+12", "-3",  "10:05", "99%",
                           "3.5", "1/2",   "+1,000",    "88",  "111", "40",    "-1,909,090"};
  const Style styles[] = {{"plain", false, false, Color::white()},
                          {"outlined", true, false, Color::white()},
                          {"gradient", false, true, Color::white()},
                          {"outlined gradient, tinted", true, true, Color(0.9f, 0.6f, 1.f, 1.f)}};
  int composed = 0, cases = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string name = "Test/Face" + std::to_string(f);
    Fonts::Register(name, files[f]);
    for (const float size : {14.f, 23.f, 40.f, 61.f})
      for (const Style& st : styles) {
        auto* l = root_->AddChild<Label>("L", "0", name, size);
        l->setColor(st.tint);
        if (st.outline) l->SetOutline(Color::FromRGBA(0x5a2d0cc0), size / 16);
        if (st.gradient) l->SetGradient(Color::FromRGBA(0xfff4b0ff), Color::FromRGBA(0xff902080));
        const int px = int(size);
        for (const char* n : numbers) {
          l->setText(n);
          SDL_Surface* whole = l->TestPicture(px, false);
          SDL_Surface* parts = l->TestPicture(px, true);
          ++cases;
          if (parts) {
            ++composed;
            EXPECT_EQ(Difference(parts, whole), "") << files[f] << " " << px << "px " << st.what << " \"" << n << "\"";
          }
          SDL_FreeSurface(whole);
          SDL_FreeSurface(parts);
        }
        Node::Destroy(l);
      }
  }
  // most of the table composes (the rest is what no cell or pair could be
  // shown for, e.g. a comma's neighbours reaching over it)
  EXPECT_GT(composed, cases * 3 / 4) << composed << " of " << cases;
  EXPECT_GT(GlyphCache::bytes(), 0u);
}

// What the cache cannot show to be the same picture is rasterised whole:
// letters, links' markup, a text wrapped onto more lines.
TEST_F(GlyphCacheTest, WhatCannotBeComposedIsLeftToTheRasterisation) {
  Fonts::Register("Test/Face", Fonts::kFallbackFile);
  auto* l = root_->AddChild<Label>("L", "0", "Test/Face", 40.f);
  for (const char* text : {"12a", "x2", "1 000", "[url=a]12[/url]"}) {
    l->setText(text);
    SDL_Surface* s = l->TestPicture(40, true);
    EXPECT_EQ(s, nullptr) << text;
    SDL_FreeSurface(s);
  }
  l->setText("1234567890");
  l->setMaxWidth(60);
  SDL_Surface* s = l->TestPicture(40, true);
  EXPECT_EQ(s, nullptr);
  SDL_FreeSurface(s);
}

// A count-up rasterises its text whole only until it is seen counting; the
// frames after are composed (and drawn as the whole rasterisation would).
TEST_F(GlyphCacheTest, ACountUpIsRasterisedWholeOnlyAtItsStart) {
  Fonts::Register("Test/Face", Fonts::kFallbackFile);
  auto* l = root_->AddChild<Label>("Count", "0", "Test/Face", 48.f);
  l->SetOutline(Color::black(), 3);
  renderer_->Render();
  const int64_t before = Label::rasterisations();
  constexpr int kFrames = 120;
  for (int frame = 1; frame <= kFrames; ++frame) {
    l->setText(FormatNumber(int64_t(frame) * 10337));
    engine_->StepFrames(1);
    renderer_->Render();
  }
  EXPECT_LE(Label::rasterisations() - before, 3);
  // the measure of a counting label comes from the cache too
  l->setText("1,240,440");
  renderer_->Render();
  const int64_t drawn = Label::rasterisations();
  EXPECT_GT(l->printedSize().x, 0);
  EXPECT_EQ(Label::rasterisations(), drawn);
  // a single change after it stopped is rasterised whole again
  engine_->StepFrames(5);
  l->setText("7");
  renderer_->Render();
  EXPECT_EQ(Label::rasterisations(), drawn + 1);
}

}  // namespace
