#include "engine/Stretch.h"

#include <algorithm>
#include <vector>

namespace eng {
namespace {

constexpr int kBits = 7;  // of a weight
constexpr int kOne = 1 << kBits;

// Where each scaled pixel samples along one side: a 16.16 start and step,
// and how many pixels at each end take the edge pixel alone.
struct Axis {
  int start = 0, step = 0, before = 0, after = 0;
};
Axis AxisOf(int src, int dst) {
  Axis a;
  a.step = int((uint32_t(src) << 16) / uint32_t(dst));
  // the first pixel's centre, rounded as the renderer rounds it
  const int64_t half = int64_t(a.step) * 0x8000;
  a.start = int((half + 0x8000) >> 16) - 0x8000;
  int fp = a.start;
  for (int i = 0; i < dst; ++i, fp += a.step) {
    if (fp < 0) ++a.before;
    else if (int(uint32_t(fp) >> 16) > src - 2) ++a.after;
  }
  return a;
}
// The sample of scaled pixel `i`: the first of the two source pixels and the
// second one's weight (0 at an edge, where it is the edge pixel alone).
struct Sample {
  int index = 0, weight = 0;
};
Sample SampleOf(const Axis& a, int i, int src, int dst) {
  if (i < a.before) return {0, 0};
  if (i >= dst - a.after) return {src - 1, 0};
  const int fp = a.start + i * a.step;
  return {int(uint32_t(fp) >> 16), int((uint32_t(fp) >> (16 - kBits)) & (kOne - 1))};
}

}  // namespace

bool StretchPart(const uint32_t* src, int sw, int sh, int srcPitch, int w, int h, const SDL_Rect& part, uint32_t* out) {
  constexpr int kMost = 0xFFFF;  // the renderer scales nothing larger
  if (!src || sw <= 0 || sh <= 0 || w <= 0 || h <= 0 || sw > kMost || sh > kMost || w > kMost || h > kMost ||
      part.w <= 0 || part.h <= 0 || part.x < 0 || part.y < 0 || part.x + part.w > w || part.y + part.h > h)
    return false;
  const Axis across = AxisOf(sw, w), down = AxisOf(sh, h);
  std::vector<Sample> columns(size_t(part.w));
  for (int x = 0; x < part.w; ++x) columns[size_t(x)] = SampleOf(across, part.x + x, sw, w);
  // a row's two source rows weighted, per channel, before the columns are
  std::vector<uint16_t> mixed(size_t(sw) * 4);
  for (int y = 0; y < part.h; ++y) {
    const Sample row = SampleOf(down, part.y + y, sh, h);
    const auto* r0 = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + size_t(row.index) * size_t(srcPitch));
    const auto* r1 = row.weight ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(r0) + srcPitch) : r0;
    const uint32_t w1 = uint32_t(row.weight), w0 = uint32_t(kOne - row.weight);
    // only the source columns this part samples
    const int c0 = columns.front().index, c1 = std::min(sw - 1, columns.back().index + 1);
    for (int c = c0; c <= c1; ++c)
      for (int k = 0; k < 4; ++k)
        mixed[size_t(c) * 4 + size_t(k)] = uint16_t(((r0[c] >> (8 * k)) & 0xFF) * w0 + ((r1[c] >> (8 * k)) & 0xFF) * w1);
    uint32_t* o = out + size_t(y) * size_t(part.w);
    for (int x = 0; x < part.w; ++x) {
      const Sample col = columns[size_t(x)];
      const uint16_t* a = &mixed[size_t(col.index) * 4];
      const uint16_t* b = col.weight ? a + 4 : a;
      const uint32_t f1 = uint32_t(col.weight), f0 = uint32_t(kOne - col.weight);
      uint32_t p = 0;
      for (int k = 0; k < 4; ++k) p |= ((uint32_t(a[k]) * f0 + uint32_t(b[k]) * f1) >> (2 * kBits)) << (8 * k);
      o[x] = p;
    }
  }
  return true;
}

}  // namespace eng
