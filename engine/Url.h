#pragma once
// Opens a web or mail address in the desktop's handler (xdg-open), started with
// an argument list and never through a shell. Only http, https and mailto
// addresses are opened. Headless runs and tests record the address instead.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Url {
 public:
  // True when the address was accepted (opened or recorded).
  static bool Open(std::string_view url);
  static bool IsAllowed(std::string_view url);

  // Record instead of launching. Without a call the opener records when there is
  // no display (no DISPLAY/WAYLAND_DISPLAY, or SDL's offscreen/dummy video).
  static void SetRecording(bool on);
  static bool recording();
  static const std::vector<std::string>& Opened();
  static void ClearOpened();
};

}  // namespace eng
