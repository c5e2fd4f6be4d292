// The error element of a postmaster error message: each CMIS error class and
// each rule of a service error's parameter written to its golden octets and
// read back to an object that writes the same octets; what cannot be written
// writes nothing, and malformed elements are refused with their codes.
#include <functional>

#include "ber_fixture.h"
#include "cmis_error_fixture.h"

using namespace bertest;
using namespace cmiserr;
using xomtest::intDesc;
using xomtest::objDesc;
using xomtest::strDesc;

namespace {

// Fixture for error elements. The helpers build a private error object, pass it to
// _mp_ber_error_encode or read one back through _mp_ber_error_decode. Each object they return
// belongs to the test, which must om_delete it.
class ErrorElements : public Codec {
protected:
    void SetUp() override {
        // Registration runs before the base set-up. A failing ASSERT returns from SetUp at once,
        // so Codec::SetUp is then skipped and gtest does not enter the test body.
        ASSERT_TRUE(registerCmisPackage()) << "the CMIS error classes could not be registered";
        Codec::SetUp();
    }
    OM_private_object with(const OM_object_identifier& c, std::initializer_list<OM_descriptor> d) {
        OM_private_object o = make(c);
        put(o, d);
        return o;
    }
    OM_private_object objectClass(OM_sint32 local) { return with(cmiserr::cls(kObjectClassOid), {intDesc(MP_LOCAL_FORM, local)}); }
    // A service error of the problem, with the parameter when one is given;
    // the parameter's sub-object is copied into the error and let go here.
    OM_private_object serviceError(OM_sint32 problem, const OM_descriptor* param = nullptr) {
        // No range check happens here, so problems such as 24 and -1 reach the encoder, which has
        // to refuse them itself.
        OM_private_object o = with(cmiserr::cls(kServiceErrorOid), {intDesc(MP_PROBLEM, problem, OM_S_ENUMERATION)});
        if (param) put(o, {*param});
        return o;
    }
    // Takes over sub. The descriptor only refers to it, so the put has to finish before om_delete,
    // and the caller must not use or delete sub afterwards.
    OM_private_object serviceErrorWithObject(OM_sint32 problem, OM_private_object sub) {
        OM_descriptor d = objDesc(MP_PARAMETER, sub);
        OM_private_object o = serviceError(problem, &d);
        om_delete(sub);
        return o;
    }
    // The octets _mp_ber_error_encode writes for the object, as for the postmaster.
    OM_return_code encodeError(OM_private_object o, Bytes* out) {
        IMP_ENCODE e;
        EXPECT_EQ(_mp_encode_buffer_init(&e, 0, OM_TRUE), OM_SUCCESS);
        OM_return_code rc = _mp_ber_error_encode(rec(o), &e);
        // The octets are copied out even when rc is an error, so a test can see whether a refused
        // object left the buffer empty. The copy has to come before the buffer is freed.
        out->assign(e.penc_start, e.penc_start + e.next);
        _mp_encode_buffer_free(&e);
        return rc;
    }
    // The element read as the receive path reads it: its identifier first,
    // then the element into a new error object of class c.
    OM_return_code decodeError(const OM_object_identifier& c, const Bytes& in, OM_private_object* out) {
        *out = nullptr;
        OM_private_object h = make(c, OM_TRUE);
        IMP_OBJECT* o = rec(h);
        IMP_DECODE d;
        _mp_decode_buffer_init(in.data(), static_cast<OM_uint32>(in.size()), &d, OM_TRUE);
        // Reading the identifier fills in d.id_type, which the element decoder takes as an
        // argument, so the order is fixed. If the identifier cannot be read, its code is returned
        // and the decoder is not called.
        OM_return_code rc = _mp_ber_id_decode(&d);
        if (rc == OM_SUCCESS) rc = _mp_ber_error_decode(&d, o, d.id_type);
        _mp_decode_buffer_free(&d);
        if (rc != OM_SUCCESS) {
            // A half-read object is let go here and *out stays null, so callers have something to
            // delete only after OM_SUCCESS.
            om_delete(h);
            return rc;
        }
        *out = h;
        return rc;
    }
    // The slot of MP_PARAMETER holds a whole descriptor, since its syntax changes with the
    // problem: an integer for 22, an enumeration for 3, an object for 0. Ask has() first.
    const OM_descriptor* param(OM_object o) { return static_cast<const OM_descriptor*>(slot(o, MP_PARAMETER)); }
};

struct Golden {
    const char* name;
    std::function<OM_private_object()> build;
    const char* octets;
};

TEST_F(ErrorElements, EveryClassAndRuleWritesItsElementAndReadsBack) {
    // The builders capture these descriptors by reference, so they must outlive the table. Their
    // syntax shows in the octets: seven is an INTEGER and gives 02 01 07, one is an enumeration
    // and gives 0A 01 01.
    OM_descriptor seven = intDesc(MP_PARAMETER, 7);
    OM_descriptor one = intDesc(MP_PARAMETER, 1, OM_S_ENUMERATION);
    OM_descriptor nine = intDesc(MP_PARAMETER, 9);
    // For a service error the first octet is A0 plus the problem: 22 gives B6 and 23 gives B7. The
    // element's length takes three octets even for short contents, as in 82 00 03.
    const Golden cases[] = {
        {"accessDenied", [&] { return serviceError(2); }, "A2 82 00 02 05 00"},
        {"accessDenied ignores a parameter", [&] { return serviceError(2, &nine); }, "A2 82 00 02 05 00"},
        {"noSuchInvokeId", [&] { return serviceError(22, &seven); }, "B6 82 00 03 02 01 07"},
        {"syncNotSupported", [&] { return serviceError(3, &one); }, "A3 82 00 03 0A 01 01"},
        {"noSuchInvokeId without its integer", [&] { return serviceError(22); }, "B6 82 00 02 05 00"},
        {"noSuchObjectClass", [&] { return serviceErrorWithObject(0, objectClass(5)); }, "A0 82 00 03 81 01 05"},
        {"noSuchObjectClass without its class", [&] { return serviceError(0); }, "A0 82 00 02 05 00"},
        {"processingFailure",
         [&] {
             // The lengths grow from the inside: 81 01 05 is 3 octets, its SEQUENCE header brings
             // it to 7, the next SEQUENCE to 11, which is the 0B after AA. oc can go before pf is
             // used because pf has its own copy.
             OM_private_object oc = objectClass(5);
             OM_private_object pf = with(cmiserr::cls(kProcessingFailureOid), {objDesc(MP_MANAGED_OBJECT_CLASS, oc)});
             om_delete(oc);
             return serviceErrorWithObject(10, pf);
         },
         "AA 82 00 0B 30 82 00 07 30 82 00 03 81 01 05"},
        {"processingFailure without its parameter", [&] { return serviceError(10); }, "AA 82 00 04 30 82 00 00"},
        {"operationCancelled, the highest problem", [&] { return serviceError(23); }, "B7 82 00 02 05 00"},
        {"processing failure class",
         [&] {
             // The same failure built without a service error around it gives the same octets, as
             // its class brings the element number 10 itself.
             OM_private_object oc = objectClass(5);
             OM_private_object pf = with(cmiserr::cls(kProcessingFailureOid), {objDesc(MP_MANAGED_OBJECT_CLASS, oc)});
             om_delete(oc);
             return pf;
         },
         "AA 82 00 0B 30 82 00 07 30 82 00 03 81 01 05"},
        {"get list error",
         [&] {
             return with(cmiserr::cls(kGetListErrorOid),
                         {strDesc(MP_CURRENT_TIME, "20261231120000Z", OM_S_GENERALISED_TIME_STRING)});
         },
         "A7 82 00 15 30 82 00 11 85 0F 32 30 32 36 31 32 33 31 31 32 30 30 30 30 5A"},
        {"delete error, a high element number",
         [&] {
             // Element number 101 does not fit the five tag bits, so the identifier is BF followed
             // by 65. Unlike in a processing failure, the object class stands straight in the
             // SEQUENCE: 3 octets for it and 5 for the error info make 8.
             OM_private_object oc = objectClass(3);
             OM_private_object de = with(cmiserr::cls(kDeleteErrorOid), {objDesc(MP_MANAGED_OBJECT_CLASS, oc),
                                                                        intDesc(MP_DELETE_ERROR_INFO, 2, OM_S_ENUMERATION)});
             om_delete(oc);
             return de;
         },
         "BF 65 82 00 0C 30 82 00 08 81 01 03 A6 03 0A 01 02"},
    };
    for (const Golden& c : cases) {
        SCOPED_TRACE(c.name);
        OM_private_object o = c.build();
        Bytes written;
        ASSERT_EQ(encodeError(o, &written), OM_SUCCESS);
        EXPECT_EQ(show(written), show(hex(c.octets)));
        OM_private_object back = nullptr;
        // The class comes from the object's first descriptor. k only points into klass, so the
        // string has to live until decodeError is done.
        std::string klass = xomtest::str(o->value.string);
        OM_object_identifier k{static_cast<OM_uint32>(klass.size()), &klass[0]};
        ASSERT_EQ(decodeError(k, written, &back), OM_SUCCESS);
        // Octets are compared, not attributes, because the two objects may differ: the
        // accessDenied case that was given the parameter 9 writes a NULL and reads back without a
        // parameter, yet both write A2 82 00 02 05 00.
        Bytes again;
        EXPECT_EQ(encodeError(back, &again), OM_SUCCESS);
        EXPECT_EQ(show(again), show(written));
        om_delete(back);
        om_delete(o);
    }
}

TEST_F(ErrorElements, WhatCannotBeWrittenWritesNothing) {
    OM_descriptor notAnObject = intDesc(MP_PARAMETER, 4);
    // 24 and -1 lie just outside the range 0 to 23. A service error with no problem set is refused
    // with the same code, not written as problem 0.
    struct Refused {
        const char* name;
        std::function<OM_private_object()> build;
        OM_return_code rc;
    } cases[] = {
        {"problem above 23", [&] { return serviceError(24); }, OM_WRONG_VALUE_NUMBER},
        {"negative problem", [&] { return serviceError(-1); }, OM_WRONG_VALUE_NUMBER},
        {"no problem", [&] { return make(cmiserr::cls(kServiceErrorOid)); }, OM_WRONG_VALUE_NUMBER},
        {"class parameter that is an integer", [&] { return serviceError(0, &notAnObject); }, OM_WRONG_VALUE_SYNTAX},
        {"not an error class", [&] { return objectClass(1); }, OM_NO_SUCH_CLASS},
        {"a common class", [&] { return make(xomtest::oid(IMP_D_MP_C_CONTEXT, 10)); }, OM_NO_SUCH_CLASS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OM_private_object o = c.build();
        Bytes written;
        EXPECT_EQ(encodeError(o, &written), c.rc);
        if (c.rc == OM_NO_SUCH_CLASS || c.rc == OM_WRONG_VALUE_NUMBER) {
            EXPECT_EQ(show(written), "");
        }
        om_delete(o);
    }
}

TEST_F(ErrorElements, ServiceErrorsReadByTheirElementNumber) {
    const OM_object_identifier se = cmiserr::cls(kServiceErrorOid);
    // In rows with an error code the last three fields are not looked at. B8 is A0 plus 24, and BF
    // 64 is element number 100 in the long form; both are well-formed identifiers that name no
    // problem.
    struct Read {
        const char* octets;
        OM_return_code rc;
        OM_sint32 problem;
        OM_syntax param;  // 0: none
        OM_sint32 value;  // the integer, or the object class's local form
    } cases[] = {
        {"A2 82 00 02 05 00", OM_SUCCESS, 2, 0, 0},
        {"B6 03 02 01 07", OM_SUCCESS, 22, OM_S_INTEGER, 7},
        {"B6 05 02 03 00 00 07", OM_SUCCESS, 22, OM_S_INTEGER, 7},  // redundant leading octets
        {"A3 03 0A 01 01", OM_SUCCESS, 3, OM_S_ENUMERATION, 1},
        {"A0 03 81 01 05", OM_SUCCESS, 0, OM_S_OBJECT, 5},
        {"A0 80 81 01 05 00 00", OM_SUCCESS, 0, OM_S_OBJECT, 5},  // indefinite length
        {"A0 02 05 00", OM_SUCCESS, 0, 0, 0},                     // NULL: no parameter
        {"AA 02 30 00", OM_SUCCESS, 10, 0, 0},                    // empty SEQUENCE: no parameter
        {"B7 02 05 00", OM_SUCCESS, 23, 0, 0},
        {"B8 02 05 00", OM_WRONG_VALUE_NUMBER, 0, 0, 0},  // no problem 24
        {"BF 64 02 05 00", OM_WRONG_VALUE_NUMBER, 0, 0, 0},
        {"A2 03 02 01 00", OM_NETWORK_ERROR, 0, 0, 0},  // not the NULL of accessDenied
        {"A2 03 05 01 00", OM_NETWORK_ERROR, 0, 0, 0},  // a NULL with contents
        {"A2 00 05 00", OM_NETWORK_ERROR, 0, 0, 0},     // the NULL stands outside the element
        {"B6 00", OM_NETWORK_ERROR, 0, 0, 0},           // nothing inside
        {"B6 01 02", OM_NETWORK_ERROR, 0, 0, 0},        // truncated inside
        {"B6 03 02 05 07", OM_NETWORK_ERROR, 0, 0, 0},  // a length past the data
        {"A0 03 82 01 05", OM_NOT_PRESENT, 0, 0, 0},    // no alternative of the class matches
        {"AA 03 30 01 05", OM_NETWORK_ERROR, 0, 0, 0},  // truncated inside the SEQUENCE
        {"AA 03 31 01 05", OM_ENCODING_INVALID, 0, 0, 0},  // a SET is no wrapper
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.octets);
        OM_private_object o = nullptr;
        ASSERT_EQ(decodeError(se, hex(c.octets), &o), c.rc);
        if (c.rc != OM_SUCCESS) continue;
        EXPECT_EQ(intOf(o, MP_PROBLEM), c.problem);
        EXPECT_EQ(has(o, MP_PARAMETER), c.param != 0);
        if (c.param != 0) {
            const OM_descriptor* p = param(o);
            EXPECT_EQ(p->syntax, c.param);
            if (c.param == OM_S_OBJECT) {
                OM_object sub = p->value.object.object;
                EXPECT_EQ(xomtest::str(sub->value.string), xomtest::str(cmiserr::cls(kObjectClassOid)));
                EXPECT_EQ(intOf(sub, MP_LOCAL_FORM), c.value);
            } else {
                EXPECT_EQ(p->value.integer, c.value);
            }
        }
        om_delete(o);
    }
}

TEST_F(ErrorElements, ErrorClassesReadTheObjectItself) {
    OM_private_object o = nullptr;
    ASSERT_EQ(decodeError(cmiserr::cls(kProcessingFailureOid), hex("AA 09 30 07 30 82 00 03 81 01 05"), &o),
              OM_SUCCESS);
    ASSERT_TRUE(has(o, MP_MANAGED_OBJECT_CLASS));
    // The slot of this attribute holds the OM_object itself, not a descriptor as for MP_PARAMETER.
    // The object still belongs to o and goes with it.
    OM_object oc = *static_cast<OM_object*>(slot(o, MP_MANAGED_OBJECT_CLASS));
    EXPECT_EQ(intOf(oc, MP_LOCAL_FORM), 5);
    om_delete(o);

    ASSERT_EQ(decodeError(cmiserr::cls(kDeleteErrorOid), hex("BF 65 0A 30 08 81 01 03 A6 03 0A 01 02"), &o),
              OM_SUCCESS);
    EXPECT_EQ(intOf(o, MP_DELETE_ERROR_INFO), 2);
    om_delete(o);

    // A processing failure whose SEQUENCE wrapper is missing is no processing failure.
    EXPECT_EQ(decodeError(cmiserr::cls(kProcessingFailureOid), hex("AA 03 81 01 05"), &o), OM_ENCODING_INVALID);
}

}  // namespace
