// One input through the error element decoder as the receive path calls it:
// the first octet picks the error class (a service error, a processing
// failure, a get list error or a delete error, as the CMIS module's tables
// lay them out), the rest is the message whose first element is the error
// element. Whatever it holds, the decoder must end without reading past it,
// and what it accepts must be written again and read back the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/cmis_error_fixture.h"
#include "xmp_ber.h"

namespace errorfuzz {

inline int decodeOne(const uint8_t* data, size_t size) {
    static IMP_WS_TABLE* ws =
        cmiserr::registerCmisPackage() ? reinterpret_cast<IMP_WS_TABLE*>(mp_initialize()) : nullptr;
    if (!ws || size == 0) return 1;
    static const OM_uint8* const kClasses[] = {cmiserr::kServiceErrorOid, cmiserr::kProcessingFailureOid,
                                               cmiserr::kGetListErrorOid, cmiserr::kDeleteErrorOid};
    OM_object_identifier cls{10, const_cast<OM_uint8*>(kClasses[data[0] % 4])};
    std::vector<OM_uint8> octets(data + 1, data + size);
    IMP_OBJECT* o = nullptr;
    if (_mp_internal_create(&cls, OM_TRUE, ws, &o, OM_FALSE, OM_TRUE) != OM_SUCCESS) return 1;
    IMP_DECODE d;
    _mp_decode_buffer_init(octets.data(), static_cast<OM_uint32>(octets.size()), &d, OM_TRUE);
    OM_return_code rc = _mp_ber_id_decode(&d);
    if (rc == OM_SUCCESS) rc = _mp_ber_error_decode(&d, o, d.id_type);
    _mp_decode_buffer_free(&d);
    if (rc == OM_SUCCESS) {
        IMP_ENCODE e;
        if (_mp_encode_buffer_init(&e, 0, OM_TRUE) == OM_SUCCESS) {
            if (_mp_ber_error_encode(o, &e) == OM_SUCCESS) {
                IMP_OBJECT* again = nullptr;
                if (_mp_internal_create(&cls, OM_TRUE, ws, &again, OM_FALSE, OM_TRUE) == OM_SUCCESS) {
                    IMP_DECODE d2;
                    _mp_decode_buffer_init(e.penc_start, e.next, &d2, OM_TRUE);
                    OM_return_code rc2 = _mp_ber_id_decode(&d2);
                    if (rc2 == OM_SUCCESS) rc2 = _mp_ber_error_decode(&d2, again, d2.id_type);
                    _mp_decode_buffer_free(&d2);
                    _mp_internal_delete(again, OM_TRUE);
                    if (rc2 != OM_SUCCESS) __builtin_trap();  // what was written must read back
                }
            }
            _mp_encode_buffer_free(&e);
        }
    }
    _mp_internal_delete(o, OM_TRUE);
    return rc == OM_SUCCESS ? 0 : 1;
}

}  // namespace errorfuzz
