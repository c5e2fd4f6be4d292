// The codec's tests: the classes of ber_classes.h registered, and helpers
// that encode an object to octets and decode octets to an object.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ber_classes.h"
#include "ber_octets.h"
#include "mpapi_int.h"
#include "xmp_ber.h"
#include "xom_fixture.h"

namespace bertest {

// Runs before every test of the fixture, so it relies on the helper registering the package a
// single time per process.
inline void registerPackage() { xomtest::registerPackageOnce<kPackage>(); }

inline const OM_object_identifier kBer{2, const_cast<char*>("\x51\x01")};

// Tests turn an object into octets with encode, octets into an object with decode, and then look
// at values straight in the object's record, without going through om_get.
class Codec : public xomtest::XomTest {
protected:
    void SetUp() override {
        // Comes before the base fixture's SetUp, so that whatever is set up there finds the
        // classes already registered.
        registerPackage();
        xomtest::XomTest::SetUp();
    }
    // The octets om_encode gives for an object.
    Bytes encode(OM_private_object o, OM_return_code want = OM_SUCCESS) {
        OM_private_object e = nullptr;
        OM_return_code rc = om_encode(o, kBer, &e);
        EXPECT_EQ(rc, want);
        // Looks at rc and not at want: an unexpected failure also returns empty octets and never
        // reads from a null object.
        if (rc != OM_SUCCESS) {
            EXPECT_EQ(e, nullptr);
            return {};
        }
        const OM_string* s = stringSlot(e, OM_OBJECT_ENCODING);
        // Copied out because s points into e, which the next line deletes.
        Bytes out(static_cast<OM_uint8*>(s->elements), static_cast<OM_uint8*>(s->elements) + s->length);
        om_delete(e);
        return out;
    }
    // om_decode of octets said to encode an object of class c.
    OM_return_code decode(const OM_object_identifier& c, const Bytes& octets, OM_private_object* out) {
        *out = nullptr;
        // Carries the class and the octets to om_decode. The rules are not put, so they stay as
        // the new object has them.
        OM_private_object e = make(xomtest::oid(IMP_D_OM_C_ENCODING, 6), OM_TRUE);
        // Kept with its length, so zero octets survive. Both strings must live until om_put has
        // read the descriptors.
        std::string text(octets.begin(), octets.end());
        std::string klass(static_cast<char*>(c.elements), c.length);
        xomtest::Source s{xomtest::lenDesc(OM_OBJECT_CLASS, klass, OM_S_OBJECT_IDENTIFIER_STRING),
                          xomtest::lenDesc(OM_OBJECT_ENCODING, text, OM_S_ENCODING_STRING)};
        EXPECT_EQ(om_put(e, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        OM_return_code rc = om_decode(e, out);
        om_delete(e);
        return rc;
    }
    // The address lies inside the object's record, so it is of use only while the object lives
    // unchanged. intOf and stringSlot do not check presence; where a value may be absent, call has
    // first.
    static void* slot(OM_object o, OM_type t, bool* present = nullptr) {
        OM_uint32 index = 0, p = 0;
        void* addr = nullptr;
        EXPECT_EQ(_mp_type_query(rec(o), t, &index, &p, &addr), OM_SUCCESS);
        if (present) *present = p != 0;
        return addr;
    }
    static bool has(OM_object o, OM_type t) {
        bool p = false;
        slot(o, t, &p);
        return p;
    }
    static const OM_string* stringSlot(OM_object o, OM_type t) { return static_cast<const OM_string*>(slot(o, t)); }
    static OM_sint32 intOf(OM_object o, OM_type t) { return *static_cast<OM_sint32*>(slot(o, t)); }
    static std::string textOf(OM_object o, OM_type t) { return xomtest::str(*stringSlot(o, t)); }
    void put(OM_private_object o, std::initializer_list<OM_descriptor> d) {
        xomtest::Source s(d);
        // A fatal check ends only this helper; the calling test carries on.
        ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    }
};

}  // namespace bertest
