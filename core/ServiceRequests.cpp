#include "core/ServiceRequests.h"

namespace {
ServiceRequests gNoServices;
ServiceRequests* gServices = &gNoServices;
}  // namespace

ServiceRequests& ServiceRequests::Get() { return *gServices; }
void ServiceRequests::Hand(ServiceRequests* s) { gServices = s ? s : &gNoServices; }
