// A level that passes the checker, played a few hundred frames by the bot.
#include <unistd.h>

#include <string>

#include "FuzzTargets.h"
#include "app/Autoplay.h"
#include "board/LevelChecker.h"
#include "board/LevelData.h"
#include "engine/Resources.h"

namespace fuzz {

int LevelPlay(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto level = LevelData::FromJson(text);
  if (!level || FindLevelFault(*level)) return 0;
  // The bot plays level files, as the runner does.
  const std::string file = eng::Paths::DataDir() + "/play-" + std::to_string(getpid()) + ".json";
  if (!eng::WriteFileAtomic(file, text)) return 0;
  AutoplayOptions opt;
  opt.maxLevelFrames = 300;
  opt.thinkFrames = 1;
  (void)PlayLevels({file}, size, opt);
  ::unlink(file.c_str());
  return 0;
}

}  // namespace fuzz
