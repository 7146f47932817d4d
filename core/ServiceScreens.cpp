#include "core/ServiceScreens.h"

namespace {
ServiceScreens gDefaults;
ServiceScreens* gScreens = &gDefaults;
}  // namespace

ServiceScreens& ServiceScreens::Get() { return *gScreens; }
void ServiceScreens::Hand(ServiceScreens* s) { gScreens = s ? s : &gDefaults; }
