// The command line of the two removal tools (trap formats and alerts): an
// enterprise by name (-n) or identifier (-i), or a format by label (-l), with
// optional trap numbers.
#pragma once

#include <cstdint>

#include "qzwtrapconf.h"

struct TrapDelRequest {
    const char* name = nullptr;   // -n
    ObjectID oid[QZE_MAX_OID];    // -i
    int oidLen = 0;
    const char* label = nullptr;  // -l
    bool haveGeneric = false;
    int generic = 0;
    uint32_t specific = 0;
    bool haveSpecific = false;
};

// Reads the options; every refusal prints its text (and the usage) and ends
// the program. labelWithNumbers: -l may come with -g and -s (the alert tool).
TrapDelRequest readTrapDelOptions(int argc, char** argv, bool labelWithNumbers);

// The enterprise the request names: the first whose name begins with -n, the
// one with the -i identifier, or the one of the -l format. Null when none.
enterprise_info* findRequestedEnterprise(const TrapDelRequest& r);

// Unlinks the enterprise from the list and frees it with its formats.
void removeEnterprise(enterprise_info* e);

// Writes the alert file; a failure prints its text and ends with status 1.
void writeAlertsOrExit();
