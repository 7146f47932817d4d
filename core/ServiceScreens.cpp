/*
 * Keeps an unowned pointer to the current screens, which must outlive their use.
 */
#include "core/ServiceScreens.h"

namespace {
ServiceScreens gDefaultScreens;
ServiceScreens* gScreens = &gDefaultScreens;
}  // namespace

ServiceScreens& ServiceScreens::Get() { return *gScreens; }
void ServiceScreens::Hand(ServiceScreens* s) { gScreens = s ? s : &gDefaultScreens; }
