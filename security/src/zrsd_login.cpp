// The daemon's login handlers.
#include "zrsdaemon.h"

void zrsd_registerLoginHandlers() {}
