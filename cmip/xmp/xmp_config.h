// Reading xmpcfg.dat: its [CONFIG] settings and its [PACKAGE] lines. The
// reader is separate from what the registry does with a package line, so
// that it can be driven with any file (tests, the fuzz target).
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "xom.h"

// The process-wide settings the file may change; the defaults are the
// library's own.
struct MpConfigSettings {
    OM_sint32 confirm_requestor_thread = 1;    // CONFIRM_RESPONSE_THREAD
    OM_sint32 long_string_threshold = 4096;    // LONG_STRING_THRESHOLD
    OM_sint32 max_objects = 0;                 // MAX_OBJECTS
    OM_sint32 max_outstanding_operations = 2000;  // MAX_OUTSTANDING_OPERATIONS
    OM_sint32 mp_wait_indefinite_timeout = 60;    // MP_WAIT_INDEFINITE_TIMEOUT
    OM_sint32 om_put_atomic = 1;               // OM_PUT_PROCESSING
    OM_sint32 response_timeout = 600;          // RESPONSE_TIMEOUT
    // POSTMASTER_PASSWORD: the text a bind sends the postmaster; our pmd
    // knows a peer from the kernel and does not look at it.
    std::string postmaster_password;
};

// One usable [PACKAGE] line: its identifier (made by at_str_to_oid, owned by
// the callee from then on), its module name, and whether PRELOAD was given.
typedef void (*MpConfigPackageLine)(void* context, OM_object_identifier* poid, const char* module, bool preload);

// Reads the file from its current position to its end. Settings not named,
// or given a refused value, stay as they were.
void _mp_config_read(FILE* file, MpConfigSettings* settings, MpConfigPackageLine onPackage, void* context);

// Applies one key and its value token (null: the line had none); false when
// the key is not a setting.
bool _mp_config_apply(MpConfigSettings* settings, const char* key, const char* value);

// The files tried for xmpcfg.dat, in order: each element of the search list
// (LAN_ZORVANE_PATH's value, split at ";") joined to "xmpcfg.dat", then the
// installation's own. The current directory is never on it.
std::vector<std::string> _mp_config_candidates(const char* search_list);

// The installation's configuration file.
#define MP_CONFIG_FILE "/usr/QZ/conf/xmpcfg.dat"
