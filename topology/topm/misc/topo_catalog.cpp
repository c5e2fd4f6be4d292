/*
 * Defines the message catalogue and hands out its descriptor.
 */
#include "topo_format.h"

QZ_DEFINE_MSG_CATALOG(_qz_ipMsg, "qz_ip.cat", Program)

nl_catd ipCatalog() {
    return ___qz_ipMsg_fd__();
}
