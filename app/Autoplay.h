#pragma once
// The headless runner and the autoplay bot: levels played to their end through
// the real touch path (press on a piece, slide onto a neighbour, release),
// the bot choosing among the legal swaps with its own random stream (two
// pieces that combine are always swapped together). One line per level:
// outcome and cause, score, stars, moves used, shuffles, specials made,
// combinations, bonus-time pieces, star gold, frames. Every popup of the
// level is gone through as a player would: the goal banner tapped away, the
// result skipped and left by next (or exit), a continue declined, game over
// left for the map.
// A level that does not settle is stopped by a watchdog that names what holds
// it. The same seed prints the same lines on every run.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class LevelReader;
class MatchManager;
namespace eng { class Engine; class Random; }

struct AutoplayOptions {
  // Frames a level may stay unsettled (not idle, not ended) before the watchdog stops it.
  int settleFrames = 60 * 60;
  // Frames a whole level may take.
  int maxLevelFrames = 60 * 60 * 60;
  // Frames the bot waits while idle before it swaps (a person's pause).
  int thinkFrames = 2;
  // Tap bonus time's skip button as soon as it shows.
  bool skipBonusTime = true;
  // Use an unlocked booster in the last `boosterMovesLeft` moves of a level
  // whose goals are still open, one between two swaps, where it hits the most
  // goal cells (ties drawn from a stream of its own, so the swaps stay the
  // seed's); one in stock first, else a pack bought when the coins reach.
  bool useBoosters = true;
  int boosterMovesLeft = 3;
  uint64_t boosterSeed = 0;
  // Where the stages are read (null: the level driver's own reader), so that
  // a benchmark's rounds read each file once.
  LevelReader* levelReader = nullptr;
  // The looks stream seeded apart from the rules' (tests: no rule may follow it).
  std::optional<uint64_t> looksSeed;
};

struct LevelOutcome {
  std::string name;       // stage number or file name
  bool ended = false;     // cleared or lost (false: the watchdog stopped it, or it could not start)
  bool cleared = false;
  std::string cause;      // "goals met", or the fail cause
  int score = 0;
  int stars = 0;
  int movesUsed = 0;
  int moveLimit = 0;
  int shuffles = 0;
  int specialsMade = 0;   // special pieces made by matches
  int combinations = 0;   // swaps of two combining pieces
  int bonusPieces = 0;    // moves left turned into bonus pieces
  int gold = 0;           // star gold the result paid
  int specialBonus = 0;   // a special stage's first-clear coins
  int continuesOffered = 0;
  int boosters = 0;       // boosters used
  int packsBought = 0;    // booster packs bought for coins
  int tutorialPages = 0;  // tutorial pages skipped
  bool tappedNext = false;  // left the result by "next"
  int goldTotal = -1;     // the coin balance after the last level (set on the last outcome)
  int64_t frames = 0;
  std::string holds;      // what held a level the watchdog stopped
  bool boxFlew = false;   // the flying reward box came in this level (not printed)
};

// "1-10", "7", "1,3,5-6": the stage numbers, or nullopt for a malformed range.
std::optional<std::vector<int>> ParseStageRange(const std::string& range);

// Plays the stages of the range headless and prints a line per level to
// `out`. 0 when every level ended in a clear or a loss; 1 when the watchdog
// stopped one (or a level could not be read); 2 for a malformed range.
int RunAutoplay(const std::string& range, uint64_t seed, std::FILE* out = stdout, const AutoplayOptions& opt = {});
// The same for level files (fixture levels), played in the order given.
int RunAutoplayFiles(const std::vector<std::string>& files, uint64_t seed, std::FILE* out = stdout,
                     const AutoplayOptions& opt = {});
// The same, returning the outcomes instead of printing them.
std::vector<LevelOutcome> PlayLevels(const std::vector<std::string>& levels, uint64_t seed, const AutoplayOptions& opt);

// Plays a level the game has already started (the campaign) to its end,
// leaving a clear's result by next when `wantNext`, else by exit.
LevelOutcome PlayStartedLevel(eng::Engine& engine, MatchManager* mm, const std::string& name, eng::Random& bot,
                              const AutoplayOptions& opt, bool wantNext = false);

// The line printed for one level.
std::string FormatOutcome(const LevelOutcome& o);
// A notice in front (the store cannot be written) is read and closed by its
// OK, as a player would; true while one is shown.
bool CloseNotice();
// " (N packs bought)" after a booster count, or nothing for none.
std::string PacksBought(int packs);

// The scene of one level played by a person in the window (--level FILE or
// stage number): the board, the goal keeper and the popups; the level starts
// again when it ends. Register it with the engine and load it.
void BuildPlayScene(const std::string& levelArg);

// The first legal swap of the board, made through the cells' touch handlers
// (press, slide, release), so nothing else on the screen takes it; false when
// the board offers none. Benchmarks.
bool SwapFirstLegal(MatchManager* mm);
