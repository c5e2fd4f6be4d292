// The daemon's admin handlers.
#include "zrsdaemon.h"

void zrsd_registerAdminHandlers() {}
