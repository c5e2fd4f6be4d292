/*
 * Thin forwards to secpeer; before a peer starts, the socket directory is made, parent first, and
 * an existing one will do.
 */
#include "SecurityPeer.h"

#include <sys/stat.h>

#include "secpeer.h"

namespace records {

pid_t startLevelPeer(int level) {
    mkdir("/usr/QZ", 0755);
    mkdir("/usr/QZ/sockets", 0755);
    return secpeer::startLevelPeer(level, 0);
}

int reapPeer(pid_t peer) { return secpeer::reap(peer); }

int inOwnProcess(const std::function<int()>& body) { return secpeer::inClient(body); }

}  // namespace records
