// Collection entries of the configuration answered by a real collection
// daemon over a fixture object database, with no test hooks installed.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "conf_fixture.h"
#include "qzsnmp_conf.h"
#include "qztest.h"
#include "qzwdb.h"
#include "zrcollection.h"

namespace {

const char kHosts[] =
    "127.0.0.1 localhost\n"
    "10.2.0.5 beta\n"
    "10.3.0.1 gamma\n";

using qzsnmptest::entry;

class SnmpConfCollectionZrcold : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", kHosts));
        uint16_t port = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcold " + std::to_string(port) + "/tcp\n"));
        setenv("ZRSERVER", "127.0.0.1", 1);

        // The map: beta is a router, gamma is not.
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        ASSERT_EQ(0, QZwDbInit());
        ASSERT_NE(0u, QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                             QZW_NAME_FIELD | QZW_LOCATE_FIELD));
        QZwFieldId ip = QZwDbCreateField("IP Address", qzwStringField, QZW_LOCATE_FIELD);
        QZwFieldId router = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        ASSERT_TRUE(ip && router);
        QZwObjectId beta = QZwDbCreateObjectBySelectionName("beta");
        QZwObjectId gamma = QZwDbCreateObjectBySelectionName("gamma");
        ASSERT_TRUE(beta && gamma);
        ASSERT_EQ(0, QZwDbSetFieldStringValue(beta, ip, "10.2.0.5"));
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(beta, router, 1));
        ASSERT_EQ(0, QZwDbSetFieldStringValue(gamma, ip, "10.3.0.1"));
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(gamma, router, 0));

        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port, 20000));
        ASSERT_GE(zrCollectionOpen(), 0) << zrCollectionErrorMsg(zrCollectionError());
        ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
        ASSERT_EQ(0, zrCollectionDone());

        ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_WRITE | QZSNMP_CONF_CREATE)) << QZsnmpErrno;
        QZsnmpConfEntry* e = entry("routers", "colcomm");
        e->retry = 9;
        ASSERT_EQ(0, QZsnmpConfCreateEntry(e)) << "code " << QZsnmpErrno;
        QZsnmpConfFreeEntry(e);
    }
    void TearDown() override {
        zrCollectionDone();
        QZsnmpConfClose();
        if (pid_ > 0) qztest::stopProgram(pid_);
        QZwDone();
    }

    pid_t pid_ = -1;
};

void expectCommunity(const char* key, const char* community, int retry) {
    SCOPED_TRACE(key);
    QZsnmpConfDest* d = QZsnmpConfResolveDest(key, QZSNMP_RESOLVE_NOCACHE);
    ASSERT_NE(nullptr, d) << "code " << QZsnmpErrno;
    EXPECT_STREQ(community, d->confEntry->community);
    EXPECT_EQ(retry, d->confEntry->retry);
    QZsnmpConfFreeDest(d);
}

TEST_F(SnmpConfCollectionZrcold, DestinationsTakeTheEntryOfTheCollectionsTheyBelongTo) {
    EXPECT_EQ(1, QZsnmpIsValidCol("routers"));
    EXPECT_EQ(0, QZsnmpIsValidCol("switches"));
    struct {
        const char* key;
        const char* community;
        int retry;
    } cases[] = {
        {"beta", "colcomm", 9},        // member by selection name and address
        {"10.2.0.5", "colcomm", 9},    // member by address only
        {"gamma", "tavern", 3},        // not a member: the built-in default
        {"10.9.9.9", "tavern", 3},     // no object at all
    };
    for (const auto& c : cases) expectCommunity(c.key, c.community, c.retry);
    EXPECT_EQ(0, zrCollectionIsOpened());
}

// A program with its own connection to the daemon keeps it across the
// configuration's questions.
TEST_F(SnmpConfCollectionZrcold, AProgramsOwnConnectionStaysOpen) {
    ASSERT_GE(zrCollectionOpen(), 0);
    expectCommunity("beta", "colcomm", 9);
    EXPECT_EQ(1, QZsnmpIsValidCol("routers"));
    ASSERT_EQ(1, zrCollectionIsOpened());
    char* desc = nullptr;
    char* rule = nullptr;
    EXPECT_EQ(0, zrCollectionGetInfo("routers", &desc, &rule));
    EXPECT_STREQ("isRouter = true", rule);
    free(desc);
    free(rule);
}

// A collection that goes away stops matching rather than failing resolution.
TEST_F(SnmpConfCollectionZrcold, ADeletedCollectionNoLongerMatches) {
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionDelete("routers", 1));
    ASSERT_EQ(0, zrCollectionDone());
    EXPECT_EQ(0, QZsnmpIsValidCol("routers"));
    EXPECT_EQ(1, QZsnmpMatchCol("routers", "beta", "10.2.0.5"));
    expectCommunity("beta", "tavern", 3);
}

}  // namespace
