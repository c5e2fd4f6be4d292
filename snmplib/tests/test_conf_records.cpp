// Configuration records: their XDR form, versions, the control record's
// packing and copies.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <rpc/rpc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzsnmp_conf.h"

namespace {

// Hand-made XDR bytes, to check the stored form and older versions.
struct Xdr {
    std::vector<char> bytes = std::vector<char>(8192);
    XDR x;
    Xdr() { xdrmem_create(&x, bytes.data(), bytes.size(), XDR_ENCODE); }
    ~Xdr() { xdr_destroy(&x); }
    void u(u_int v) { xdr_u_int(&x, &v); }
    void i(int v) { xdr_int(&x, &v); }
    void s(const char* v) {
        bool_t present = v != nullptr;
        xdr_bool(&x, &present);
        if (v) {
            char* p = const_cast<char*>(v);
            xdr_string(&x, &p, 2048);
        }
    }
    int size() { return static_cast<int>(xdr_getpos(&x)); }
};

void entryUpToPort(Xdr& x, u_int version) {
    x.u(version);
    x.s("node1");
    x.s("pub");
    x.s(nullptr);
    x.s("*");
    x.i(30);
    x.i(2);
    x.i(60);
    x.u(htons(161));
}

TEST(SnmpConfRecords, VersionZeroEntriesTakeThePollingDefaults) {
    Xdr x;
    entryUpToPort(x, 0);
    auto* e = static_cast<QZsnmpConfEntry*>(_QZdecodeSNMPconfEntry(x.bytes.data(), x.size()));
    ASSERT_NE(nullptr, e);
    EXPECT_STREQ("node1", e->name);
    EXPECT_EQ(nullptr, e->setCommunity);
    EXPECT_EQ(htons(161), e->remotePort);
    int got[] = {e->nodeDownInterval, e->discoveryPoll, e->useAutoAdjust, e->fixedInterval,
                 e->confInterval,     e->routeEntries,  e->discoverManage};
    int want[] = {604800, 1, 1, 900, 86400, 800, 1};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(want[k], got[k]) << k;
    QZsnmpConfFreeEntry(e);
}

TEST(SnmpConfRecords, NewerVersionsAndDamageAreRefusedWithTheirCodes) {
    {
        Xdr x;
        entryUpToPort(x, 2);
        QZsnmpErrno = 0;
        EXPECT_EQ(nullptr, _QZdecodeSNMPconfEntry(x.bytes.data(), x.size()));
        EXPECT_EQ(QZSNMPERR_CONF_VERSION, QZsnmpErrno);
    }
    {
        Xdr x;
        x.u(2);
        entryUpToPort(x, 1);
        QZsnmpErrno = 0;
        EXPECT_EQ(nullptr, _QZdecodeSNMPWcListEntry(x.bytes.data(), x.size()));
        EXPECT_EQ(QZSNMPERR_CONF_VERSION, QZsnmpErrno);
    }
    {
        Xdr x;
        x.u(1);
        entryUpToPort(x, 1);
        QZsnmpErrno = 0;
        EXPECT_EQ(nullptr, _QZdecodeSNMPdestData(x.bytes.data(), x.size()));
        EXPECT_EQ(QZSNMPERR_CACHE_VERSION, QZsnmpErrno);
    }
    {
        Xdr x;
        entryUpToPort(x, 1);  // cut short: the polling settings are missing
        QZsnmpErrno = 0;
        EXPECT_EQ(nullptr, _QZdecodeSNMPconfEntry(x.bytes.data(), x.size()));
        EXPECT_EQ(QZSNMPERR_CONF_CORRUPT, QZsnmpErrno);
    }
}

TEST(SnmpConfRecords, EntriesAndDestinationsRoundTrip) {
    QZsnmpConfEntry* e = QZsnmpConfAllocEntry();
    e->name = strdup("10.1.2.3");
    e->community = strdup(std::string(255, 'c').c_str());
    e->timeout = -1;
    e->retry = 7;
    e->remotePort = htons(1161);
    e->routeEntries = 12;
    QZsnmpConfDest d{e, 1, inet_addr("10.9.9.9"), 1700000000};
    char* data = nullptr;
    int len = 0;
    ASSERT_EQ(1, _QZencodeSNMPdestData(&d, &data, &len));
    auto* back = static_cast<QZsnmpConfDest*>(_QZdecodeSNMPdestData(data, len));
    free(data);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(1, back->isProxied);
    EXPECT_EQ(inet_addr("10.9.9.9"), back->ipAddr);
    EXPECT_EQ(1700000000, back->ipAddrAge);
    EXPECT_STREQ(e->community, back->confEntry->community);
    EXPECT_EQ(nullptr, back->confEntry->proxy);
    EXPECT_EQ(-1, back->confEntry->timeout);
    EXPECT_EQ(htons(1161), back->confEntry->remotePort);
    EXPECT_EQ(12, back->confEntry->routeEntries);
    QZsnmpConfFreeDest(back);
    QZsnmpConfFreeEntry(e);
}

TEST(SnmpConfRecords, ControlRecordPacking) {
    QZsnmpConfCntl c{600, 1, 2};
    QZsnmpConfEntry* e = confCntlToConfEntry(&c);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(513, e->timeout);
    EXPECT_EQ(600, e->retry);
    EXPECT_EQ(nullptr, e->name);
    // Through the stored form: an entry with no strings at all.
    char* data = nullptr;
    int len = 0;
    ASSERT_EQ(1, _QZencodeSNMPconfEntry(e, &data, &len));
    auto* back = static_cast<QZsnmpConfEntry*>(_QZdecodeSNMPconfEntry(data, len));
    free(data);
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(!back->name && !back->community && !back->setCommunity && !back->proxy);
    QZsnmpConfCntl out{};
    _QZconfEntrytoConfCntl(back, &out);
    EXPECT_EQ(600, out.ipAddrAge);
    EXPECT_EQ(1, out.cacheFlags);
    EXPECT_EQ(2, out.compatFlags);
    _QZconfEntrytoConfCntl(nullptr, &out);
    EXPECT_EQ(43200, out.ipAddrAge);
    EXPECT_EQ(2, out.cacheFlags);
    EXPECT_EQ(2, out.compatFlags);
    QZsnmpConfFreeEntry(back);
    QZsnmpConfFreeEntry(e);
}

TEST(SnmpConfRecords, CopiesAreDeepAndRenamedCopiesLeaveTheSource) {
    QZsnmpConfEntry* e = QZsnmpConfAllocEntry();
    e->name = strdup("alpha");
    e->proxy = strdup("*");
    QZsnmpConfEntry* c = _QZsnmpConfCopyConfEntry(e, "10.0.0.1");
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("alpha", e->name);
    EXPECT_STREQ("10.0.0.1", c->name);
    EXPECT_EQ(nullptr, c->community);
    EXPECT_NE(e->proxy, c->proxy);
    QZsnmpConfWcList* list = QZsnmpConfAllocWcList(c);
    list->next = QZsnmpConfAllocWcList(nullptr);
    QZsnmpConfWcList* copy = _QZsnmpConfCopyWcList(list);
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(nullptr, copy->next);
    EXPECT_STREQ("10.0.0.1", copy->confEntry->name);
    EXPECT_EQ(nullptr, copy->next->next);
    QZsnmpConfFreeWcList(copy);
    QZsnmpConfFreeWcList(list);
    QZsnmpConfFreeEntry(e);
}

}  // namespace
