// Encode and decode with the CMIP codec (libqzc's BER runtime driven by the
// PEI module's tables) of four messages: a get result with 128 attributes of
// mixed types, an SNMP GetResponse with 64 bindings, and get results of
// about 100 KiB and 1 MiB (128 attributes of long strings), for the scaling
// of the codec with the size of a message.
//
// Anchors in the same run, the calls taking turns in every round: OpenSSL's
// template codec (ASN1_item_i2d / ASN1_item_d2i, bench/cmip/openssl_anchor)
// over the same structures, and for the SNMP message the station's SNMP
// codec (snmp_build / snmp_parse in libqzsnmp). The OpenSSL values are
// decoded from our own encodings, and must encode back to the same octets,
// so the two codecs handle the same message. The SNMP codec's message is a
// whole SNMPv1 message: the same PDU inside a SEQUENCE with the version and
// the community "public" (15 octets more than ours, under 1%).
//
// Goals: our time at most 0.5 of OpenSSL's and at most 1.0 of the SNMP
// codec's, encode and decode each; the 1 MiB message within 12 times the
// time of the 100 KiB one.
#include <qzc_pei.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../figures.h"
#include "openssl_anchor.h"
#include "qzsnmp.h"

namespace {

using Octets = std::vector<uint8_t>;
using osslanchor::Shape;

// ---- the records --------------------------------------------------------------

// Every record and string the messages point to, alive for the whole run.
struct Store {
    std::vector<std::unique_ptr<PEIAttribute>> attributes;
    std::vector<std::unique_ptr<PEIVarBind>> bindings;
    std::vector<std::string> strings;
    PEIObjectClass cls{};
    PEIGetResult result{};
    PEIMSG msg{};
    PEISNMPMsg snmp{};

    octstgv text(std::string s) {
        strings.push_back(std::move(s));
        std::string& k = strings.back();
        return octstgv{static_cast<int32_t>(k.size()), reinterpret_cast<unsigned char*>(&k[0])};
    }
    Store() { strings.reserve(1024); }
};

void setOid(objid* o, std::initializer_list<int32_t> arcs) {
    o->length = 0;
    for (int32_t a : arcs) o->id[o->length++] = a;
}

// The value of attribute i of the mixed get result: each kind in turn.
void mixedValue(Store* s, int i, PEIAttributeValue* v) {
    switch (i % 8) {
        case 0: v->t = 2, v->v.snumber = i * 1000 - 50000; break;
        case 1: v->t = 4, v->v.sstring = s->text("attribute value " + std::to_string(i)); break;
        case 2: v->t = 6, setOid(&v->v.object, {1, 3, 6, 1, 4, 1, 9999, 1, i}); break;
        case 3: v->t = 0x2001, v->v.counter = 4000000000u - static_cast<uint32_t>(i); break;
        case 4: v->t = 0x2002, v->v.gauge = 1000000u + static_cast<uint32_t>(i); break;
        case 5: v->t = 0x2003, v->v.ticks = 123456789u; break;
        case 6:
            v->t = 0x2000, v->v.internet.length = 4;
            v->v.internet.value[0] = 10, v->v.internet.value[1] = 0, v->v.internet.value[2] = 0;
            v->v.internet.value[3] = static_cast<unsigned char>(i);
            break;
        default: v->t = 0x2004, v->v.arbitrary = s->text(std::string("\x52\x54\x00\x12\x34", 5) + char(i)); break;
    }
}

// A get result of 128 attributes, ids alternating local and global forms;
// with stringBytes > 0 every value is an OCTET STRING of that many octets.
void makeGetResult(Store* s, int stringBytes) {
    s->cls.t = 0x4000;
    setOid(&s->cls.v.globalForm, {2, 9, 3, 2, 3, 13});
    PEIGetResult& r = s->result;
    r.m = 0x01 | 0x02 | 0x08;  // class, instance, attribute list
    r.managedObjectClass = &s->cls;
    r.managedObjectInstance.t = 0x4003;
    r.managedObjectInstance.v.nonSpecificForm = s->text("system=station-1");
    r.attributeList.n = 128;
    for (int i = 0; i < 128; i++) {
        s->attributes.push_back(std::make_unique<PEIAttribute>());
        PEIAttribute* a = s->attributes.back().get();
        *a = PEIAttribute{};
        a->m = 0x03;
        if (i % 2) {
            a->attributeId.t = 0x4000;
            setOid(&a->attributeId.v.globalForm, {2, 9, 3, 2, 7, i});
        } else {
            a->attributeId.t = 0x4001;
            a->attributeId.v.localForm = i + 1;
        }
        if (stringBytes > 0) {
            a->attributeValue.t = 4;
            a->attributeValue.v.sstring = s->text(std::string(static_cast<size_t>(stringBytes), char('a' + i % 26)));
        } else {
            mixedValue(s, i, &a->attributeValue);
        }
        r.attributeList.v[i] = a;
    }
    s->msg.t = 0x4004;
    s->msg.v.cmisGetResult = &r;
}

// Binding i of the GetResponse: an interface-table cell, the kinds in turn.
struct Cell {
    uint32_t column;
    uint8_t snmpType;
    int peiChoice;
};
const Cell kCells[8] = {{1, QZASN_INTEGER, 2},      {2, QZASN_OCTET_STR, 4}, {3, QZASN_OBJECT_ID, 6},
                        {4, QZASN_IPADDRESS, 0x2000}, {5, QZASN_GAUGE, 0x2002},  {6, QZASN_OPAQUE, 0x2004},
                        {9, QZASN_TIMETICKS, 0x2003}, {10, QZASN_COUNTER, 0x2001}};

constexpr int kBindings = 64;
constexpr int32_t kRequestId = 1804289383;

std::vector<uint32_t> cellName(int i) { return {1, 3, 6, 1, 2, 1, 2, 2, 1, kCells[i % 8].column, uint32_t(i / 8 + 1)}; }
const std::vector<uint32_t> kCellOid = {1, 3, 6, 1, 4, 1, 9999, 2, 1};
const char kDescr[] = "eth0: Ethernet Controller";
const uint8_t kMac[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
int32_t cellNumber(int i) {
    switch (i % 8) {
        case 0: return i;
        case 4: return 1000000000;
        case 6: return 4410 + i;
        default: return static_cast<int32_t>(3999999999u - static_cast<uint32_t>(i));
    }
}

void makeGetResponse(Store* s) {
    PEISNMPPDU& p = s->snmp.v.get_response;
    s->snmp.t = 0x4002;
    p.m = 0x0F;
    p.request_id = kRequestId;
    p.variable_bindings.n = kBindings;
    for (int i = 0; i < kBindings; i++) {
        s->bindings.push_back(std::make_unique<PEIVarBind>());
        PEIVarBind* b = s->bindings.back().get();
        *b = PEIVarBind{};
        b->m = 0x03;
        std::vector<uint32_t> name = cellName(i);
        b->name.length = static_cast<uint16_t>(name.size());
        for (size_t k = 0; k < name.size(); k++) b->name.id[k] = static_cast<int32_t>(name[k]);
        PEIVarBind_ovalue& v = b->ovalue;
        v.t = kCells[i % 8].peiChoice;
        switch (i % 8) {
            case 1: v.v.sstring = s->text(kDescr); break;
            case 2:
                v.v.object.length = static_cast<uint16_t>(kCellOid.size());
                for (size_t k = 0; k < kCellOid.size(); k++) v.v.object.id[k] = static_cast<int32_t>(kCellOid[k]);
                break;
            case 3: v.v.internet.length = 4, std::memcpy(v.v.internet.value, "\x0a\x00\x00\x07", 4); break;
            case 5: v.v.arbitrary = s->text(std::string(reinterpret_cast<const char*>(kMac), 6)); break;
            case 0: v.v.snumber = cellNumber(i); break;
            default: v.v.counter = static_cast<uint32_t>(cellNumber(i)); break;
        }
        p.variable_bindings.v[i] = b;
    }
}

// The same 64 bindings for the SNMP codec; free with QZsnmpFreePdu.
QZsnmpPdu* snmpResponse() {
    QZsnmpPdu* p = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    p->command = QZSNMP_GET_RSP;
    p->request_id = kRequestId;
    p->community_length = 6;
    p->community = static_cast<uint8_t*>(malloc(6));
    std::memcpy(p->community, "public", 6);
    QZsnmpVarBind** tail = &p->variables;
    for (int i = 0; i < kBindings; i++) {
        QZsnmpVarBind* v = static_cast<QZsnmpVarBind*>(calloc(1, sizeof(QZsnmpVarBind)));
        std::vector<uint32_t> name = cellName(i);
        v->oid = static_cast<ObjectID*>(malloc(name.size() * sizeof(ObjectID)));
        std::memcpy(v->oid, name.data(), name.size() * sizeof(ObjectID));
        v->oid_length = static_cast<uint32_t>(name.size());
        v->type = kCells[i % 8].snmpType;
        const void* from;
        size_t bytes;
        int32_t number = cellNumber(i);
        switch (i % 8) {
            case 1: from = kDescr, bytes = sizeof kDescr - 1, v->val_len = uint32_t(bytes); break;
            case 2: from = kCellOid.data(), bytes = kCellOid.size() * 4, v->val_len = uint32_t(kCellOid.size()); break;
            case 3: from = "\x0a\x00\x00\x07", bytes = 4, v->val_len = 4; break;
            case 5: from = kMac, bytes = 6, v->val_len = 6; break;
            default: from = &number, bytes = 4, v->val_len = 1; break;
        }
        v->val.string = static_cast<uint8_t*>(malloc(bytes));
        std::memcpy(v->val.string, from, bytes);
        *tail = v;
        tail = &v->next_variable;
    }
    return p;
}

// ---- the calls timed ------------------------------------------------------------

// One output buffer for every encoder, larger than any message.
constexpr size_t kRoom = 4u << 20;
uint8_t* outBuffer() {
    static std::unique_ptr<uint8_t[]> b(new uint8_t[kRoom]);
    return b.get();
}

template <class W>
int ourEncode(W write, Octets* keep = nullptr) {
    uint8_t* buf = outBuffer();
    setf(buf, static_cast<int>(kRoom));
    int len = 0;
    if (aarecover([&] { len = write(); }) != 0) return -1;
    if (getf() + len != buf + kRoom) return -1;
    if (keep) keep->assign(getf(), getf() + len);
    return len;
}

// Decodes m, checks the record came whole and releases the pool.
bool ourDecodeMsg(Octets& m, int attributes) {
    setp(m.data(), static_cast<int>(m.size()));
    PEIMSG* r = nullptr;
    int rc = aarecover([&] { r = aPEIMSG(); });
    bool ok = rc == 0 && r && r->t == 0x4004 && r->v.cmisGetResult->attributeList.n == attributes;
    aafreeall(aagetlist());
    return ok;
}

bool ourDecodeSnmp(Octets& m) {
    setp(m.data(), static_cast<int>(m.size()));
    PEISNMPMsg* r = nullptr;
    int rc = aarecover([&] { r = aPEISNMPMsg(); });
    bool ok = rc == 0 && r && r->t == 0x4002 && r->v.get_response.variable_bindings.n == kBindings;
    aafreeall(aagetlist());
    return ok;
}

bool snmpEncode(QZsnmpPdu* pdu, Octets* keep = nullptr) {
    uint8_t* buf = outBuffer();
    int len = QZSNMP_WORK_AREA;
    if (snmp_build(nullptr, pdu, buf, &len) != 0) return false;
    if (keep) keep->assign(buf, buf + len);
    return true;
}

bool snmpDecode(const Octets& m) {
    QZsnmpPdu* out = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    bool ok = snmp_parse(nullptr, out, m.data(), static_cast<int>(m.size())) == 0;
    int n = 0;
    for (QZsnmpVarBind* v = out->variables; v; v = v->next_variable) ++n;
    QZsnmpFreePdu(out);
    return ok && n == kBindings;
}

bool sslDecode(Shape s, const Octets& m) {
    void* v = osslanchor::decode(s, m.data(), m.size());
    if (!v) return false;
    osslanchor::release(s, v);
    return true;
}

// Times `calls` calls of f: nanoseconds a call, -1 when one failed.
double callNs(const std::function<bool()>& f, long calls) {
    auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
        if (!f()) return -1;
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / double(calls);
}

// The calls that make one measurement last about 40 ms (one in a quick run).
long callsFor(const std::function<bool()>& f) {
    if (qzbench::quick()) return 1;
    long calls = 1;
    for (;;) {
        auto t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < calls; ++i) f();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms >= 10) return std::max(1L, static_cast<long>(calls * 40 / ms));
        calls *= 2;
    }
}

// One timed call and its figure over the rounds.
struct Timed {
    Timed(const char* n, std::function<bool()> c) : name(n), call(std::move(c)) {}
    const char* name;
    std::function<bool()> call;
    long calls = 0;
    qzbench::Figure ns;
};

}  // namespace

int main() {
    Store mixed, kib100, mib1, snmp;
    makeGetResult(&mixed, 0);
    makeGetResult(&kib100, 800);   // 128 x ~810 octets: about 100 KiB
    makeGetResult(&mib1, 8192);    // 128 x ~8200 octets: about 1 MiB
    makeGetResponse(&snmp);
    QZsnmpPdu* snmpPdu = snmpResponse();

    // Each message once from each codec, for the decoders and the checks.
    Octets mMixed, m100, m1M, mSnmp, mSnmpLib;
    bool made = ourEncode([&] { return fPEIMSG(&mixed.msg); }, &mMixed) > 0 &&
                ourEncode([&] { return fPEIMSG(&kib100.msg); }, &m100) > 0 &&
                ourEncode([&] { return fPEIMSG(&mib1.msg); }, &m1M) > 0 &&
                ourEncode([&] { return fPEISNMPMsg(&snmp.snmp); }, &mSnmp) > 0 && snmpEncode(snmpPdu, &mSnmpLib);
    if (!made) {
        std::fprintf(stderr, "a message does not encode\n");
        return 1;
    }
    // OpenSSL's values come from our octets and must give them back: then
    // both codecs handle the same structure, value for value.
    struct Anchor {
        Shape shape;
        Octets* ours;
        void* value;
    } anchors[] = {{Shape::GetResult, &mMixed, nullptr},
                   {Shape::GetResult, &m100, nullptr},
                   {Shape::GetResult, &m1M, nullptr},
                   {Shape::GetResponse, &mSnmp, nullptr}};
    for (Anchor& a : anchors) {
        a.value = osslanchor::decode(a.shape, a.ours->data(), a.ours->size());
        int n = a.value ? osslanchor::encode(a.shape, a.value, outBuffer()) : -1;
        if (n != static_cast<int>(a.ours->size()) || std::memcmp(outBuffer(), a.ours->data(), a.ours->size()) != 0) {
            std::fprintf(stderr, "OpenSSL does not read and write back our %zu-octet message (%s, %d octets back)\n",
                         a.ours->size(), a.value ? "read" : "not read", n);
            // QZBENCH_DUMP set: OpenSSL's octets on standard output, for
            // `openssl asn1parse -inform DER` beside ours.
            if (std::getenv("QZBENCH_DUMP")) std::fwrite(outBuffer(), 1, a.ours->size(), stdout);
            return 1;
        }
    }
    // The SNMP codec's message holds our PDU after its version and community.
    if (mSnmpLib.size() < mSnmp.size() ||
        std::memcmp(mSnmpLib.data() + mSnmpLib.size() - mSnmp.size(), mSnmp.data(), mSnmp.size()) != 0 ||
        !snmpDecode(mSnmpLib) || !ourDecodeMsg(mMixed, 128) || !ourDecodeSnmp(mSnmp)) {
        std::fprintf(stderr, "the SNMP codec's message is not ours with its header, or a decoder fails\n");
        return 1;
    }
    std::printf("messages: mixed get result %zu octets, SNMP GetResponse %zu octets (the SNMP codec's %zu), "
                "get results %zu and %zu octets\n",
                mMixed.size(), mSnmp.size(), mSnmpLib.size(), m100.size(), m1M.size());

    auto sslEnc = [](Anchor& a) { return [&a] { return osslanchor::encode(a.shape, a.value, outBuffer()) > 0; }; };
    auto sslDec = [](Anchor& a) { return [&a] { return sslDecode(a.shape, *a.ours); }; };
    std::vector<Timed> t = {
        {"mixed get result: OpenSSL encode", sslEnc(anchors[0])},
        {"mixed get result: ours encode", [&] { return ourEncode([&] { return fPEIMSG(&mixed.msg); }) > 0; }},
        {"mixed get result: OpenSSL decode", sslDec(anchors[0])},
        {"mixed get result: ours decode", [&] { return ourDecodeMsg(mMixed, 128); }},
        {"GetResponse: OpenSSL encode", sslEnc(anchors[3])},
        {"GetResponse: SNMP codec encode", [&] { return snmpEncode(snmpPdu); }},
        {"GetResponse: ours encode", [&] { return ourEncode([&] { return fPEISNMPMsg(&snmp.snmp); }) > 0; }},
        {"GetResponse: OpenSSL decode", sslDec(anchors[3])},
        {"GetResponse: SNMP codec decode", [&] { return snmpDecode(mSnmpLib); }},
        {"GetResponse: ours decode", [&] { return ourDecodeSnmp(mSnmp); }},
        {"100 KiB get result: OpenSSL encode", sslEnc(anchors[1])},
        {"100 KiB get result: ours encode", [&] { return ourEncode([&] { return fPEIMSG(&kib100.msg); }) > 0; }},
        {"100 KiB get result: OpenSSL decode", sslDec(anchors[1])},
        {"100 KiB get result: ours decode", [&] { return ourDecodeMsg(m100, 128); }},
        {"1 MiB get result: OpenSSL encode", sslEnc(anchors[2])},
        {"1 MiB get result: ours encode", [&] { return ourEncode([&] { return fPEIMSG(&mib1.msg); }) > 0; }},
        {"1 MiB get result: OpenSSL decode", sslDec(anchors[2])},
        {"1 MiB get result: ours decode", [&] { return ourDecodeMsg(m1M, 128); }},
    };
    // QZBENCH_ONLY=TEXT[,TEXT...] keeps the calls whose name holds one of the
    // texts, for profiling some of them; the goals of the calls left out are
    // not printed.
    if (const char* only = std::getenv("QZBENCH_ONLY")) {
        std::vector<std::string> texts;
        for (std::string rest = only;;) {
            size_t comma = rest.find(',');
            texts.push_back(rest.substr(0, comma));
            if (comma == std::string::npos) break;
            rest.erase(0, comma + 1);
        }
        auto leftOut = [&](const Timed& x) {
            for (const std::string& text : texts)
                if (std::strstr(x.name, text.c_str())) return false;
            return true;
        };
        t.erase(std::remove_if(t.begin(), t.end(), leftOut), t.end());
    }
    for (Timed& x : t) x.calls = callsFor(x.call);
    bool failed = false;
    std::vector<std::function<void()>> turns;
    for (Timed& x : t)
        turns.push_back([&x, &failed] {
            double ns = callNs(x.call, x.calls);
            if (ns < 0) failed = true;
            x.ns.add(ns);
        });
    constexpr int kRounds = 15;
    qzbench::inTurns(kRounds, turns);
    for (Anchor& a : anchors) osslanchor::release(a.shape, a.value);
    QZsnmpFreePdu(snmpPdu);
    if (failed) {
        std::fprintf(stderr, "a codec failed while timed\n");
        return 1;
    }

    std::printf("\nnanoseconds a call, medians of rounds taken in turns:\n");
    for (const Timed& x : t) std::printf("  %-40s %s\n", x.name, x.ns.text("%.0f", " ns").c_str());
    std::printf("\n");

    auto fig = [&](const std::string& name) -> const qzbench::Figure* {
        for (const Timed& x : t)
            if (name == x.name) return &x.ns;
        return nullptr;
    };
    // Our time over the anchor's, round by round: the bound is on time.
    auto goal = [&](const char* what, const std::string& anchor, const std::string& ours, double bound) {
        const qzbench::Figure *a = fig(anchor), *o = fig(ours);
        if (!a || !o) return;
        qzbench::goalLine({what, " ns", "%.0f", true, bound}, *a, *o, o->over(*a));
        qzbench::warnIfUntrusted(what, o->over(*a));
    };
    for (const char* m : {"mixed get result", "GetResponse", "100 KiB get result", "1 MiB get result"})
        for (const char* op : {"encode", "decode"}) {
            std::string what = std::string(m) + " " + op + " time, ours / OpenSSL";
            goal(what.c_str(), std::string(m) + ": OpenSSL " + op, std::string(m) + ": ours " + op, 0.5);
        }
    goal("GetResponse encode time, ours / SNMP codec", "GetResponse: SNMP codec encode", "GetResponse: ours encode", 1.0);
    goal("GetResponse decode time, ours / SNMP codec", "GetResponse: SNMP codec decode", "GetResponse: ours decode", 1.0);
    goal("encode time, 1 MiB / 100 KiB get result", "100 KiB get result: ours encode", "1 MiB get result: ours encode",
         12.0);
    goal("decode time, 1 MiB / 100 KiB get result", "100 KiB get result: ours decode", "1 MiB get result: ours decode",
         12.0);
    return 0;
}
