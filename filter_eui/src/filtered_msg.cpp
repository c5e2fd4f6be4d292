// The filter editor's message catalogue.
#include "qzcat.h"

QZ_DEFINE_MSG_CATALOG(_filteredMsg, "filtered.cat", Program)
