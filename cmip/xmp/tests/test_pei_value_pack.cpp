// Attribute values packed into the postmaster's PEIAttributeValue records:
// the encoded ANY of plain values and of sub-objects, the typed records of
// the LQN CMOT system identifier and object syntax, the values refused, and
// every packed record through the PEI writer and reader of libqzc, which
// must take it back field for field.
#include <qzc_asn_table.h>
#include <qzc_ber.h>

#include <functional>
#include <memory>

#include "ber_fixture.h"
#include "xmp_pei_pack.h"

using namespace bertest;
using xomtest::intDesc;
using xomtest::objDesc;
using xomtest::strDesc;

namespace {

// Wraps n octets without copying them, so p must outlive the descriptor. The length is given, not
// measured, because values such as 0A 00 00 01 hold zero octets that would end a C string.
OM_descriptor octets(OM_type t, const char* p, OM_uint32 n, OM_syntax s) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = s;
    d.value.string = OM_string{n, const_cast<char*>(p)};
    return d;
}

// The record through libqzc's PEI writer and back through its reader.
Bytes peiWrite(const PEIAttributeValue& rec) {
    // 65536 octets of scratch space; the encodings in these tests are a few dozen octets at most.
    const size_t room = 1 << 16;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[room]);
    setf(buf.get(), static_cast<int>(room));
    int len = 0;
    // aarecover turns a failure inside the writer into a return code. The checks are EXPECT
    // because a fatal gtest assertion cannot stand in a function that returns a value; on failure
    // the caller gets an empty Bytes.
    int rc = aarecover([&] { len = qzc::asn::writeValue(&qzc::asn::tables::T_PEIAttributeValue, &rec); });
    EXPECT_EQ(rc, 0);
    if (rc != 0) return {};
    // After the write, getf() gives the place where the encoding begins. That need not be
    // buf.get(), so the result is cut from start and len.
    unsigned char* start = getf();
    // The octets are copied out here, since buf is released on return.
    return Bytes(start, start + len);
}

// The record may point into in, which the caller keeps.
PEIAttributeValue peiRead(Bytes& in, int* rc) {
    // Starts zeroed, so a read that fails partway leaves no random fields. The caller has to look
    // at *rc before trusting any of it.
    PEIAttributeValue back{};
    setp(in.data(), static_cast<int>(in.size()));
    *rc = aarecover([&] { qzc::asn::readValue(&qzc::asn::tables::T_PEIAttributeValue, &back, false); });
    return back;
}

// Fixture for the packing tests. Packing calls allocate on the one list mem_, which lasts as long
// as the test, so a packed record stays readable through the writer, the reader and the checks
// without being freed on its own.
class PeiPack : public Codec {
protected:
    void TearDown() override {
        // The whole list goes at once here. A record packed during the test must not be read after
        // this point.
        _mp_free_list(mem_);
        mem_ = nullptr;
        Codec::TearDown();
    }
    // The record is cleared first, so callers may hand in an uninitialised one, and fields left
    // from an earlier row cannot pass for this row's result.
    OM_return_code pack(const OM_descriptor& d, PEIAttributeValue* out) {
        *out = PEIAttributeValue{};
        return mpapi::attributeValuePack(&mem_, &d, out);
    }
    // Makes an object of class c and puts the given attributes into it. The caller owns the object
    // and ends it with om_delete.
    OM_private_object with(const OM_object_identifier& c, std::initializer_list<OM_descriptor> d) {
        OM_private_object o = make(c);
        put(o, d);
        return o;
    }
    void* mem_ = nullptr;
};

// Packs through attributeValuePack, where plain values come out as an encoded ANY (IMP_AV_AV) and
// not as typed records. A refusal here is OM_FUNCTION_DECLINED, which covers bare time values,
// empty objects and objects holding a value list.
TEST_F(PeiPack, PlainValuesAndSubObjectsGoAsEncodedAny) {
    struct Case {
        const char* what;
        // A maker rather than a finished descriptor: the sub-objects of a row are built when its
        // turn comes, in the loop below.
        std::function<OM_descriptor()> value;
        OM_return_code rc;
        Bytes want;
    };
    // Holds the sub-objects made by the rows, because a descriptor from objDesc refers to an
    // object that must still exist while it is packed. They are deleted after the loop.
    std::vector<OM_private_object> made;
    auto keep = [&](OM_private_object o) {
        made.push_back(o);
        return o;
    };
    // The octets are compared exactly, including the form of the length. A string has the long
    // form: 04, then 82 for two length octets, 00 02 for the length 2, then 41 42. An integer
    // keeps the short form: 02 01 05.
    const Case cases[] = {
        {"INTEGER 5", [] { return intDesc(1, 5); }, OM_SUCCESS, hex("02 01 05")},
        {"OCTET STRING AB", [] { return strDesc(1, "AB"); }, OM_SUCCESS, hex("04 82 00 02 41 42")},
        {"NULL",
         [] {
             // A NULL carries no value, so type and syntax are all that is set.
             OM_descriptor d{};
             d.type = 1;
             d.syntax = OM_S_NULL;
             return d;
         },
         OM_SUCCESS, hex("05 00")},
        {"ENUMERATED 3", [] { return intDesc(1, 3, OM_S_ENUMERATION); }, OM_SUCCESS, hex("0A 01 03")},
        {"UTC time as the value", [] { return strDesc(1, "261231Z", OM_S_UTC_TIME_STRING); }, OM_FUNCTION_DECLINED, {}},
        {"object descriptor as the value", [] { return strDesc(1, "d", OM_S_OBJECT_DESCRIPTOR_STRING); },
         OM_FUNCTION_DECLINED, {}},
        {"a SEQUENCE sub-object",
         [&] { return objDesc(1, keep(with(cls(kPairOid), {intDesc(P_INT, 1), strDesc(P_STR, "A")}))); },
         OM_SUCCESS, hex("30 82 00 08 02 01 01 04 82 00 01 41")},
        {"a sub-object with nothing in it", [&] { return objDesc(1, keep(make(cls(kPairOid)))); },
         OM_FUNCTION_DECLINED, {}},
        {"a sub-object with a value list",
         [&] { return objDesc(1, keep(with(cls(kTaggedOid), {intDesc(G_LIST, 1), intDesc(G_LIST, 2)}))); },
         OM_FUNCTION_DECLINED, {}},
        {"an SMI object with a UTC time",
         [&] {
             // The object leaves no trace in the encoding: what comes out is the time itself, tag
             // 17, length 82 00 07 and the seven characters. The same time given directly, without
             // the object, is declined above.
             return objDesc(1, keep(with(C_LQN_Wyck_SMI, {strDesc(21130, "261231Z", OM_S_UTC_TIME_STRING)})));
         },
         OM_SUCCESS, hex("17 82 00 07 32 36 31 32 33 31 5A")},
        {"an SMI object with a generalised time",
         [&] {
             // The same class as the row before, but declined: the attribute inside decides, not
             // the class alone.
             return objDesc(1, keep(with(C_LQN_Wyck_SMI, {strDesc(21133, "2026Z", OM_S_GENERALISED_TIME_STRING)})));
         },
         OM_FUNCTION_DECLINED, {}},
    };
    for (const Case& c : cases) {
        PEIAttributeValue pav;
        OM_descriptor d = c.value();
        EXPECT_EQ(pack(d, &pav), c.rc) << c.what;
        if (c.rc != OM_SUCCESS) continue;
        // Fatal, because v is a choice selected by t, and reading v.av under another t would take
        // unrelated data for a pointer and a length.
        ASSERT_EQ(pav.t, IMP_AV_AV) << c.what;
        EXPECT_EQ(pav.v.av.error, 1) << c.what;
        EXPECT_EQ(show(Bytes(pav.v.av.ptr, pav.v.av.ptr + pav.v.av.len)), show(c.want)) << c.what;
        // libqzc's writer carries the encoding as it is, and its reader gives it back.
        Bytes wire = peiWrite(pav);
        int rc = 0;
        // back may point into wire, so wire has to stay alive and unchanged until the last
        // comparison of this row.
        PEIAttributeValue back = peiRead(wire, &rc);
        ASSERT_EQ(rc, 0) << c.what << ": " << show(wire);
        EXPECT_EQ(back.t, IMP_AV_AV) << c.what;
        EXPECT_EQ(show(Bytes(back.v.av.ptr, back.v.av.ptr + back.v.av.len)), show(c.want)) << c.what;
        // Frees what the aa routines hold on their list for this row. It comes after the last use
        // of back, which may refer to that memory.
        aafreeall(aagetlist());
    }
    for (OM_private_object o : made) om_delete(o);
}

// The object's class and the type of its single attribute select the record's alternative. Objects
// go in wrapped in a descriptor of type 1, as attribute values do.
TEST_F(PeiPack, LqnChoicesGetTheirTypedRecords) {
    struct Case {
        const char* what;
        const OM_object_identifier* cls;
        OM_descriptor value;
        OM_return_code rc;
        // Run twice on success, on the packed record and on the one read back, so a check may
        // compare values but not addresses. It is null in the refused rows, where it is not
        // called.
        std::function<void(const PEIAttributeValue&)> check;
    };
    const Case cases[] = {
        {"CMOT admin id", &C_LQN_CMOT_SYSTEM_ID, octets(21110, "\x2B\x06\x01", 3, OM_S_OBJECT_IDENTIFIER_STRING),
         OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_CMOTSYSID);
             EXPECT_EQ(p.v.cmotSysId.t, 0x4009);
             ASSERT_EQ(p.v.cmotSysId.v.adminId.length, 4);
             // Three octets make four arcs, because the first octet holds two: 2B is 43 = 1 * 40 +
             // 3, giving 1 and 3, then 06 and 01 follow.
             const int32_t want[] = {1, 3, 6, 1};
             for (int i = 0; i < 4; i++) EXPECT_EQ(p.v.cmotSysId.v.adminId.id[i], want[i]);
         }},
        {"CMOT proxy index", &C_LQN_CMOT_SYSTEM_ID, intDesc(21086, 0x10007), OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.v.cmotSysId.t, 0x4001);
             // The low 16 bits are kept and the rest is dropped without an error: 0x10007 is 65536
             // + 7.
             EXPECT_EQ(p.v.cmotSysId.v.proxyIndex, 7);
         }},
        {"CMOT internet address", &C_LQN_CMOT_SYSTEM_ID, octets(21089, "\x0A\x00\x00\x01", 4, OM_S_OCTET_STRING),
         OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.v.cmotSysId.t, 0x4002);
             EXPECT_EQ(p.v.cmotSysId.v.inetAddr.length, 4);
             // memcmp with a length, as the address has zero octets in its middle.
             EXPECT_EQ(memcmp(p.v.cmotSysId.v.inetAddr.value, "\x0A\x00\x00\x01", 4), 0);
         }},
        {"CMOT internet address of five octets", &C_LQN_CMOT_SYSTEM_ID,
         octets(21089, "\x0A\x00\x00\x01\x02", 5, OM_S_OCTET_STRING), OM_WRONG_VALUE_LENGTH, nullptr},
        {"CMOT domain name by address", &C_LQN_CMOT_SYSTEM_ID, strDesc(21092, "example"), OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.v.cmotSysId.t, 0x4003);
             EXPECT_EQ(std::string(reinterpret_cast<char*>(p.v.cmotSysId.v.domainName.value),
                                   p.v.cmotSysId.v.domainName.length),
                       "example");
         }},
        {"object syntax counter", &C_LQN_OBJECT_SYNTAX, intDesc(21157, 7), OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_COUNTER);
             EXPECT_EQ(p.v.counter, 7u);
         }},
        {"object syntax address", &C_LQN_OBJECT_SYNTAX, octets(21154, "\xC0\xA8\x00\x01", 4, OM_S_OCTET_STRING),
         OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_INTERNET);
             EXPECT_EQ(p.v.internet.length, 4);
             EXPECT_EQ(memcmp(p.v.internet.value, "\xC0\xA8\x00\x01", 4), 0);
         }},
        {"object syntax address of six octets", &C_LQN_OBJECT_SYNTAX,
         octets(21154, "\xC0\xA8\x00\x01\x02\x03", 6, OM_S_OCTET_STRING), OM_WRONG_VALUE_LENGTH, nullptr},
        {"object syntax number", &C_LQN_OBJECT_SYNTAX, intDesc(21142, -9), OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_SNUMBER);
             EXPECT_EQ(p.v.snumber, -9);
         }},
        {"object syntax identifier", &C_LQN_OBJECT_SYNTAX,
         octets(21148, "\x2B\x06\x01\x02\x01", 5, OM_S_OBJECT_IDENTIFIER_STRING), OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_OBJECT);
             // Five octets give six arcs: 2B stands for 1.3, and 6, 1, 2 and 1 follow.
             EXPECT_EQ(p.v.object.length, 6);
         }},
        {"object syntax arbitrary string", &C_LQN_OBJECT_SYNTAX, strDesc(21083, "opaque"), OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_ARBITRARY);
             EXPECT_EQ(p.v.arbitrary.length, 6);
         }},
        {"object syntax arbitrary holding no string", &C_LQN_OBJECT_SYNTAX, intDesc(21083, 1),
         OM_WRONG_VALUE_MAKEUP, nullptr},
    };
    for (const Case& c : cases) {
        OM_private_object o = with(*c.cls, {c.value});
        PEIAttributeValue pav;
        EXPECT_EQ(pack(objDesc(1, o), &pav), c.rc) << c.what;
        if (c.rc == OM_SUCCESS) {
            c.check(pav);
            // libqzc writes the record and reads back the same record.
            Bytes wire = peiWrite(pav);
            int rc = 0;
            PEIAttributeValue back = peiRead(wire, &rc);
            ASSERT_EQ(rc, 0) << c.what << ": " << show(wire);
            // Writing the record read back must give the same octets. This also covers fields that
            // the row's check does not look at.
            EXPECT_EQ(show(peiWrite(back)), show(wire)) << c.what;
            c.check(back);
            aafreeall(aagetlist());
        }
        // Deleted after the checks, so nothing the record may borrow from the object disappears
        // early.
        om_delete(o);
    }
}

TEST_F(PeiPack, AnyValuesCarryTheirOwnEncodingAndUnpackAsStrings) {
    any_type any{};
    OM_descriptor d = intDesc(1, 300);
    ASSERT_EQ(mpapi::anyValuePack(&mem_, &d, &any), OM_SUCCESS);
    // 300 is 0x012C and needs two content octets, hence 02 02 01 2C.
    EXPECT_EQ(show(Bytes(any.ptr, any.ptr + any.len)), show(hex("02 02 01 2C")));
    EXPECT_EQ(any.error, 1);
    OM_descriptor out{};
    ASSERT_EQ(_mp_any_value_unpack(&any, &out), MP_SUCCESS);
    // The unpacked value is an OCTET STRING whose content is the complete encoding, tag and length
    // included. The integer is not decoded.
    EXPECT_EQ(out.syntax, OM_S_OCTET_STRING);
    EXPECT_EQ(xomtest::str(out.value.string), std::string("\x02\x02\x01\x2C", 4));
    // Strings from the unpack functions belong to the caller and are freed one by one, unlike
    // packed data, which lives on mem_.
    _mp_free(out.value.string.elements);

    PEIAttributeValue s{};
    s.t = IMP_AV_SSTRING;
    // The record borrows the literal, three octets without its terminator; the casts just fit the
    // field's type.
    s.v.sstring = octstgv{3, reinterpret_cast<unsigned char*>(const_cast<char*>("abc"))};
    OM_sint32 t = 0;
    ASSERT_EQ(_mp_attribute_value_unpack(&s, &t, &out), MP_SUCCESS);
    EXPECT_EQ(t, IMP_AV_SSTRING);
    EXPECT_EQ(xomtest::str(out.value.string), "abc");
    _mp_free(out.value.string.elements);
    PEIAttributeValue bad{};
    bad.t = IMP_AV_INTERNET;
    // Nine octets are refused for an address field, which holds four in the rows above.
    bad.v.internet.length = 9;
    EXPECT_EQ(_mp_attribute_value_unpack(&bad, &t, &out), MP_INSUFFICIENT_RESOURCES);
    bad.t = 0x7777;
    // An unknown choice gives the same status as an overlong address, so the status alone does not
    // tell a caller which of the two happened.
    EXPECT_EQ(_mp_attribute_value_unpack(&bad, &t, &out), MP_INSUFFICIENT_RESOURCES);
    // A BOOLEAN comes back with its octet.
    PEIAttributeValue b{};
    b.t = IMP_AV_WYCKSMI;
    b.v.wycksmi.t = 1;
    b.v.wycksmi.v.boolean = 2;
    ASSERT_EQ(_mp_attribute_value_unpack(&b, &t, &out), MP_SUCCESS);
    EXPECT_EQ(out.syntax, OM_S_BOOLEAN);
    // The octet is passed on as 2 and not reduced to 0 or 1.
    EXPECT_EQ(out.value.boolean, 2u);
}

}  // namespace

namespace {

// Unlike attributeValuePack above, _mp_attribute_value_mem_pack gives typed records: INTEGER
// becomes a WYCKSMI choice instead of an encoded ANY, and strings become an SSTRING. NULL and UTC
// time, which have no such record, are refused as a wrong syntax.
TEST_F(PeiPack, SimpleValuesPackIntoTypedRecordsWithCopiedStrings) {
    struct Case {
        const char* what;
        OM_descriptor value;
        OM_return_code rc;
        std::function<void(const PEIAttributeValue&)> check;
    };
    OM_descriptor truth{};
    truth.type = 1;
    truth.syntax = OM_S_BOOLEAN;
    truth.value.boolean = 0x0102;  // the low octet, as it is
    OM_descriptor real{};
    real.type = 1;
    real.syntax = OM_S_REAL;
    real.value.real = -2.5;
    // A named array, so that its address can be compared with that of the packed string.
    char text[] = "AB";
    // Packed with OM_LENGTH_UNSPECIFIED, so its length has to be found from the terminating zero:
    // ten characters.
    char zeroEnded[] = "zero ended";
    const Case cases[] = {
        {"BOOLEAN", truth, OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_WYCKSMI);
             EXPECT_EQ(p.v.wycksmi.t, 1);
             EXPECT_EQ(p.v.wycksmi.v.boolean, 2);
         }},
        {"INTEGER", intDesc(1, -70000), OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_WYCKSMI);
             EXPECT_EQ(p.v.wycksmi.t, 0x4002);
             // -70000 lies below the 16-bit minimum of -32768, so a value cut to 16 bits would
             // show.
             EXPECT_EQ(p.v.wycksmi.v.int32, -70000);
         }},
        {"ENUMERATED, its low 16 bits", intDesc(1, 0x10003, OM_S_ENUMERATION), OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.v.wycksmi.t, 0x4003);
             EXPECT_EQ(p.v.wycksmi.v.int16, 3);
         }},
        {"REAL", real, OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.v.wycksmi.t, 9);
             // -2.5 is exact in binary floating point, so comparing with == is sound.
             EXPECT_EQ(p.v.wycksmi.v.real, -2.5);
         }},
        {"OCTET STRING, copied", octets(1, text, 2, OM_S_OCTET_STRING), OM_SUCCESS,
         [&](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_SSTRING);
             ASSERT_EQ(p.v.sstring.length, 2);
             EXPECT_NE(static_cast<void*>(p.v.sstring.value), static_cast<void*>(text));
             // Reads three octets although the length is 2: the copy must end in a zero that the
             // length does not count.
             EXPECT_EQ(std::string(reinterpret_cast<char*>(p.v.sstring.value), 3), std::string("AB\0", 3));
         }},
        {"printable string of unspecified length", octets(1, zeroEnded, OM_LENGTH_UNSPECIFIED, OM_S_PRINTABLE_STRING),
         OM_SUCCESS,
         [](const PEIAttributeValue& p) {
             EXPECT_EQ(p.t, IMP_AV_SSTRING);
             EXPECT_EQ(std::string(reinterpret_cast<char*>(p.v.sstring.value), p.v.sstring.length), "zero ended");
         }},
        {"unlimited integer as its octets", octets(1, "\x01\x00", 2, OM_S_UNLIMITED_INTEGER), OM_SUCCESS,
         [](const PEIAttributeValue& p) { EXPECT_EQ(p.v.sstring.length, 2); }},
        {"NULL has no typed form", [] {
             // This lambda is called on the spot, because the table holds finished descriptors,
             // not makers of them.
             OM_descriptor d{};
             d.type = 1;
             d.syntax = OM_S_NULL;
             return d;
         }(), OM_WRONG_VALUE_SYNTAX, nullptr},
        {"UTC time has none", strDesc(1, "261231Z", OM_S_UTC_TIME_STRING), OM_WRONG_VALUE_SYNTAX, nullptr},
        {"a string with a flag bit", octets(1, text, 2, OM_S_OCTET_STRING | OM_S_LOCAL_STRING),
         OM_WRONG_VALUE_SYNTAX, nullptr},
    };
    for (const Case& c : cases) {
        PEIAttributeValue pav{};
        EXPECT_EQ(_mp_attribute_value_mem_pack(&c.value, 0, &pav, &mem_), c.rc) << c.what;
        if (c.rc != OM_SUCCESS) continue;
        c.check(pav);
        // libqzc writes the record and reads back the same record.
        Bytes wire = peiWrite(pav);
        int rc = 0;
        PEIAttributeValue back = peiRead(wire, &rc);
        ASSERT_EQ(rc, 0) << c.what << ": " << show(wire);
        // Here the record read back is compared through its octets alone. The row's check is not
        // repeated, as it may ask for the zero behind the packed copy.
        EXPECT_EQ(show(peiWrite(back)), show(wire)) << c.what;
        aafreeall(aagetlist());
    }
}

}  // namespace
