// The daemon's query handlers.
#include "zrsdaemon.h"

void zrsd_registerQueryHandlers() {}
