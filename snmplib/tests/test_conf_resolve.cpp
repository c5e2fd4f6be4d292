// Resolution of destinations: the order of the sources, proxies, the address
// cache and its refresh, collections through their hook and the object
// database, and another process's wildcard changes.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "conf_fixture.h"
#include "qzsnmp_conf.h"
#include "qztest.h"
#include "qzwdb.h"

namespace {

const char kHosts[] =
    "127.0.0.1 localhost\n"
    "10.1.2.3 alpha.example.net alpha\n"
    "10.1.9.9 relay\n"
    "10.2.0.5 beta\n"
    "10.3.0.1 gamma\n";

using qzsnmptest::entry;

void put(QZsnmpConfEntry* e) {
    EXPECT_EQ(0, QZsnmpConfCreateEntry(e)) << e->name << " code " << QZsnmpErrno;
    QZsnmpConfFreeEntry(e);
}

// The collection service's answers for the tests: one collection,
// "routers", whose members are the objects listed here.
std::set<QZwObjectId> routerMembers;
int testExists(const char* name) { return strcmp(name, "routers") == 0 ? 1 : 0; }
QZwObjectIdList* testIntersect(const char* name, const QZwObjectIdList* candidates) {
    auto* out = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
    out->object_ids = static_cast<QZwObjectId*>(calloc(candidates->count + 1, sizeof(QZwObjectId)));
    for (int i = 0; i < candidates->count; ++i)
        if (strcmp(name, "routers") == 0 && routerMembers.count(candidates->object_ids[i]))
            out->object_ids[out->count++] = candidates->object_ids[i];
    return out;
}

class SnmpConfResolve : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", kHosts));
        ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_WRITE | QZSNMP_CONF_CREATE)) << QZsnmpErrno;
    }
    void TearDown() override {
        QZsnmpConfClose();
        QZwDone();
        _QZsnmpSetCollectionHooks(nullptr);
    }

    // The object database of the map with "beta" as a router, known by its
    // selection name and its address.
    void mapWithBetaAsRouter() {
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        ASSERT_EQ(0, QZwDbInit());
        ASSERT_EQ(static_cast<QZwFieldId>(QZW_SELECTION_NAME_FIELD_ID),
                  QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                         QZW_NAME_FIELD | QZW_LOCATE_FIELD));
        QZwFieldId ip = QZwDbCreateField("IP Address", qzwStringField, 0);
        ASSERT_NE(0u, ip);
        QZwObjectId beta = QZwDbCreateObjectBySelectionName("beta");
        ASSERT_NE(0u, beta);
        ASSERT_EQ(0, QZwDbSetFieldStringValue(beta, ip, "10.2.0.5"));
        ASSERT_NE(0u, QZwDbCreateObjectBySelectionName("gamma"));
        routerMembers = {beta};
        QZsnmpCollectionHooks hooks{testExists, testIntersect};
        _QZsnmpSetCollectionHooks(&hooks);
    }
};

struct Want {
    const char* key;
    const char* community;
    int timeout, retry;
    short proxied;
    const char* addr;
};

void expectResolves(const Want& w) {
    SCOPED_TRACE(w.key);
    QZsnmpConfDest* d = QZsnmpConfResolveDest(w.key, QZSNMP_RESOLVE_NOCACHE);
    ASSERT_NE(nullptr, d) << "code " << QZsnmpErrno;
    EXPECT_STREQ(w.community, d->confEntry->community);
    EXPECT_EQ(w.timeout, d->confEntry->timeout);
    EXPECT_EQ(w.retry, d->confEntry->retry);
    EXPECT_EQ(w.proxied, d->isProxied);
    EXPECT_EQ(inet_addr(w.addr), d->ipAddr);
    EXPECT_STREQ(w.key, d->confEntry->name);
    QZsnmpConfFreeDest(d);
}

// Node entry, wildcards in list order, collections, stored default, built-in
// default: each fills only what the earlier ones left unset.
TEST_F(SnmpConfResolve, EachSourceFillsOnlyWhatEarlierOnesLeftUnset) {
    mapWithBetaAsRouter();
    QZsnmpConfEntry* e = entry("10.1.2.3", "nodecomm");
    put(e);
    e = entry("10.1.*.*");
    e->retry = 5;
    put(e);
    e = entry("10.1.2.1-9", "second");
    e->retry = 7;
    e->timeout = 0;
    put(e);
    e = entry("10.2.*.*");
    e->timeout = 44;
    put(e);
    e = entry("routers", "colcomm");
    e->timeout = 77;
    e->retry = 9;
    put(e);
    e = entry("10.6.0.1", "viarelay");
    e->proxy = strdup("relay");
    put(e);
    e = entry("10.4.0.1");
    e->proxy = strdup("");  // an empty proxy sets nothing
    put(e);

    const Want before[] = {
        // node community; first wildcard's retry; the second wildcard only
        // fills the timeout, and 0 comes out as 1
        {"10.1.2.3", "nodecomm", 1, 5, 0, "10.1.2.3"},
        {"alpha", "nodecomm", 1, 5, 0, "10.1.2.3"},
        // wildcard timeout beats the collection's; the collection gives the rest
        {"beta", "colcomm", 44, 9, 0, "10.2.0.5"},
        {"10.2.0.5", "colcomm", 44, 9, 0, "10.2.0.5"},
        // not in the collection: the built-in default
        {"10.2.0.6", "tavern", 44, 3, 0, "10.2.0.6"},
        {"gamma", "tavern", 20, 3, 0, "10.3.0.1"},
        {"10.6.0.1", "viarelay", 20, 3, 1, "10.1.9.9"},
        {"10.4.0.1", "tavern", 20, 3, 0, "10.4.0.1"},
    };
    for (const Want& w : before) expectResolves(w);

    QZsnmpConfDest* d = QZsnmpConfResolveDest("10.4.0.1", 0);
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("10.4.0.1", d->confEntry->proxy);
    EXPECT_EQ(nullptr, d->confEntry->setCommunity);
    EXPECT_EQ(htons(161), d->confEntry->remotePort);
    EXPECT_EQ(300, d->confEntry->pollInterval);
    QZsnmpConfFreeDest(d);

    QZsnmpConfEntry* def = entry("*.*.*.*", "stored");
    def->retry = 4;
    def->pollInterval = 111;
    ASSERT_EQ(0, QZsnmpConfStoreDefault(def));
    QZsnmpConfFreeEntry(def);
    expectResolves({"gamma", "stored", 20, 4, 0, "10.3.0.1"});
    expectResolves({"beta", "colcomm", 44, 9, 0, "10.2.0.5"});

    // A name that does not resolve, with no proxy anywhere: no destination.
    EXPECT_EQ(nullptr, QZsnmpConfResolveDest("nowhere.invalid", 0));
    EXPECT_EQ(QZSNMPERR_NOT_IN_HOSTS, QZsnmpErrno);
}

TEST_F(SnmpConfResolve, WithoutTheCollectionHookCollectionEntriesNeverMatch) {
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    QZsnmpConfEntry* e = entry("routers", "colcomm");
    ASSERT_EQ(0, _QZsnmpAddColEntry(_QZsnmpConfCurrentDb(), e));
    QZsnmpConfFreeEntry(e);
    expectResolves({"beta", "tavern", 20, 3, 0, "10.2.0.5"});
    EXPECT_EQ(0, QZsnmpIsValidCol("routers"));
    EXPECT_EQ(-1, QZsnmpMatchCol("routers", "beta", "10.2.0.5"));
}

TEST_F(SnmpConfResolve, MatchingACollectionNeedsACandidate) {
    mapWithBetaAsRouter();
    EXPECT_EQ(-1, QZsnmpMatchCol("routers", "nosuchobject", nullptr));
    EXPECT_EQ(0, QZsnmpMatchCol("routers", "nosuchobject", "10.2.0.5"));
    EXPECT_EQ(1, QZsnmpMatchCol("routers", "gamma", nullptr));
    EXPECT_EQ(1, QZsnmpIsValidCol("routers"));
    EXPECT_EQ(0, QZsnmpIsValidCol("switches"));
}

TEST_F(SnmpConfResolve, TheBuiltInCommunityIsASettingOfTheInstallation) {
    qztest::writeFile(QZSNMP_DEFAULT_COMMUNITY_FILE, "s3cret\n", 0640);
    expectResolves({"gamma", "s3cret", 20, 3, 0, "10.3.0.1"});
    QZsnmpConfEntry* d = QZsnmpConfReadDefault();
    EXPECT_STREQ("s3cret", d->community);
    QZsnmpConfFreeEntry(d);
}

// Cached destinations of host names are resolved again once their address
// is older than the control record's limit; dotted addresses never age.
TEST_F(SnmpConfResolve, CachedAddressesAreRefreshedAfterTheirLifetime) {
    QZsnmpConfCntl c{3600, 2, 2};
    ASSERT_EQ(0, QZsnmpConfStoreCntl(&c));
    QZsnmpConfDest* d = QZsnmpConfResolveDest("alpha", 0);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(inet_addr("10.1.2.3"), d->ipAddr);
    QZsnmpConfFreeDest(d);

    std::string moved(kHosts);
    moved.replace(moved.find("10.1.2.3"), 8, "10.1.2.4");
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", moved));
    d = QZsnmpConfResolveDest("alpha", 0);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(inet_addr("10.1.2.3"), d->ipAddr);  // from the cache, still young
    QZsnmpConfFreeDest(d);

    c.ipAddrAge = 1;
    ASSERT_EQ(0, QZsnmpConfStoreCntl(&c));
    EXPECT_TRUE(qztest::eventually(
        [] {
            QZsnmpConfDest* r = QZsnmpConfResolveDest("alpha", 0);
            bool moved = r && r->ipAddr == inet_addr("10.1.2.4");
            QZsnmpConfFreeDest(r);
            return moved;
        },
        20000));
    // The refreshed address went back into the cache.
    bool found = false;
    for (QZsnmpConfDest* r = QZsnmpConfReadNextDest(0); r; r = QZsnmpConfReadNextDest(1)) {
        if (strcmp(r->confEntry->name, "alpha") == 0) found = r->ipAddr == inet_addr("10.1.2.4");
        QZsnmpConfFreeDest(r);
    }
    EXPECT_TRUE(found);

    // Caching off: nothing is read from or written to the cache.
    c.cacheFlags = 0;
    ASSERT_EQ(0, QZsnmpConfStoreCntl(&c));
    d = QZsnmpConfResolveDest("10.1.2.3", 0);
    QZsnmpConfFreeDest(d);
    EXPECT_EQ(nullptr, QZsnmpConfReadNextDest(0));
}

// Another process that keeps the database open sees each change of the
// wildcards within its check interval (shortened here).
TEST_F(SnmpConfResolve, ASecondProcessSeesWildcardChanges) {
    _QZsnmpConfSetCheckInterval(1);
    QZsnmpConfEntry* e = entry("10.5.*.*", "one");
    put(e);
    QZsnmpConfClose();

    qzsnmptest::ConfReader reader([] {
        QZsnmpConfDest* d = QZsnmpConfResolveDest("10.5.0.1", 0);
        std::string s = d && d->confEntry->community ? d->confEntry->community : "?";
        QZsnmpConfFreeDest(d);
        return s;
    });
    ASSERT_TRUE(reader.started());
    auto community = [&] { return reader.ask(); };
    EXPECT_EQ("one", community());
    ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_WRITE));
    for (const char* next : {"two", "three"}) {
        e = entry("10.5.*.*", next);
        ASSERT_EQ(0, QZsnmpConfStoreEntry(e));
        QZsnmpConfFreeEntry(e);
        EXPECT_TRUE(qztest::eventually([&] { return community() == next; }, 30000)) << next;
    }
}

}  // namespace
