// One input through the xmpcfg.dat reader, as a file and as a search list:
// whatever it holds, the reader must end, apply only accepted values, and
// hand over identifiers that convert back to text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "xmp_at.h"
#include "xmp_config.h"

inline void xmpcfgTakePackage(void* context, OM_object_identifier* poid, const char* module, bool) {
    char* text = nullptr;
    if (at_oid_to_str(*poid, &text) != OM_SUCCESS || module == nullptr || *module == '\0') ++*static_cast<int*>(context);
    at_free(text);
    at_free(poid->elements);
}

inline int xmpcfgReadOne(const uint8_t* data, size_t size) {
    int bad = 0;
    std::string copy(reinterpret_cast<const char*>(data), size);
    FILE* f = size ? fmemopen(&copy[0], copy.size(), "r") : nullptr;
    if (f != nullptr) {
        MpConfigSettings s;
        _mp_config_read(f, &s, xmpcfgTakePackage, &bad);
        std::fclose(f);
        // Every setting holds its default or a value the table accepts.
        if (s.confirm_requestor_thread != 0 && s.confirm_requestor_thread != 1) ++bad;
        if (s.om_put_atomic != 0 && s.om_put_atomic != 1) ++bad;
        if (s.long_string_threshold != 0 && s.long_string_threshold < 1024) ++bad;
        if (s.mp_wait_indefinite_timeout < 0 || s.mp_wait_indefinite_timeout > 999999) ++bad;
        if (s.max_objects < 0 || s.max_outstanding_operations < 0 || s.response_timeout < 0) ++bad;
    }
    std::string list(copy.c_str());
    std::vector<std::string> candidates = _mp_config_candidates(list.c_str());
    if (candidates.empty() || candidates.back() != MP_CONFIG_FILE) ++bad;
    return bad;
}
