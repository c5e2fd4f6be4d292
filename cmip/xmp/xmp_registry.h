// The registry's helpers beside the routines of xmp_tables.h.
#pragma once

#include "xmp_tables.h"

// Where package modules are found, and nowhere else.
#define MP_PACKAGE_MODULE_DIR "/usr/QZ/lib"

#include <string>

namespace mpapi {
// The POSTMASTER_PASSWORD setting, empty unless xmpcfg.dat names one.
std::string& postmasterPassword();
}  // namespace mpapi

extern "C" {

// The bucket of an identifier with an explicit length: the exclusive-or of
// its last four octets (all of them when it has four or fewer).
OM_uint32 _mp_oid_bucket(const OM_object_identifier* poid);

// TRUE for a module name of letters, digits, "_" and "-" (and not too long).
OM_boolean _mp_module_name_valid(const char* pdll_name);

}  // extern "C"
