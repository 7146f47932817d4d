/*
 * Keeps an unowned pointer to the services in use, so a handed-in object must outlive its use
 * here.
 */
#include "core/ServiceRequests.h"

#include "engine/Engine.h"

namespace {
ServiceRequests gNoServices;
ServiceRequests* gServices = &gNoServices;
}  // namespace

ServiceRequests& ServiceRequests::Get() { return *gServices; }
void ServiceRequests::Hand(ServiceRequests* s) { gServices = s ? s : &gNoServices; }

void ServiceRequests::Quit() {
  if (eng::Engine* e = eng::Engine::Get()) e->Quit();
}
