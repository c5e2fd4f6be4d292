/*
 * Starts a secpeer level peer at ZRS_SEC_OFF and hands its result back unchanged.
 */
#include "security_peer.h"

#include "secpeer.h"
#include "zrsec.h"

namespace rseditstation {

pid_t startSecurityOff() { return secpeer::startLevelPeer(ZRS_SEC_OFF, 0); }

}  // namespace rseditstation
