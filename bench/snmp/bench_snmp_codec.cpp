// Encode and decode of a GetResponse with 10 bindings (an interface-table
// row: name, types, counters, an address), per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzsnmp.h"

namespace {

ObjectID* oidCopy(const std::vector<ObjectID>& o) {
    ObjectID* c = static_cast<ObjectID*>(malloc(o.size() * sizeof(ObjectID)));
    memcpy(c, o.data(), o.size() * sizeof(ObjectID));
    return c;
}

void add(QZsnmpPdu* pdu, ObjectID column, uint8_t type, const void* value, uint32_t len, size_t bytes) {
    QZsnmpVarBind* v = static_cast<QZsnmpVarBind*>(calloc(1, sizeof(QZsnmpVarBind)));
    v->oid = oidCopy({1, 3, 6, 1, 2, 1, 2, 2, 1, column, 3});
    v->oid_length = 11;
    v->type = type;
    v->val_len = len;
    if (bytes) {
        v->val.string = static_cast<uint8_t*>(malloc(bytes));
        memcpy(v->val.string, value, bytes);
    }
    QZsnmpVarBind** t = &pdu->variables;
    while (*t) t = &(*t)->next_variable;
    *t = v;
}

QZsnmpPdu* tenBindingResponse() {
    QZsnmpPdu* p = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    p->command = QZSNMP_GET_RSP;
    p->request_id = 1804289383;
    p->community_length = 6;
    p->community = static_cast<uint8_t*>(malloc(6));
    memcpy(p->community, "public", 6);
    int32_t index = 3, type = 6, mtu = 1500, speed = 1000000000, status = 1;
    int32_t octets = static_cast<int32_t>(3999999999u), packets = 123456789, ticks = 4410;
    const char descr[] = "eth0: Intel Corporation Ethernet Controller";
    const uint8_t mac[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
    add(p, 1, QZASN_INTEGER, &index, 1, 4);
    add(p, 2, QZASN_OCTET_STR, descr, sizeof descr - 1, sizeof descr - 1);
    add(p, 3, QZASN_INTEGER, &type, 1, 4);
    add(p, 4, QZASN_INTEGER, &mtu, 1, 4);
    add(p, 5, QZASN_GAUGE, &speed, 1, 4);
    add(p, 6, QZASN_OCTET_STR, mac, 6, 6);
    add(p, 8, QZASN_INTEGER, &status, 1, 4);
    add(p, 9, QZASN_TIMETICKS, &ticks, 1, 4);
    add(p, 10, QZASN_COUNTER, &octets, 1, 4);
    add(p, 11, QZASN_COUNTER, &packets, 1, 4);
    return p;
}

void BM_EncodeGetResponse10(benchmark::State& state) {
    QZsnmpPdu* pdu = tenBindingResponse();
    uint8_t buf[QZSNMP_WORK_AREA];
    for (auto _ : state) {
        int len = sizeof buf;
        if (snmp_build(nullptr, pdu, buf, &len) != 0) state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    QZsnmpFreePdu(pdu);
}
BENCHMARK(BM_EncodeGetResponse10);

void BM_DecodeGetResponse10(benchmark::State& state) {
    QZsnmpPdu* pdu = tenBindingResponse();
    uint8_t buf[QZSNMP_WORK_AREA];
    int len = sizeof buf;
    if (snmp_build(nullptr, pdu, buf, &len) != 0) state.SkipWithError("encode failed");
    QZsnmpFreePdu(pdu);
    for (auto _ : state) {
        QZsnmpPdu* out = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        if (snmp_parse(nullptr, out, buf, len) != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out->variables);
        QZsnmpFreePdu(out);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * len);
}
BENCHMARK(BM_DecodeGetResponse10);

}  // namespace

BENCHMARK_MAIN();
