#pragma once
// The three switches the side menu and the option popup share (music, sound
// effects, notifications). Each change is stored and written to disk at once.
#include <optional>

namespace MetaSettings {
// The new state of music (true: on).
bool ToggleMusic();
// The new state of sound effects. Switching them on plays the click after
// the switch, so it is heard; switching them off plays none.
bool ToggleEffects();
// The new notification value, or none (nothing changed) for a stored value
// other than 0 or 1.
std::optional<int> ToggleNotification();
bool MusicOn();
bool EffectsOn();
int Notification();
}  // namespace MetaSettings
