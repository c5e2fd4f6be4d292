// The security service for the editor's program tests, apart from the X
// headers (the security library's Boolean is not X's).
#pragma once

#include <sys/types.h>

namespace rseditstation {

// A service that answers "security off" to one client, which is then
// authorized for everything; the pid, or -1.
pid_t startSecurityOff();

}  // namespace rseditstation
