#pragma once
// What a frame's draw calls change of the last frame's picture: the areas to
// draw again, found by comparing the two frames' calls (engine/DrawCall.h).
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/DrawCall.h"

namespace eng {

class ChangeFinder {
 public:
  // room for a turning light's bands beside what else moves
  static constexpr size_t kMaxAreas = 24;
  // Whether two calls of two frames draw the same pixels.
  static bool Same(const DrawCall& a, const DrawFrame& fa, const DrawCall& b, const DrawFrame& fb);
  // The areas `cur` draws differently from `last`. `dim`, `dimAt`: this and
  // the last frame's place of a popup's dim among their calls (-1: none);
  // the changes of calls under it are told in underDim().
  void Find(const DrawFrame& cur, const DrawFrame& last, long dim, long dimAt);
  // The place of a popup's dim among the frame's calls, the last
  // translucent fill over all of `output` (-1: none).
  static long DimAt(const DrawFrame& f, const SDL_Rect& output);
  // All of `output` changed.
  void Whole(const SDL_Rect& output);
  // Whether this frame's dim is the last frame's, kept in its place.
  bool DimHeld(long dim, long dimAt) const;
  // `cut`: an area overlapping another may be added as its parts outside it.
  void Add(SDL_Rect r, bool cut = true);
  std::vector<SDL_Rect>& areas() { return dirty_; }
  // The changes not a slow decoration's, before they are joined into areas.
  const std::vector<SDL_Rect>& followed() const { return followedAreas_; }
  const std::vector<SDL_Rect>& underDim() const { return underDim_; }
  // Pictures turned on since the last frame, each alike in both but for its
  // angle (and its place by a hair): their places among this frame's calls
  // and the last one's.
  struct Turned {
    long at, was;
  };
  const std::vector<Turned>& turned() const { return turned_; }
  // Every change found, each with the one of turned() it is of (-1: none).
  const std::vector<std::pair<long, SDL_Rect>>& changes() const { return changes_; }
  // What a change of a call's pixels `r` leaves to be drawn again: less
  // what calls after it (`at` in its frame) cover and keep from frame to
  // frame (`covers`: their places and covers, in order).
  // `out`: the pieces of it, none when all of it is hidden.
  static void Unhidden(SDL_Rect r, long at, const std::vector<std::pair<long, SDL_Rect>>& covers,
                       std::vector<SDL_Rect>& out);
  // Where a change of `c` may lie: its bounds, or for a turned copy the bands
  // of them it reaches.
  static void Reach(const DrawCall& c, std::vector<SDL_Rect>& out);
  // Whether `c` is drawn by our own turned copy, as Reach takes it.
  static bool OwnTurned(const DrawCall& c);
  // Pixels of `within` under at least one of `rects`.
  static int64_t UnionArea(const std::vector<SDL_Rect>& rects, const SDL_Rect& within);

 private:
  std::vector<SDL_Rect> dirty_, pieces_, followedAreas_, underDim_, reach_;
  std::vector<Turned> turned_;
  std::vector<std::pair<long, SDL_Rect>> changes_;
  // of each call of this and the last frame: its place in turned_ (-1: none)
  std::vector<long> turnedAt_, turnedOf_;
  int64_t waste_ = 4;  // a union adding more than 1 / waste_ of two areas' pixels is cut
  std::vector<std::pair<long, SDL_Rect>> coversCur_, coversLast_;
  std::vector<std::pair<size_t, size_t>> byHash_;
  std::vector<char> taken_, keep_;
  std::vector<long> match_, tails_, tailAt_, prev_, chain_;
};

}  // namespace eng
