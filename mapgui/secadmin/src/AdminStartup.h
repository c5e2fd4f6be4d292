// The checks zrsec_admin makes before it opens any window: the program's
// authorization, the security level (with the server connection it needs
// while security is off) and the daemon's word that this connection may
// administer the profiles.
#pragma once

#include <stdio.h>

namespace zrsadmin {

struct StartupResult {
    int exitStatus = 0;   // 0: go on; otherwise the program's exit status
    int level = 0;        // the level zrs_isSecOn gave
};

// On a client station the program runs on the security server instead
// (the remote launcher ends this process); when the launcher returns, the
// start goes on here, through the checks below.
void launchOnServerIfClient(int argc, char** argv);

// Runs the checks, writing their refusals to err; on a refusal the security
// context is deleted before it returns.
StartupResult runStartupChecks(FILE* err);

}  // namespace zrsadmin
