/*
 * Passes the level's bonus air to GardenPop's static calls, which work with or without a garden in
 * the scene.
 */
#include "meta/GardenLevelLink.h"

#include "meta/GardenPop.h"

GardenLevelLink::GardenLevelLink() : next_(&EndOfLevelReports::Get()) { EndOfLevelReports::Install(this); }

GardenLevelLink::~GardenLevelLink() {
  if (&EndOfLevelReports::Get() == this) EndOfLevelReports::Install(next_);
}

void GardenLevelLink::AddMyAir(const Decimal& air) { GardenPop::AddBonusAir(air); }

void GardenLevelLink::SaveMyAir() { GardenPop::SaveBonusAir(); }
