// The map program's message catalogue, used by the map program and its tools.
#include "qzcat.h"

QZ_DEFINE_MSG_CATALOG(_qzwMsg, "qzw.cat", Program)
