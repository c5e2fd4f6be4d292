// SNMPv1 PDUs from the postmaster's SNMP message record to their golden
// octets and back through a class's unpack method; a response with an error
// status becomes an SNMP service error holding the response; what is
// malformed, too long or of no kind is refused.
//
#include <qzc_pei.h>

#include <deque>
#include <functional>

#include "ber_fixture.h"
#include "snmp_standin.h"
#include "xmp_saf.h"

using namespace bertest;

namespace {

using namespace snmpstandin;

// Records of a message as the pack methods fill them, owning their octets.
struct Msg {
    // Value-initialised, so a binding slot that is not filled stays a null pointer and an unset
    // count is 0. The refusal of a missing binding relies on this.
    PEISNMPMsg m{};
    std::vector<std::unique_ptr<PEIVarBind>> binds;
    // The records hold raw pointers into these strings. A short string may keep its characters
    // inside the string object, so a container that moved its elements while growing would leave
    // earlier names and values dangling.
    std::deque<std::string> octets;  // stays where it is as it grows

    // Builds an objid whose length counts BER content octets, not arcs, and whose first id bytes
    // hold a pointer to those octets. "2B0601" gives length 3 and is written as 06 03 2B 06 01.
    // The pointer is good only while this Msg lives.
    objid oid(const std::string& hexText) {
        octets.push_back(std::string());
        Bytes b = hex(hexText.c_str());
        octets.back().assign(b.begin(), b.end());
        objid o{};
        o.length = static_cast<uint16_t>(b.size());
        const void* p = octets.back().data();
        memcpy(o.id, &p, sizeof p);
        return o;
    }
    // The list is chosen by m.t, so a case must set the kind before its first bind; otherwise a
    // trap's bindings would land in the request arm.
    PEIVarBindList& list() { return m.t == 0x4004 ? m.v.trap.variable_bindings : m.v.get_request.variable_bindings; }
    // Appends a NULL-initialised binding and returns it for its value to be set. The unique_ptr
    // keeps the PEIVarBind at one address while binds grows, since the list stores a plain
    // pointer. No bound is checked here.
    PEIVarBind& bind(const char* name, int t) {
        binds.push_back(std::make_unique<PEIVarBind>());
        PEIVarBind& b = *binds.back();
        b.name = oid(name);
        b.ovalue.t = t;
        list().v[list().n++] = &b;
        return b;
    }
    // The length leaves out the terminating NUL, so "ab" gives 2, and the pointer leads into the
    // string kept in octets.
    octstgv text(const char* s) {
        octets.push_back(s);
        return octstgv{static_cast<int32_t>(octets.back().size()),
                       reinterpret_cast<unsigned char*>(&octets.back()[0])};
    }
};

class Snmp : public Codec {
protected:
    void SetUp() override {
        xomtest::registerPackageOnce<snmpstandin::kPackage>();
        Codec::SetUp();
        g_seen = Seen{};
    }
    // Encodes msg with transactid as its request id, both reached through one IMP_SAF_REQ. *out
    // gets whatever was written even when the encoding fails, so its contents count only after
    // OM_SUCCESS.
    OM_return_code encodeMsg(Msg& msg, int32_t transactid, Bytes* out) {
        P_OP_REQ req{};
        req.transactid = transactid;
        IMP_SAF_REQ saf{};
        saf.preq = &req;
        saf.ppeimsg = &msg.m;
        IMP_ENCODE e;
        EXPECT_EQ(_mp_encode_buffer_init(&e, 0, OM_TRUE), OM_SUCCESS);
        OM_return_code rc = _mp_ber_snmp_encode(&e, &saf);
        // The octets are copied out before the buffer that holds them is freed.
        out->assign(e.penc_start, e.penc_start + e.next);
        _mp_encode_buffer_free(&e);
        return rc;
    }
    // The PDU read as the receive path reads it, into a new object of class c;
    // *out names what the decoding left (deleted here unless the caller keeps it).
    OM_return_code decodePdu(const Bytes& in, P_OP_RSP* ctrl, OM_private_object* keep = nullptr,
                             const OM_object_identifier& c = cls10(kResultOid)) {
        // Passed on by address, because decoding may leave another object here, as an error
        // response does. After the call only o may be used, not the object as it was created.
        IMP_OBJECT* o = nullptr;
        EXPECT_EQ(_mp_internal_create(&c, OM_TRUE, reinterpret_cast<IMP_WS_TABLE*>(ws), &o, OM_FALSE, OM_TRUE),
                  OM_SUCCESS);
        IMP_DECODE d;
        _mp_decode_buffer_init(in.data(), static_cast<OM_uint32>(in.size()), &d, OM_TRUE);
        // The outer identifier, such as A0 or A4, has to be read into d before the SNMP decoder
        // runs. A failure here skips that decoder and is returned as it is.
        OM_return_code rc = _mp_ber_id_decode(&d);
        if (rc == OM_SUCCESS) rc = _mp_ber_snmp_decode(&d, &o, ctrl);
        _mp_decode_buffer_free(&d);
        // Handed over on failure too, so that a test can look at what a refused PDU left behind. A
        // caller that passes keep has to delete the object.
        if (keep && o)
            *keep = mpapi::handleOf(o);
        else if (o)
            _mp_internal_delete(o, OM_TRUE);
        return rc;
    }
};

// The encoder's own output is decoded again once it matches the golden octets. Constructed
// elements carry a length of 82 and two more octets even when short: in the first case 0x16 = 22
// covers three integers of 3 octets, the list header of 4 and its 9 octets.
TEST_F(Snmp, RequestsAndTrapsWriteTheirPdusAndReadBack) {
    struct Golden {
        const char* name;
        // Written as an unsigned number: INT32_MIN goes out as 00 80 00 00 00, the leading zero
        // keeping it positive, and reads back as -2147483648. The trap's 9 shows up nowhere, as a
        // trap has no request id.
        int32_t transactid;
        std::function<void(Msg&)> fill;
        const char* octets;
        // Bindings read as kind:name=value with the kind in hex, the application kinds by their
        // BER tag: 0x2000 to 0x2004 show as 40 to 44.
        const char* read;  // what the unpack method is given back
    } cases[] = {
        {"get of one NULL", 5, [](Msg& m) { m.m.t = 0x4000; m.bind("2B", 5); },
         "A0 82 00 16 02 01 05 02 01 00 02 01 00 30 82 00 09 30 82 00 05 06 01 2B 05 00",
         "A0 id5 st0 ix0 n1 5:2B="},
        {"request id from the top bit on", INT32_MIN, [](Msg& m) { m.m.t = 0x4001; m.bind("2B06", 5); },
         "A1 82 00 1B 02 05 00 80 00 00 00 02 01 00 02 01 00 30 82 00 0A 30 82 00 06 06 02 2B 06 05 00",
         "A1 id-2147483648 st0 ix0 n1 5:2B06="},
        {"every kind of value", 300,
         [](Msg& m) {
             m.m.t = 0x4003;
             m.bind("2B01", 2).ovalue.v.snumber = -1;
             m.bind("2B02", 4).ovalue.v.sstring = m.text("ab");
             m.bind("2B03", 5);
             m.bind("2B04", 6).ovalue.v.object = m.oid("2B0601");
             PEIVarBind& ip = m.bind("2B05", 0x2000);
             ip.ovalue.v.internet.length = 4;
             memcpy(ip.ovalue.v.internet.value, "\x0A\x00\x00\x01", 4);
             // Counters and gauges are unsigned, so a set top bit needs a leading zero octet:
             // 0xFFFFFFFF becomes 41 05 00 FF FF FF FF. Without the zero the contents would mean
             // -1.
             m.bind("2B06", 0x2001).ovalue.v.counter = 0xFFFFFFFFu;
             m.bind("2B07", 0x2002).ovalue.v.gauge = 0x80000000u;
             m.bind("2B08", 0x2003).ovalue.v.ticks = 300;
             m.bind("2B09", 0x2004).ovalue.v.arbitrary = m.text("x");
         },
         "A3 82 00 81 02 02 01 2C 02 01 00 02 01 00 30 82 00 73"
         " 30 82 00 07 06 02 2B 01 02 01 FF"
         " 30 82 00 0A 06 02 2B 02 04 82 00 02 61 62"
         " 30 82 00 06 06 02 2B 03 05 00"
         " 30 82 00 09 06 02 2B 04 06 03 2B 06 01"
         " 30 82 00 0A 06 02 2B 05 40 04 0A 00 00 01"
         " 30 82 00 0B 06 02 2B 06 41 05 00 FF FF FF FF"
         " 30 82 00 0B 06 02 2B 07 42 05 00 80 00 00 00"
         " 30 82 00 08 06 02 2B 08 43 02 01 2C"
         " 30 82 00 07 06 02 2B 09 44 01 78",
         "A3 id300 st0 ix0 n9 2:2B01=-1 4:2B02=6162 5:2B03= 6:2B04=2B0601 40:2B05=0A000001 41:2B06=4294967295"
         " 42:2B07=2147483648 43:2B08=300 44:2B09=78"},
        {"trap without bindings", 9,
         [](Msg& m) {
             // agent_addr gets only a length and a value; its t stays 0 and the address still goes
             // out as 40 04. The empty binding list is written as 30 82 00 00, not left out.
             m.m.t = 0x4004;
             m.m.v.trap.enterprise = m.oid("2B06010401");
             m.m.v.trap.agent_addr.v.internet.length = 4;
             memcpy(m.m.v.trap.agent_addr.v.internet.value, "\x0A\x00\x00\x02", 4);
             m.m.v.trap.generic_trap = 6;
             m.m.v.trap.specific_trap = 1;
             m.m.v.trap.time_stamp = 0xFFFFFFFFu;
         },
         "A4 82 00 1E 06 05 2B 06 01 04 01 40 04 0A 00 00 02 02 01 06 02 01 01 43 05 00 FF FF FF FF 30 82 00 00",
         "A4 ent2B06010401 agent0A000002 g6 s1 ts4294967295 n0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Msg m;
        c.fill(m);
        Bytes b;
        ASSERT_EQ(encodeMsg(m, c.transactid, &b), OM_SUCCESS);
        EXPECT_EQ(show(b), show(hex(c.octets)));
        P_OP_RSP ctrl{};
        ASSERT_EQ(decodePdu(b, &ctrl), OM_SUCCESS);
        EXPECT_EQ(g_seen.message, c.read);
        // The unpack method gets the caller's own control record, and error_supplied stays 0
        // because the error status is 0.
        EXPECT_EQ(g_seen.pctrl, &ctrl);
        EXPECT_EQ(ctrl.error_supplied, 0);
    }
}

TEST_F(Snmp, WhatNoPduHoldsIsNotWritten) {
    struct Refused {
        const char* name;
        std::function<void(Msg&)> fill;
        OM_return_code rc;
    } cases[] = {
        {"a binding of no kind", [](Msg& m) { m.bind("2B", 7); }, OM_WRONG_VALUE_SYNTAX},
        {"an address of five octets", [](Msg& m) { m.bind("2B", 0x2000).ovalue.v.internet.length = 5; },
         OM_WRONG_VALUE_LENGTH},
        {"a string of negative length", [](Msg& m) { m.bind("2B", 4).ovalue.v.sstring.length = -1; },
         OM_WRONG_VALUE_LENGTH},
        {"65 bindings",
         [](Msg& m) {
             for (int i = 0; i < 64; i++) m.bind("2B", 5);
             // The count is raised by hand, so the test itself stores no 65th pointer. The encoder
             // has to refuse on the count alone.
             m.list().n = 65;
         },
         OM_TOO_MANY_VALUES},
        {"a binding missing", [](Msg& m) { m.list().n = 1; }, OM_POINTER_INVALID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Msg m;
        // Set ahead of fill, because bind picks its list by the kind.
        m.m.t = 0x4000;
        c.fill(m);
        Bytes b;
        EXPECT_EQ(encodeMsg(m, 1, &b), c.rc);
    }
    IMP_ENCODE e;
    ASSERT_EQ(_mp_encode_buffer_init(&e, 0, OM_TRUE), OM_SUCCESS);
    // Both preq and ppeimsg are null here.
    IMP_SAF_REQ bare{};
    EXPECT_EQ(_mp_ber_snmp_encode(&e, &bare), OM_POINTER_INVALID);
    _mp_encode_buffer_free(&e);
}

// An object of the result class goes in, and the handle that comes out names a service error whose
// parameter is the unpacked response. Decoding still returns OM_SUCCESS; the error shows in
// error_supplied and in the object's class.
TEST_F(Snmp, ResponseWithAnErrorStatusBecomesAServiceError) {
    P_OP_RSP ctrl{};
    OM_private_object err = nullptr;
    // GetResponse, request id 7, noSuchName at binding 1.
    ASSERT_EQ(decodePdu(hex("A2 13 02 01 07 02 01 02 02 01 01 30 08 30 06 06 02 2B 06 05 00"), &ctrl, &err),
              OM_SUCCESS);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(ctrl.error_supplied, 1);
    EXPECT_EQ(g_seen.response, "id7 st2 ix1 n1 5:2B06=");
    // The response's unpack method gets no control record, unlike a plain result, where &ctrl
    // arrives.
    EXPECT_EQ(g_seen.pctrl, nullptr);
    EXPECT_EQ(xomtest::str(err->value.string), xomtest::str(cls10(kServiceErrorOid)));
    EXPECT_EQ(intOf(err, MP_PROBLEM), 3003);
    const auto* param = static_cast<const OM_descriptor*>(slot(err, MP_PARAMETER));
    ASSERT_EQ(param->syntax & OM_S_SYNTAX, OM_S_OBJECT);
    // Read in place from err's slot, so it is not deleted separately.
    OM_object resp = param->value.object.object;
    EXPECT_EQ(xomtest::str(resp->value.string), xomtest::str(cls10(kResponseOid)));
    EXPECT_EQ(intOf(resp, kSeen), 7);
    _mp_internal_delete(rec(err), OM_TRUE);

    struct Status {
        int status;
        OM_enumeration problem;
    } statuses[] = {{1, 3005}, {3, 3001}, {4, 3004}, {5, 3002}};
    for (const Status& s : statuses) {
        Bytes b = hex("A2 13 02 01 07 02 01 00 02 01 01 30 08 30 06 06 02 2B 06 05 00");
        // Index 7 is the value octet of the error status: A2 13, then 02 01 07 for the request id,
        // then 02 01 and the status.
        b[7] = static_cast<OM_uint8>(s.status);
        ASSERT_EQ(decodePdu(b, &ctrl, &err), OM_SUCCESS) << s.status;
        EXPECT_EQ(intOf(err, MP_PROBLEM), s.problem);
        _mp_internal_delete(rec(err), OM_TRUE);
    }
    // A status of no SNMPv1 error leaves the received object as it was.
    err = nullptr;
    // err was cleared first because the loop's last handle is already deleted. A non-null err can
    // thus only come from this call. Status 6 is one past genErr (5), the last SNMPv1 status.
    EXPECT_EQ(decodePdu(hex("A2 13 02 01 07 02 01 06 02 01 01 30 08 30 06 06 02 2B 06 05 00"), &ctrl, &err),
              OM_ENCODING_INVALID);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(xomtest::str(err->value.string), xomtest::str(cls10(kResultOid)));
    _mp_internal_delete(rec(err), OM_TRUE);
}

// One binding takes 7 octets, so 64 of them make 448 and 65 make 455.
std::string bindingsOf(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += " 30 05 06 01 2B 05 00";
    return s;
}

// An element of the identifier given around contents, with a three-octet length.
Bytes element(OM_uint8 id, const Bytes& contents) {
    Bytes out(4 + contents.size());
    out[0] = id;
    out[1] = 0x82;
    // High octet first: 448 octets give 82 01 C0. Contents have to stay below 65536, since higher
    // bits of the size are dropped.
    out[2] = static_cast<OM_uint8>(contents.size() >> 8);
    out[3] = static_cast<OM_uint8>(contents.size());
    std::copy(contents.begin(), contents.end(), out.begin() + 4);
    return out;
}

// A GetResponse PDU with the binding octets given (each a full binding).
Bytes response(const std::string& binds) {
    // Request id 1, error status 0 and error index 0, so the PDU is not turned into a service
    // error.
    Bytes head = hex("02 01 01 02 01 00 02 01 00");
    Bytes list = element(0x30, hex(binds.c_str()));
    head.insert(head.end(), list.begin(), list.end());
    return element(0xA2, head);
}

// Broken content gives OM_ENCODING_INVALID, while octets that run out give OM_NETWORK_ERROR: the
// truncated case announces 0x11 = 17 octets and has 15. Neighbouring valid cases mark the limits:
// 64 bindings pass and 65 do not, and an empty list is refused in a response but accepted in a
// trap.
TEST_F(Snmp, MalformedPdusAreRefused) {
    struct Bad {
        const char* name;
        Bytes octets;
        OM_return_code rc;
    } cases[] = {
        {"64 bindings", response(bindingsOf(64)), OM_SUCCESS},
        {"65 bindings", response(bindingsOf(65)), OM_ENCODING_INVALID},
        {"no binding", response(""), OM_ENCODING_INVALID},
        {"a BIT STRING value", response("30 06 06 01 2B 03 01 00"), OM_ENCODING_INVALID},
        {"an address of five octets", response("30 0A 06 01 2B 40 05 0A 00 00 01 02"), OM_ENCODING_INVALID},
        {"an application type above 4", response("30 06 06 01 2B 45 01 00"), OM_ENCODING_INVALID},
        {"a NULL with contents", response("30 06 06 01 2B 05 01 00"), OM_ENCODING_INVALID},
        {"a third element in a binding", response("30 07 06 01 2B 05 00 05 00"), OM_ENCODING_INVALID},
        {"a name that is no identifier", response("30 05 04 01 2B 05 00"), OM_ENCODING_INVALID},
        {"a binding that is no SEQUENCE", response("31 05 06 01 2B 05 00"), OM_ENCODING_INVALID},
        {"a context value", response("30 05 06 01 2B 80 00"), OM_ENCODING_INVALID},
        {"a constructed OCTET STRING value", response("30 0B 06 01 2B 24 80 04 02 61 62 00 00"), OM_SUCCESS},
        {"an error status beyond 16 bits", hex("A2 14 02 01 01 02 03 01 00 00 02 01 00 30 07 30 05 06 01 2B 05 00"),
         OM_ENCODING_INVALID},
        {"a request id that is no INTEGER", hex("A2 12 04 01 01 02 01 00 02 01 00 30 07 30 05 06 01 2B 05 00"),
         OM_ENCODING_INVALID},
        {"truncated", hex("A2 11 02 01 01 02 01 00 02 01 00 30 07 30 05 06 01"), OM_NETWORK_ERROR},
        {"a length past the data", hex("A2 12 02 01 01 02 01 00 02 01 00 30 09 30 05 06 01 2B 05 00"),
         OM_NETWORK_ERROR},
        {"a trap without bindings", hex("A4 15 06 02 2B 06 40 04 0A 00 00 01 02 01 00 02 01 00 43 01 00 30 00"),
         OM_SUCCESS},
        {"a trap whose address is no IpAddress", hex("A4 15 06 02 2B 06 04 04 0A 00 00 01 02 01 00 02 01 00 43 01 00 30 00"),
         OM_ENCODING_INVALID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P_OP_RSP ctrl{};
        EXPECT_EQ(decodePdu(c.octets, &ctrl), c.rc) << show(c.octets);
    }
    // The address value read whole into the record.
    ASSERT_EQ(decodePdu(response("30 09 06 01 2B 40 04 0A 00 00 01"), nullptr), OM_SUCCESS);
    // This decode was given a null control record and still succeeded.
    EXPECT_EQ(g_seen.message, "A2 id1 st0 ix0 n1 40:2B=0A000001");

    // A class that cannot be unpacked, and an unpack method that fails.
    P_OP_RSP ctrl{};
    EXPECT_EQ(decodePdu(response(bindingsOf(1)), &ctrl, nullptr, xomtest::oid(IMP_D_MP_C_CONTEXT, 10)),
              OM_PERMANENT_ERROR);
    // The method's own code is not passed on: the decoder reports OM_ENCODING_INVALID instead. The
    // answer stays set until SetUp clears it.
    g_seen.answer = MP_INSUFFICIENT_RESOURCES;
    EXPECT_EQ(decodePdu(response(bindingsOf(1)), &ctrl), OM_ENCODING_INVALID);
}

}  // namespace
