#include "core/ServiceRequests.h"

namespace {
ServiceRequests gNoServices;
ServiceRequests* gServices = &gNoServices;
}  // namespace

ServiceRequests& ServiceRequests::Get() { return *gServices; }
void ServiceRequests::Install(ServiceRequests* s) { gServices = s ? s : &gNoServices; }
