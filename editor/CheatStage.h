#pragma once
// The developers' cheat panel of the game scene: hidden until its access code
// is typed; its reset puts the progress back to that of a first run. Also the
// test mode that opens stages at start-up, in developer builds only.
#include <string>

#include "engine/Node.h"

class GameManager;

class CheatStage : public eng::Node {
 public:
  // Settings: the access code's salted hash (hex SHA-256 of salt followed by
  // the code) and its salt; the test mode and its highest stage.
  static constexpr const char* kHashSetting = "cheat.accessCodeHash";
  static constexpr const char* kSaltSetting = "cheat.accessCodeSalt";
  static constexpr const char* kTestModeSetting = "cheat.testMode";
  static constexpr const char* kOpenStageSetting = "cheat.openStage";
  static constexpr int kResetStages = 600;

  static std::string HashAccessCode(const std::string& salt, const std::string& code);
  // Whether the typed text is the access code; false while no code is set.
  static bool IsAccessCode(const std::string& typed);
  static bool IsDeveloperBuild();
  // Developer builds: the test-mode values from the settings onto the game manager.
  static void ApplyTestModeSettings(GameManager& gm);

  // Shows the panel when the text is the access code; otherwise nothing.
  void SubmitPassword(const std::string& text);
  // Progress back to a first run, written to disk at once; the running
  // record is read again so that no later save brings the old one back.
  static void OnClickReSet(GameManager* gm);
  void OnClickClose();

  eng::Handle<eng::Node> panel;  // the panel's contents, hidden at first
};
