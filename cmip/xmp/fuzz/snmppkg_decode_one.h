// One input through the SNMPv1 PDU decoder into the SNMP package's own
// classes, as the receive path decodes a confirmation or a trap: a trap PDU
// into an MP_C_SNMP_TRAP_ARGUMENT, any other into an MP_C_SNMP_GET_RESULT
// (a response with an error status becoming a service error). The package
// methods then build variable bindings, syntaxes and addresses from what
// the octets hold; whatever that is, nothing may be read past the octets,
// leaked, or left that cannot be deleted.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "mpapi_int.h"
#include "xmp_ber.h"
#include "xmp_saf.h"
#include "xmp_snmp.h"

namespace snmppkgfuzz {

// The built module, loaded from where the build left it.
inline IMP_WS_TABLE* workspace() {
    static IMP_WS_TABLE* ws = [] {
        void* module = dlopen(XMP_SNMPPKG_FILE, RTLD_NOW | RTLD_LOCAL);
        const auto* table = module ? static_cast<const IMP_PACKAGE_ENTRY*>(dlsym(module, "_snmp_pkg_table")) : nullptr;
        if (!table) {
            std::fprintf(stderr, "the SNMP package module %s did not load\n", XMP_SNMPPKG_FILE);
            return static_cast<IMP_WS_TABLE*>(nullptr);
        }
        OM_workspace first = mp_initialize();
        if (!first) return static_cast<IMP_WS_TABLE*>(nullptr);
        OM_object_identifier id = table->oid;
        _mp_package_feature_add(&id, table->pname, table);
        mp_shutdown(first);
        return reinterpret_cast<IMP_WS_TABLE*>(mp_initialize());
    }();
    return ws;
}

inline int decodeOne(const uint8_t* data, size_t size) {
    IMP_WS_TABLE* ws = workspace();
    if (!ws) return 1;
    std::vector<OM_uint8> octets(data, data + size);
    static const OM_uint8 kResult[10] = XMP_SNMP_CLASS_OID(3005);
    static const OM_uint8 kTrap[10] = XMP_SNMP_CLASS_OID(3010);
    bool trap = size > 0 && (data[0] & 0x1F) == 4;
    OM_object_identifier cls{10, const_cast<OM_uint8*>(trap ? kTrap : kResult)};
    IMP_OBJECT* o = nullptr;
    if (_mp_internal_create(&cls, OM_TRUE, ws, &o, OM_FALSE, OM_TRUE) != OM_SUCCESS) return 1;
    IMP_DECODE d;
    _mp_decode_buffer_init(octets.data(), static_cast<OM_uint32>(octets.size()), &d, OM_TRUE);
    P_OP_RSP ctrl{};
    OM_return_code rc = _mp_ber_id_decode(&d);
    if (rc == OM_SUCCESS) rc = _mp_ber_snmp_decode(&d, &o, &ctrl);
    _mp_decode_buffer_free(&d);
    if (o) _mp_internal_delete(o, OM_TRUE);
    return rc == OM_SUCCESS ? 0 : 1;
}

}  // namespace snmppkgfuzz
