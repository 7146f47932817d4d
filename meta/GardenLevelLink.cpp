#include "meta/GardenLevelLink.h"

#include "engine/Debug.h"
#include "meta/GardenPop.h"
#include "meta/GardenStore.h"

GardenLevelLink::GardenLevelLink() : next_(&EndOfLevelReports::Get()) { EndOfLevelReports::Install(this); }

GardenLevelLink::~GardenLevelLink() {
  if (&EndOfLevelReports::Get() == this) EndOfLevelReports::Install(next_);
}

void GardenLevelLink::AddMyAir(const Decimal& air) {
  if (GardenPop* g = GardenPop::instance.get()) {
    g->AddMyAir(air);
    return;
  }
  // No garden in this scene: the stored balance takes the air directly.
  eng::Debug::LogWarning("GardenLevelLink: no garden; the bonus air goes to the stored balance");
  GardenStore::SaveMyAir(Decimal::AddSaturating(GardenStore::LoadMyAir(), air));
}

void GardenLevelLink::SaveMyAir() {
  if (GardenPop* g = GardenPop::instance.get())
    g->SaveMyAir();
  else
    GardenStore::Flush();
}
