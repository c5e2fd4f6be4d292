// The SNMP package's class methods, loaded from the installed module:
// requests, results, responses, errors and traps packed into the SNMP
// message record, written by the SNMP PDU codec, read back and unpacked
// into objects; and the unpack of records that no request of ours makes.
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <functional>

#include "snmppkg_fixture.h"
#include "xmp_ber.h"

using namespace snmppkgtest;
using xomtest::intDesc;
using xomtest::lenDesc;
using xomtest::objDesc;

namespace {

using Bytes = std::vector<OM_uint8>;

// The helpers form a round trip: a Request packs an object into its record, encode turns the
// record into PDU octets, and decode reads those into a new object described as text. unpack skips
// the codec and hands a record straight to a class's method.
class SnmpMethods : public SnmpPackage {
protected:
    Bytes encode(Request& r, int32_t transactid = 7) {
        r.req.transactid = transactid;
        IMP_ENCODE e;
        EXPECT_EQ(_mp_encode_buffer_init(&e, 0, OM_TRUE), OM_SUCCESS);
        EXPECT_EQ(_mp_ber_snmp_encode(&e, &r.saf), OM_SUCCESS);
        // The octets are copied out before the buffer is freed; next is the count written so far.
        Bytes out(e.penc_start, e.penc_start + e.next);
        _mp_encode_buffer_free(&e);
        return out;
    }
    // The PDU read as the receive path reads it into a new object of class s:
    // the text of what the decoding left, or "refused <code>".
    std::string decode(const Bytes& pdu, OM_uint32 s, P_OP_RSP* ctrl = nullptr, OM_private_object* keep = nullptr) {
        IMP_OBJECT* o = nullptr;
        OM_object_identifier id = snmpClass(s);
        EXPECT_EQ(_mp_internal_create(&id, OM_TRUE, reinterpret_cast<IMP_WS_TABLE*>(ws), &o, OM_FALSE, OM_TRUE),
                  OM_SUCCESS);
        IMP_DECODE d;
        _mp_decode_buffer_init(pdu.data(), static_cast<OM_uint32>(pdu.size()), &d, OM_TRUE);
        // The outer identifier has to be read before the SNMP decoder runs, and a failure here
        // skips that decoder so that its code is the one reported.
        OM_return_code rc = _mp_ber_id_decode(&d);
        // The object goes in by address because decoding can put another in its place: a response
        // with an error status leaves a service error where a get result was created. Everything
        // below therefore uses o as it stands after the call.
        if (rc == OM_SUCCESS) rc = _mp_ber_snmp_decode(&d, &o, ctrl);
        _mp_decode_buffer_free(&d);
        std::string text = rc == OM_SUCCESS ? describe(mpapi::handleOf(o)) : "refused " + std::to_string(rc);
        // On success a caller that passed keep owns the object and must delete it. In the other
        // cases it is deleted here, after its text has been taken.
        if (keep && o && rc == OM_SUCCESS)
            *keep = mpapi::handleOf(o);
        else if (o)
            _mp_internal_delete(o, OM_TRUE);
        return text;
    }
    // The unpack method of class s on a record: the object's text, or "failed".
    std::string unpack(OM_uint32 s, void* record) {
        IMP_OBJECT* o = nullptr;
        OM_object_identifier id = snmpClass(s);
        EXPECT_EQ(_mp_internal_create(&id, OM_TRUE, reinterpret_cast<IMP_WS_TABLE*>(ws), &o, OM_FALSE, OM_TRUE),
                  OM_SUCCESS);
        OM_sint32 primitive = 0;
        // The method is reached through the object's own class entry, so the class given by s
        // decides how the untyped record is read. The caller must pass the record type that class
        // expects.
        MP_status st = o->pri.pce->pdata->unpack_method(record, o, &primitive, nullptr);
        std::string text = st == MP_SUCCESS ? describe(mpapi::handleOf(o)) : "failed";
        _mp_internal_delete(o, OM_TRUE);
        return text;
    }
    // The octets stay the literal's own (they hold no zero octet).
    OM_descriptor oidValue(OM_type t, const char* octets) { return xomtest::strDesc(t, octets, OM_S_OBJECT_IDENTIFIER_STRING); }
    // The caller owns the returned object and deletes it once it has been put into an argument.
    OM_private_object community(const char* name) {
        OM_private_object c = make(xomtest::oid(IMP_D_MP_C_COMMUNITY_NAME, 10), OM_TRUE);
        putAll(c, {xomtest::strDesc(MP_COMMUNITY, name)});
        return c;
    }
    // The bindings of every kind of value, from 2^31 on for the counters.
    std::vector<OM_private_object> everyKind() {
        // OM integers are signed 32 bits, so the upper half of the unsigned range is written as
        // negatives: -1 is the counter 4294967295 and INT_MIN is 2147483648. The order of the
        // bindings must match kEveryKindRead.
        OM_private_object ip = ipAddress("\x0A\x00\x00\x01");
        std::vector<OM_private_object> b = {
            binding("\x2B\x01", kSimpleSyntax, intDesc(MP_NUMBER, -5)),
            binding("\x2B\x02", kSimpleSyntax, xomtest::strDesc(MP_STRING, "ab")),
            binding("\x2B\x03", kSimpleSyntax, oidValue(MP_OBJECT, "\x2B\x06\x01")),
            binding("\x2B\x04", kSimpleSyntax, OM_descriptor{MP_EMPTY, OM_S_NULL, {}}),
            binding("\x2B\x05", kApplicationSyntax, objDesc(MP_ADDRESS, ip)),
            binding("\x2B\x06", kApplicationSyntax, intDesc(MP_COUNTER, -1)),
            binding("\x2B\x07", kApplicationSyntax, intDesc(MP_GUAGE, INT_MIN)),
            binding("\x2B\x08", kApplicationSyntax, intDesc(MP_TICKS, 300)),
            binding("\x2B\x09", kApplicationSyntax, lenDesc(MP_ARBITRARY, "\x04\x01x", OM_S_ENCODING_STRING)),
        };
        // The address is deleted while the binding made from it lives on, and its octets must
        // still read back as 0A000001.
        om_delete(ip);
        return b;
    }
    // This takes over the values: their handles are deleted after the put, so callers must not use
    // them again. It returns void because ASSERT_EQ needs that, and a failed put leaves only this
    // helper, not the calling test.
    void putList(OM_private_object o, OM_type t, const std::vector<OM_private_object>& values) {
        std::vector<OM_descriptor> d;
        for (OM_private_object v : values) d.push_back(objDesc(t, v));
        // om_put finds the end of the list by this closing descriptor, as no count is passed.
        d.push_back(xomtest::endDesc());
        ASSERT_EQ(om_put(o, OM_INSERT_AT_END, d.data(), nullptr, 0, 0), OM_SUCCESS);
        for (OM_private_object v : values) om_delete(v);
    }
};

// The text describe gives for the list from everyKind, in the same order. Unsigned values come
// back as the signed numbers that were put in, and MP_ARBITRARY keeps its whole encoding 04 01 78,
// tag and length included.
const char kEveryKindRead[] =
    "[{MP_NAME=2B01 MP_VALUE={MP_SIMPLE={MP_NUMBER=-5}}}"
    " {MP_NAME=2B02 MP_VALUE={MP_SIMPLE={MP_STRING=6162}}}"
    " {MP_NAME=2B03 MP_VALUE={MP_SIMPLE={MP_OBJECT=2B0601}}}"
    " {MP_NAME=2B04 MP_VALUE={MP_SIMPLE={MP_EMPTY=null}}}"
    " {MP_NAME=2B05 MP_VALUE={MP_APPLICATION_WIDE={MP_ADDRESS={MP_IP_ADDRESS=0A000001}}}}"
    " {MP_NAME=2B06 MP_VALUE={MP_APPLICATION_WIDE={MP_COUNTER=-1}}}"
    " {MP_NAME=2B07 MP_VALUE={MP_APPLICATION_WIDE={MP_GUAGE=-2147483648}}}"
    " {MP_NAME=2B08 MP_VALUE={MP_APPLICATION_WIDE={MP_TICKS=300}}}"
    " {MP_NAME=2B09 MP_VALUE={MP_APPLICATION_WIDE={MP_ARBITRARY=040178}}}]";

TEST_F(SnmpMethods, ASetOfEveryKindTravelsThroughTheCodecAndReadsBackValueByValue) {
    OM_private_object arg = create(kSetArgument);
    OM_private_object ip = ipAddress("\x0A\x00\x00\x07");
    OM_private_object cn = community("private");
    putAll(arg, {objDesc(MP_RESPONDER_IP_ADDRESS, ip), objDesc(MP_ACCESS_CONTROL, cn)});
    putList(arg, MP_VAR_BIND_LIST, everyKind());
    Request r(ws);
    ASSERT_EQ(r.pack(arg), OM_SUCCESS);
    // msg.t tells which member of the message union is filled: 0x4003 for this set, 0x4002 for the
    // response packed further down.
    EXPECT_EQ(r.msg.t, 0x4003);
    EXPECT_EQ(r.destination(), "10.0.0.7");
    // The length is asserted first because the next line reads exactly seven octets from the
    // value.
    ASSERT_EQ(r.req.snmp_info.community_name.length, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.req.snmp_info.community_name.value), 7), "private");
    Bytes pdu = encode(r);
    // Counters from 2^31 go out unsigned, in five octets.
    EXPECT_NE(hexOf(pdu.data(), pdu.size()).find("41050" "0FFFFFFFF"), std::string::npos);
    // The gauge INT_MIN is 2147483648 unsigned. Its top bit is set, so a leading 00 is needed to
    // keep it positive, giving 42 05 00 80 00 00 00.
    EXPECT_NE(hexOf(pdu.data(), pdu.size()).find("4205" "0080000000"), std::string::npos);
    // Only the bindings come back. The responder address and the access control steer the sending
    // and are no part of what decode leaves in the object.
    EXPECT_EQ(decode(pdu, kSetArgument), std::string("{MP_VAR_BIND_LIST=") + kEveryKindRead + "}");
    EXPECT_EQ(decode(pdu, kSetResult), std::string("{MP_VAR_BIND_LIST=") + kEveryKindRead + "}");

    // What was received can be sent on as it came: the result's bindings packed again.
    OM_private_object result = nullptr;
    // The octets of the set are read into a get result here, and result then belongs to this test.
    decode(pdu, kGetResult, nullptr, &result);
    ASSERT_NE(result, nullptr);
    Request again(ws);
    ASSERT_EQ(again.pack(result), OM_SUCCESS);
    EXPECT_EQ(again.msg.t, 0x4002);
    Bytes response = encode(again);
    EXPECT_EQ(decode(response, kGetResult), std::string("{MP_VAR_BIND_LIST=") + kEveryKindRead + "}");
    om_delete(result);
    om_delete(ip);
    om_delete(cn);
    om_delete(arg);
}

TEST_F(SnmpMethods, GetArgumentsNameTheirKindAndNeedADestination) {
    // The operation number given to Request picks the kind, 0 for 0x4000 and 6 for 0x4001. The
    // kind is set even in the row that is refused for want of a destination.
    struct Case {
        const char* what;
        int op;
        bool responder;
        bool destinationBefore;
        OM_return_code want;
        int kind;
        const char* destination;
    } cases[] = {
        {"get", 0, true, false, OM_SUCCESS, 0x4000, "10.1.2.3"},
        {"get-next", 6, true, false, OM_SUCCESS, 0x4001, "10.1.2.3"},
        {"no responder, no destination", 0, false, false, OM_WRONG_VALUE_MAKEUP, 0x4000, "none"},
        {"no responder, a destination from the context", 6, false, true, OM_SUCCESS, 0x4001, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        OM_private_object arg = create(kGetArgument);
        OM_private_object ip = ipAddress("\x0A\x01\x02\x03");
        putAll(arg, {oidValue(MP_VAR_ID_LIST, "\x2B\x06\x01"), oidValue(MP_VAR_ID_LIST, "\x2B\x06\x02")});
        if (c.responder) putAll(arg, {objDesc(MP_RESPONDER_IP_ADDRESS, ip)});
        Request r(ws, c.op);
        // A zeroed address plays the destination already present before packing. With no responder
        // in the argument pack must keep it, which shows as 0.0.0.0.
        ADDR_T given{};
        if (c.destinationBefore) r.req.destination_address = &given;
        EXPECT_EQ(r.pack(arg), c.want) << c.what;
        EXPECT_EQ(r.msg.t, c.kind) << c.what;
        EXPECT_EQ(r.destination(), c.destination) << c.what;
        if (c.want == OM_SUCCESS) {
            const PEIVarBindList& l = r.msg.v.get_request.variable_bindings;
            // Asserted so that v[0] and v[1] below exist.
            ASSERT_EQ(l.n, 2) << c.what;
            // A get carries names without values, so each binding has kind 5, the one that unpacks
            // as MP_EMPTY.
            EXPECT_EQ(l.v[0]->ovalue.t, 5);
            EXPECT_EQ(l.v[1]->ovalue.t, 5);
            EXPECT_EQ(decode(encode(r), kGetArgument), "{MP_VAR_ID_LIST=[2B0601 2B0602]}") << c.what;
        }
        om_delete(ip);
        om_delete(arg);
    }
}

TEST_F(SnmpMethods, TrapsGoToTheResponderAndCarryTheirAgentAddress) {
    // Indexed by g - 1: MP_GENERIC_TRAP 1 becomes 4 on the wire, and 4 becomes 6. Decoding has to
    // invert the table, as the text expected below holds g again.
    const int snmpGeneric[] = {4, 0, 5, 6, 2, 3, 1};  // of MP_GENERIC_TRAP 1 to 7
    for (OM_sint32 g = 1; g <= 7; g++) {
        OM_private_object trap = create(kTrapArgument);
        OM_private_object responder = ipAddress("\x0A\x00\x00\x09");
        OM_private_object agent = ipAddress("\xC0\xA8\x01\x01");
        putAll(trap, {objDesc(MP_RESPONDER_IP_ADDRESS, responder), oidValue(MP_ENTERPRISE, "\x2B\x06\x01\x04\x01"),
                      objDesc(MP_AGENT_ADDR, agent), intDesc(MP_GENERIC_TRAP, g, OM_S_ENUMERATION),
                      intDesc(MP_SPECIFIC_TRAP, 17), intDesc(mP_TIME_STAMP, -1)});
        // Bindings go into one trap only, so the other six cover a trap without any. Their list is
        // then missing from the text, not shown as an empty one.
        if (g == 4) putList(trap, MP_VAR_BIND_LIST, {binding("\x2B\x01", kSimpleSyntax, intDesc(MP_NUMBER, 1))});
        Request r(ws);
        ASSERT_EQ(r.pack(trap), OM_SUCCESS) << g;
        EXPECT_EQ(r.msg.t, 0x4004);
        EXPECT_EQ(r.destination(), "10.0.0.9") << "the agent address does not replace the destination";
        EXPECT_EQ(r.msg.v.trap.generic_trap, snmpGeneric[g - 1]) << g;
        EXPECT_EQ(hexOf(r.msg.v.trap.agent_addr.v.internet.value, 4), "C0A80101");
        std::string bindings = g == 4 ? " MP_VAR_BIND_LIST=[{MP_NAME=2B01 MP_VALUE={MP_SIMPLE={MP_NUMBER=1}}}]" : "";
        EXPECT_EQ(decode(encode(r), kTrapArgument),
                  "{MP_ENTERPRISE=2B06010401 MP_AGENT_ADDR={MP_IP_ADDRESS=C0A80101} MP_GENERIC_TRAP=" +
                      std::to_string(g) + " MP_SPECIFIC_TRAP=17 mP_TIME_STAMP=-1" + bindings + "}");
        om_delete(responder);
        om_delete(agent);
        om_delete(trap);
    }
}

TEST_F(SnmpMethods, ServiceErrorsPackTheirStatusAndResponse) {
    // Problems 3001 to 3005 each have an SNMP error status, for example 3003 gives 2. The numbers
    // outside that range are refused, and the status in the record stays 0.
    const struct {
        OM_sint32 problem;
        OM_return_code want;
        int status;
    } cases[] = {{3001, OM_SUCCESS, 3}, {3002, OM_SUCCESS, 5}, {3003, OM_SUCCESS, 2}, {3004, OM_SUCCESS, 4},
                 {3005, OM_SUCCESS, 1}, {3006, OM_WRONG_VALUE_MAKEUP, 0}, {1003, OM_WRONG_VALUE_MAKEUP, 0}};
    for (const auto& c : cases) {
        OM_private_object response = create(kResponse);
        putAll(response, {intDesc(MP_ERROR_INDEX, 2)});
        putList(response, MP_VAR_BIND_LIST, {binding("\x2B\x01", kSimpleSyntax, intDesc(MP_NUMBER, 1))});
        OM_private_object error = create(kServiceError);
        putAll(error, {intDesc(MP_PROBLEM, 3001, OM_S_ENUMERATION), objDesc(MP_PARAMETER, response)});
        // Beyond what om_put lets in, as a class's own code could leave it.
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        // The slot points at the value stored in the object, so writing through it changes the
        // problem without om_put's checks.
        ASSERT_EQ(_mp_type_query(rec(error), MP_PROBLEM, &index, &present, &slot), OM_SUCCESS);
        *static_cast<OM_sint32*>(slot) = c.problem;
        Request r(ws);
        EXPECT_EQ(r.pack(error), c.want) << c.problem;
        // The record is marked as a response before the problem is judged, so this holds for the
        // refused rows too.
        EXPECT_EQ(r.msg.t, 0x4002);
        EXPECT_EQ(r.msg.v.get_response.error_status, c.status) << c.problem;
        if (c.want == OM_SUCCESS) {
            EXPECT_EQ(r.msg.v.get_response.error_index, 2);
            EXPECT_EQ(r.msg.v.get_response.variable_bindings.n, 1);
        }
        om_delete(error);
        om_delete(response);
    }
}

TEST_F(SnmpMethods, AResponseWithAnErrorStatusBecomesAServiceErrorHoldingTheResponse) {
    OM_private_object result = create(kGetResult);
    putList(result, MP_VAR_BIND_LIST, {binding("\x2B\x06\x09", kSimpleSyntax, OM_descriptor{MP_EMPTY, OM_S_NULL, {}})});
    Request r(ws);
    ASSERT_EQ(r.pack(result), OM_SUCCESS);
    // A packed get result has no error, so the status and index are written into the record by
    // hand before it is encoded. Status 2 must come back as problem 3003, the reverse of the
    // pairing used for packing.
    r.msg.v.get_response.error_status = 2;
    r.msg.v.get_response.error_index = 1;
    P_OP_RSP ctrl{};
    OM_private_object error = nullptr;
    EXPECT_EQ(decode(encode(r), kGetResult, &ctrl, &error),
              "{MP_PROBLEM=3003 MP_PARAMETER={MP_ERROR_INDEX=1 MP_VAR_BIND_LIST=[{MP_NAME=2B0609 "
              "MP_VALUE={MP_SIMPLE={MP_EMPTY=null}}}]}}");
    // The control block tells the receiver that the object it got is an error, although a get
    // result was asked for.
    EXPECT_EQ(ctrl.error_supplied, 1);
    ASSERT_NE(error, nullptr);
    OM_object_identifier snmpError = snmpClass(kServiceError);
    // The object's class itself has to be the service error, since the text above shows only its
    // attributes.
    EXPECT_TRUE(_mp_oid_match(&rec(error)->pri.pce->subclass, &snmpError));
    unsigned char text[200];
    mp_error_message(error, sizeof text, text);
    EXPECT_NE(std::string(reinterpret_cast<char*>(text)).find("NO_SUCH_NAME"), std::string::npos) << text;
    om_delete(error);
    om_delete(result);
}

// These three classes are choices, and a new object has none of its alternatives set. Packing has
// nothing to select a kind by, so it must fail and not send an empty value.
TEST_F(SnmpMethods, ChoicesWithNoAlternativeAreNotPacked) {
    for (OM_uint32 s : {kObjectSyntax, kSimpleSyntax, kApplicationSyntax}) {
        OM_private_object o = create(s);
        Request r(ws);
        EXPECT_EQ(r.pack(o), OM_PERMANENT_ERROR) << s;
        om_delete(o);
    }
}

// Records as the codec leaves them, some of kinds no PDU of ours carries.
struct Records {
    // A deque keeps its elements in place when one is added at the end. In a vector the strings
    // could move, and the pointers already stored in earlier identifiers would be left dangling.
    std::deque<std::string> octets;
    objid oid(const char* bytes, size_t n) {
        octets.emplace_back(bytes, n);
        objid o{};
        o.length = static_cast<uint16_t>(n);
        const void* p = octets.back().data();
        // The id field receives the pointer itself, not the octets it points to. The identifier is
        // thus valid only while this Records object lives.
        memcpy(o.id, &p, sizeof p);
        return o;
    }
};

TEST_F(SnmpMethods, UnpackTakesWhatItKnowsAndRefusesTheRest) {
    // Declared ahead of the records that point into it, so it outlives them. Its name hides the
    // rec() helper that the other tests use.
    Records rec;
    // One integer binding shared by several rows. They store its address in their messages, so it
    // has to live through the whole loop.
    PEIVarBind number{};
    number.name = rec.oid("\x2B\x01", 2);
    number.ovalue.t = 2;
    number.ovalue.v.snumber = 3;
    // Each row's fill changes just the fields it needs in a zeroed message or binding. The counter
    // row shows the sign change: 0x80000001 is 2147483649, which as a signed 32-bit number is
    // -2147483647. Its kind is 0x41 as read, while the packing side's 0x2001 is refused.
    struct Case {
        const char* what;
        OM_uint32 cls;
        std::function<void(PEISNMPMsg&, PEIVarBind&)> fill;
        const char* want;
    } cases[] = {
        {"a counter as read", kObjectSyntax, [](PEISNMPMsg&, PEIVarBind& b) { b.ovalue.t = 0x41; b.ovalue.v.counter = 0x80000001u; },
         "{MP_APPLICATION_WIDE={MP_COUNTER=-2147483647}}"},
        {"a counter as packed", kObjectSyntax, [](PEISNMPMsg&, PEIVarBind& b) { b.ovalue.t = 0x2001; }, "failed"},
        {"a NULL", kSimpleSyntax, [](PEISNMPMsg&, PEIVarBind& b) { b.ovalue.t = 5; }, "{MP_EMPTY=null}"},
        {"a BIT STRING", kObjectSyntax, [](PEISNMPMsg&, PEIVarBind& b) { b.ovalue.t = 3; }, "failed"},
        {"ticks into the simple syntax", kSimpleSyntax, [](PEISNMPMsg&, PEIVarBind& b) { b.ovalue.t = 0x43; }, "failed"},
        {"a result with no bindings", kGetResult, [](PEISNMPMsg&, PEIVarBind&) {}, "{MP_VAR_BIND_LIST=[]}"},
        {"a response with error index -1", kResponse,
         [&](PEISNMPMsg& m, PEIVarBind&) {
             // The index is signed and must pass through unchanged, with no check against the
             // number of bindings.
             m.v.get_response.error_index = -1;
             m.v.get_response.variable_bindings.n = 1;
             m.v.get_response.variable_bindings.v[0] = &number;
         },
         "{MP_ERROR_INDEX=-1 MP_VAR_BIND_LIST=[{MP_NAME=2B01 MP_VALUE={MP_SIMPLE={MP_NUMBER=3}}}]}"},
        {"a trap with no bindings", kTrapArgument,
         [&](PEISNMPMsg& m, PEIVarBind&) {
             m.v.trap.enterprise = rec.oid("\x2B\x06", 2);
             m.v.trap.agent_addr.v.internet.length = 4;
             // SNMP's 6 becomes MP_GENERIC_TRAP 4, the reverse of the table in the trap test. The
             // fields left at zero show up as 0 in the text.
             m.v.trap.generic_trap = 6;
         },
         "{MP_ENTERPRISE=2B06 MP_AGENT_ADDR={MP_IP_ADDRESS=00000000} MP_GENERIC_TRAP=4 MP_SPECIFIC_TRAP=0 "
         "mP_TIME_STAMP=0}"},
        {"a generic trap beyond 6", kTrapArgument,
         [&](PEISNMPMsg& m, PEIVarBind&) {
             m.v.trap.enterprise = rec.oid("\x2B\x06", 2);
             m.v.trap.generic_trap = 7;
         },
         "failed"},
        {"a get request's names", kGetArgument,
         [&](PEISNMPMsg& m, PEIVarBind&) {
             m.v.get_request.variable_bindings.n = 1;
             // The shared binding holds the integer 3, but a get argument takes only names, so
             // just 2B01 appears.
             m.v.get_request.variable_bindings.v[0] = &number;
         },
         "{MP_VAR_ID_LIST=[2B01]}"},
    };
    for (const Case& c : cases) {
        // New zeroed records for each row, so nothing set by one fill reaches the next.
        PEISNMPMsg m{};
        PEIVarBind b{};
        b.name = rec.oid("\x2B\x02", 2);
        c.fill(m, b);
        bool onBinding = c.cls == kObjectSyntax || c.cls == kSimpleSyntax;
        // The unpack method takes an untyped pointer, so the choice made here must suit the class:
        // a binding for the two syntax classes, the response part alone for kResponse, and the
        // whole message for the rest. The compiler can't catch a wrong pairing.
        void* record = onBinding ? static_cast<void*>(&b) : c.cls == kResponse ? static_cast<void*>(&m.v.get_response)
                                                                               : static_cast<void*>(&m);
        EXPECT_EQ(unpack(c.cls, record), c.want) << c.what;
    }
}

}  // namespace
