// The daemon's distrib handlers.
#include "zrsdaemon.h"

void zrsd_registerDistributionHandlers() {}
