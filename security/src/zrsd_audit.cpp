// The daemon's audit handlers.
#include "zrsdaemon.h"

void zrsd_registerAuditHandlers() {}
