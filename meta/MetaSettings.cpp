/*
 * Reads and flips the music, sound-effect and notification settings. Each toggle writes the stored
 * key and the save record, and for the two sounds also the live flag in SoundManager. The sound
 * readers trust that flag first and use the record only without a SoundManager.
 */
#include "meta/MetaSettings.h"

#include "core/GameManager.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"

namespace MetaSettings {
namespace {

void Click(SoundManager* s) {
  if (s) s->PlayEffect("button_click");
}

void Store(const char* key, int value) {
  SecurityPlayerPrefs::SetInt(key, value);
  SecurityPlayerPrefs::Save();
}

GameData* Record() {
  GameManager* gm = Current<GameManager>();
  return gm ? &gm->GameData() : nullptr;
}

}  // namespace

bool MusicOn() {
  if (SoundManager* s = Current<SoundManager>()) return s->isBGM;
  GameData* d = Record();
  return d && d->Bg_Snd;
}

bool EffectsOn() {
  if (SoundManager* s = Current<SoundManager>()) return s->isEffect;
  GameData* d = Record();
  return d && d->Effect_Snd;
}

int Notification() {
  GameData* d = Record();
  // Without a record notifications count as on, whereas music and effects count as off.
  return d ? d->Notification : 1;
}

bool ToggleMusic() {
  SoundManager* s = Current<SoundManager>();
  const bool on = !MusicOn();
  if (s) s->isBGM = on;
  // Heard both when music goes on and when it goes off, unlike the click of the effects toggle.
  Click(s);
  if (s) {
    if (on) s->PlayBGM("intro_bgm", true, true, 0.5f);
    else s->StopBGM(false, 0.5f);
  }
  Store("isBGM", on ? 1 : 0);
  if (GameData* d = Record()) d->Bg_Snd = on;
  return on;
}

bool ToggleEffects() {
  SoundManager* s = Current<SoundManager>();
  const bool on = !EffectsOn();
  if (s) s->isEffect = on;
  // Comes after the flag is set, and only when switching on, so turning effects off stays silent.
  if (on) Click(s);
  Store("isEffect", on ? 1 : 0);
  if (GameData* d = Record()) d->Effect_Snd = on;
  return on;
}

std::optional<int> ToggleNotification() {
  GameData* d = Record();
  // Flips only 0 and 1. With any other value, or no record, nothing is stored and no click is
  // played.
  if (!d || (d->Notification != 0 && d->Notification != 1)) return std::nullopt;
  d->Notification = d->Notification == 0 ? 1 : 0;
  Store("notification", d->Notification);
  Click(Current<SoundManager>());
  return d->Notification;
}

}  // namespace MetaSettings
