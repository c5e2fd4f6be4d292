// One input through the BER decoder of objects. The first octet picks the
// class, among every concrete class the workspace's built-in packages
// describe, and the mode: as om_decode reads an encoding, or as the receive
// path reads a postmaster message (ANY values in their postmaster forms).
// First octets 0xFE and 0xFF pick a class whose ANY values are in the two
// postmaster modes, the wrapper and the tag-driven one, which no built-in
// class has both of.
// The rest is the encoding. Whatever it holds, the decoder must end without
// reading past it, and what it accepts through om_decode must encode and
// decode again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/ber_classes.h"
#include "mpapi_int.h"
#include "xmp_ber.h"

namespace berfuzz {

inline std::vector<const IMP_PACKAGE_CLASS_ENTRY*> concreteClasses(IMP_WS_TABLE* pws) {
    std::vector<const IMP_PACKAGE_CLASS_ENTRY*> out;
    for (LINK_element* e = pws->ppackage_ll ? pws->ppackage_ll->next : nullptr; e; e = e->next) {
        const IMP_PACKAGE_ENTRY* pt = reinterpret_cast<IMP_PACKAGE_FEATURE*>(e)->ppt;
        if (!pt) continue;
        for (OM_uint32 i = 0; i < pt->num_class; i++)
            if (pt->pclass_tbl[i] && pt->pclass_tbl[i]->pdata) out.push_back(pt->pclass_tbl[i]);
    }
    return out;
}

// A workspace of the built-in packages, and the test package beside them.
inline OM_workspace workspace() {
    static OM_workspace ws = [] {
        OM_workspace first = mp_initialize();
        if (first) {
            OM_object_identifier id = bertest::kPackage.oid;
            _mp_package_feature_add(&id, bertest::kPackage.pname, &bertest::kPackage);
            mp_shutdown(first);
        }
        return mp_initialize();
    }();
    return ws;
}

inline bool builtIn(const IMP_PACKAGE_CLASS_ENTRY* ce) {
    for (const IMP_PACKAGE_CLASS_ENTRY* t : bertest::kClasses)
        if (t == ce) return false;
    return true;
}

inline int decodeOne(const uint8_t* data, size_t size) {
    static OM_workspace ws = workspace();
    static std::vector<const IMP_PACKAGE_CLASS_ENTRY*> classes = [] {
        std::vector<const IMP_PACKAGE_CLASS_ENTRY*> all = concreteClasses(reinterpret_cast<IMP_WS_TABLE*>(ws)), out;
        for (const IMP_PACKAGE_CLASS_ENTRY* ce : all)
            if (builtIn(ce)) out.push_back(ce);
        return out;
    }();
    if (!ws || classes.empty() || size == 0) return 1;
    const IMP_PACKAGE_CLASS_ENTRY* ce =
        data[0] >= 0xFE ? &bertest::kPmEntry : classes[(data[0] >> 1) % classes.size()];
    bool postmaster = data[0] & 1;
    std::vector<OM_uint8> octets(data + 1, data + size);
    OM_uint32 n = static_cast<OM_uint32>(octets.size());
    int bad = 0;
    if (postmaster) {
        IMP_OBJECT* o = nullptr;
        if (_mp_internal_create(&ce->subclass, OM_FALSE, reinterpret_cast<IMP_WS_TABLE*>(ws), &o, OM_FALSE,
                                OM_TRUE) != OM_SUCCESS)
            return 1;
        IMP_DECODE d;
        if (_mp_decode_buffer_init(octets.data(), n, &d, OM_TRUE) == OM_SUCCESS) {
            bad = _mp_ber_obj_decode(&d, o, OM_TRUE) != OM_SUCCESS;
            _mp_decode_buffer_free(&d);
        }
        _mp_internal_delete(o, OM_TRUE);
        return bad;
    }
    OM_private_object e = nullptr;
    OM_object_identifier enc_class{6, const_cast<OM_uint8*>(IMP_D_OM_C_ENCODING)};
    if (om_create(enc_class, OM_TRUE, ws, &e) != OM_SUCCESS) return 1;
    OM_descriptor src[3] = {};
    src[0].type = OM_OBJECT_CLASS;
    src[0].syntax = OM_S_OBJECT_IDENTIFIER_STRING;
    src[0].value.string = ce->subclass;
    src[1].type = OM_OBJECT_ENCODING;
    src[1].syntax = OM_S_ENCODING_STRING;
    src[1].value.string = OM_string{n, octets.data()};
    om_put(e, OM_REPLACE_ALL, src, nullptr, 0, 0);
    OM_private_object back = nullptr;
    if (om_decode(e, &back) == OM_SUCCESS) {
        OM_object_identifier ber{2, const_cast<char*>("\x51\x01")};
        OM_private_object again = nullptr;
        OM_return_code rc = om_encode(back, ber, &again);
        if (rc == OM_SUCCESS) {
            OM_private_object twice = nullptr;
            if (om_decode(again, &twice) != OM_SUCCESS) bad = 2;
            if (twice) om_delete(twice);
            om_delete(again);
        }
        om_delete(back);
    } else {
        bad = 1;
    }
    om_delete(e);
    return bad;
}

}  // namespace berfuzz
