/*
 * Get returns the object last handed in, which is not owned here, or a static default while there
 * is none.
 */
#include "core/FramePort.h"

#include "engine/Device.h"

namespace {
FramePort gDefaults;
FramePort* gHanded = nullptr;
}  // namespace

FramePort& FramePort::Get() { return gHanded ? *gHanded : gDefaults; }
void FramePort::Hand(FramePort* p) { gHanded = p; }

bool FramePort::IsOnline() { return eng::Device::IsOnline(); }
std::string FramePort::GetLanguage() { return eng::Device::GetLanguage(); }
