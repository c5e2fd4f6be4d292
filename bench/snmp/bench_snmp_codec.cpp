// Encode and decode of a GetResponse with 10 bindings (an interface-table
// row: name, types, counters, an address), per second, beside Debian's
// net-snmp library doing the same in the same run. The last lines give the
// anchor (net-snmp), our figure and the ratio, medians of rounds in which the
// two take turns, with their spread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "../figures.h"
#include "netsnmp_codec.h"
#include "qzsnmp.h"

namespace {

// The copy comes from malloc and belongs to the caller; add() hangs it on a binding, which then
// goes with its PDU to QZsnmpFreePdu.
ObjectID* oidCopy(const std::vector<ObjectID>& o) {
    ObjectID* c = static_cast<ObjectID*>(malloc(o.size() * sizeof(ObjectID)));
    memcpy(c, o.data(), o.size() * sizeof(ObjectID));
    return c;
}

// Appends one binding for the given column of row 3. len is what goes into val_len, bytes is the
// size of the value in memory: an integer passes 1 and 4, a string passes its length twice.
void add(QZsnmpPdu* pdu, ObjectID column, uint8_t type, const void* value, uint32_t len, size_t bytes) {
    QZsnmpVarBind* v = static_cast<QZsnmpVarBind*>(calloc(1, sizeof(QZsnmpVarBind)));
    v->oid = oidCopy({1, 3, 6, 1, 2, 1, 2, 2, 1, column, 3});
    // Must match the list above: nine fixed arcs, the column and the row make 11.
    v->oid_length = 11;
    v->type = type;
    v->val_len = len;
    // With no bytes the value pointer stays null from calloc.
    if (bytes) {
        // Integers take this way too: their four bytes are copied as they lie in memory, whatever
        // the type.
        v->val.string = static_cast<uint8_t*>(malloc(bytes));
        memcpy(v->val.string, value, bytes);
    }
    // Walking the links themselves needs no special case for an empty list, and keeps the bindings
    // in the order of the calls.
    QZsnmpVarBind** t = &pdu->variables;
    while (*t) t = &(*t)->next_variable;
    *t = v;
}

// Builds the PDU that our encoder is given. Fields not set here stay zero from calloc; the caller
// frees the result with QZsnmpFreePdu.
QZsnmpPdu* tenBindingResponse() {
    QZsnmpPdu* p = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    p->command = QZSNMP_GET_RSP;
    p->request_id = 1804289383;
    p->community_length = 6;
    // No terminating NUL is stored, so community_length alone says where the community ends.
    p->community = static_cast<uint8_t*>(malloc(6));
    memcpy(p->community, "public", 6);
    int32_t index = 3, type = 6, mtu = 1500, speed = 1000000000, status = 1;
    // 3999999999 does not fit a signed 32-bit integer; the cast keeps its bits (as an int32_t it
    // reads -294967297), and the binding's counter type goes with them.
    int32_t octets = static_cast<int32_t>(3999999999u), packets = 123456789, ticks = 4410;
    const char descr[] = "eth0: Intel Corporation Ethernet Controller";
    const uint8_t mac[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
    add(p, 1, QZASN_INTEGER, &index, 1, 4);
    // sizeof counts the terminating NUL, hence the minus one: 43 bytes are sent.
    add(p, 2, QZASN_OCTET_STR, descr, sizeof descr - 1, sizeof descr - 1);
    add(p, 3, QZASN_INTEGER, &type, 1, 4);
    add(p, 4, QZASN_INTEGER, &mtu, 1, 4);
    add(p, 5, QZASN_GAUGE, &speed, 1, 4);
    add(p, 6, QZASN_OCTET_STR, mac, 6, 6);
    // Column 7 is left out; 1 to 6 and 8 to 11 make the ten bindings that main() checks for.
    add(p, 8, QZASN_INTEGER, &status, 1, 4);
    add(p, 9, QZASN_TIMETICKS, &ticks, 1, 4);
    add(p, 10, QZASN_COUNTER, &octets, 1, 4);
    add(p, 11, QZASN_COUNTER, &packets, 1, 4);
    return p;
}

// One message of each library, encoded once, for the decoders.
struct Messages {
    uint8_t ours[QZSNMP_WORK_AREA];
    int oursLen = 0;
    std::vector<uint8_t> theirs;
    bool ok = false;
};

// Builds both messages on the first call and hands out the same object afterwards. made is set
// before the work, so a failed build is not tried again and ok stays false. main() calls it after
// netsnmpanchor::start(), ahead of the benchmarks.
Messages& messages() {
    static Messages m;
    static bool made = false;
    if (made) return m;
    made = true;
    QZsnmpPdu* pdu = tenBindingResponse();
    // Goes in as the room in the buffer and comes back as the length of the message.
    m.oursLen = sizeof m.ours;
    bool ours = snmp_build(nullptr, pdu, m.ours, &m.oursLen) == 0;
    QZsnmpFreePdu(pdu);
    void* ns = netsnmpanchor::makeResponse();
    const uint8_t* at = nullptr;
    size_t n = ns ? netsnmpanchor::encode(ns, &at) : 0;
    // Copied before the response is freed, so that the decoders do not depend on memory that
    // encode() lent.
    if (n) m.theirs.assign(at, at + n);
    netsnmpanchor::freeResponse(ns);
    m.ok = ours && n > 0;
    return m;
}

// The length is set anew for each call because snmp_build overwrites it. The two benchmark calls
// keep the compiler from dropping an encoding that nobody reads.
bool ourEncode(QZsnmpPdu* pdu) {
    uint8_t buf[QZSNMP_WORK_AREA];
    int len = sizeof buf;
    bool ok = snmp_build(nullptr, pdu, buf, &len) == 0;
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
    return ok;
}

// The time includes allocating the PDU and freeing it with its bindings; it is freed after a
// failed parse as well.
bool ourDecode(const uint8_t* data, int len) {
    QZsnmpPdu* out = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    bool ok = snmp_parse(nullptr, out, data, len) == 0;
    benchmark::DoNotOptimize(out->variables);
    QZsnmpFreePdu(out);
    return ok;
}

bool theirEncode(void* pdu) {
    const uint8_t* at = nullptr;
    size_t n = netsnmpanchor::encode(pdu, &at);
    benchmark::DoNotOptimize(at);
    benchmark::ClobberMemory();
    return n > 0;
}

// The binding count is ignored here; main() has checked it once before anything is timed.
bool theirDecode(const std::vector<uint8_t>& m) {
    int n = 0;
    return netsnmpanchor::decode(m.data(), m.size(), &n);
}

void BM_EncodeGetResponse10(benchmark::State& state) {
    // Built outside the loop, so that only the encoding is timed.
    QZsnmpPdu* pdu = tenBindingResponse();
    for (auto _ : state)
        if (!ourEncode(pdu)) state.SkipWithError("encode failed");
    state.SetItemsProcessed(state.iterations());
    QZsnmpFreePdu(pdu);
}
BENCHMARK(BM_EncodeGetResponse10);

void BM_DecodeGetResponse10(benchmark::State& state) {
    Messages& m = messages();
    for (auto _ : state)
        if (!ourDecode(m.ours, m.oursLen)) state.SkipWithError("decode failed");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * m.oursLen);
}
BENCHMARK(BM_DecodeGetResponse10);

void BM_NetSnmpEncodeGetResponse10(benchmark::State& state) {
    void* pdu = netsnmpanchor::makeResponse();
    for (auto _ : state)
        if (!theirEncode(pdu)) state.SkipWithError("encode failed");
    state.SetItemsProcessed(state.iterations());
    netsnmpanchor::freeResponse(pdu);
}
BENCHMARK(BM_NetSnmpEncodeGetResponse10);

void BM_NetSnmpDecodeGetResponse10(benchmark::State& state) {
    Messages& m = messages();
    for (auto _ : state)
        if (!theirDecode(m.theirs)) state.SkipWithError("decode failed");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(m.theirs.size()));
}
BENCHMARK(BM_NetSnmpDecodeGetResponse10);

// Nanoseconds per call of f over one round; -1 when a call failed.
double roundNs(const std::function<bool()>& f) {
    // The heading printed by main() spells this number out; change both together.
    constexpr int kCalls = 100000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        if (!f()) return -1;
    // The mean of the round: 0.05 s for 100000 calls gives 500 ns. The cost of calling through
    // std::function is in it for both libraries.
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kCalls;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!netsnmpanchor::start()) {
        fprintf(stderr, "net-snmp's library cannot be used\n");
        return 1;
    }
    Messages& m = messages();
    int theirs = 0, ours = 0;
    // Each side must read the other's message: the same message, two encoders.
    QZsnmpPdu* check = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    // A failure stops the chain and theirs stays 0. check is allocated beforehand, so the count
    // and the free below work even when nothing was parsed.
    bool cross = m.ok && snmp_parse(nullptr, check, m.theirs.data(), static_cast<int>(m.theirs.size())) == 0 &&
                 netsnmpanchor::decode(m.ours, static_cast<size_t>(m.oursLen), &theirs);
    for (QZsnmpVarBind* v = check->variables; v; v = v->next_variable) ++ours;
    QZsnmpFreePdu(check);
    if (!cross || ours != 10 || theirs != 10) {
        fprintf(stderr, "the two libraries do not read each other's 10-binding message\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();

    QZsnmpPdu* pdu = tenBindingResponse();
    void* nsPdu = netsnmpanchor::makeResponse();
    constexpr int kRounds = 7;
    qzbench::Figure ourEnc, theirEnc, ourDec, theirDec;
    bool failed = false;
    // A failed round still adds its -1 to the figure, but failed ends the program before any
    // figure is printed.
    auto timed = [&](qzbench::Figure* f, const std::function<bool()>& call) {
        double ns = roundNs(call);
        if (ns < 0) failed = true;
        f->add(ns);
    };
    // The four take turns in every round, so that a slow phase of the
    // machine slows both sides alike.
    qzbench::inTurns(kRounds, {[&] { timed(&theirEnc, [&] { return theirEncode(nsPdu); }); },
                               [&] { timed(&ourEnc, [&] { return ourEncode(pdu); }); },
                               [&] { timed(&theirDec, [&] { return theirDecode(m.theirs); }); },
                               [&] { timed(&ourDec, [&] { return ourDecode(m.ours, m.oursLen); }); }});
    QZsnmpFreePdu(pdu);
    netsnmpanchor::freeResponse(nsPdu);
    if (failed) {
        fprintf(stderr, "a codec failed while timed\n");
        return 1;
    }
    // Per round: encode + decode of each side, and the speed ratios.
    const qzbench::Figure ourBoth = ourEnc.plus(ourDec), theirBoth = theirEnc.plus(theirDec);
    // Their time over ours, so above 1 means we are faster: 900 ns against 300 ns gives 3.00x.
    const qzbench::Figure ratio = theirBoth.over(ourBoth), encRatio = theirEnc.over(ourEnc),
                          decRatio = theirDec.over(ourDec);
    printf("\n10-binding GetResponse, encode + decode, nanoseconds a call (medians of %d rounds of 100000,\n"
           "the two libraries taking turns):\n",
           kRounds);
    printf("anchor  net-snmp libsnmp: %s (encode %s, decode %s)\n", theirBoth.text("%.0f", " ns").c_str(),
           theirEnc.text("%.0f").c_str(), theirDec.text("%.0f").c_str());
    printf("ours    libqzsnmp:        %s (encode %s, decode %s)\n", ourBoth.text("%.0f", " ns").c_str(),
           ourEnc.text("%.0f").c_str(), ourDec.text("%.0f").c_str());
    printf("ratio   libqzsnmp speed / net-snmp: %s (encode %s, decode %s; goal >= 2)\n", ratio.text("%.2f", "x").c_str(),
           encRatio.text("%.2f", "x").c_str(), decRatio.text("%.2f", "x").c_str());
    qzbench::warnIfUntrusted("encode + decode ratio", ratio);
    qzbench::warnIfUntrusted("encode ratio", encRatio);
    qzbench::warnIfUntrusted("decode ratio", decRatio);
    qzbench::goalLine({"libqzsnmp speed / net-snmp, 10-binding GetResponse encoded and decoded", " ns", "%.0f", false,
                       2.0},
                      theirBoth, ourBoth, ratio);
    benchmark::Shutdown();
    return 0;
}
