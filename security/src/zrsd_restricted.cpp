// The daemon's restricted handlers.
#include "zrsdaemon.h"

void zrsd_registerRestrictedHandlers() {}
