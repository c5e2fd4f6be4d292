// A real zrcold over a fixture object database: two routers and a host,
// with the node fields the sniffer's members carry.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "zrcollection.h"

namespace setstest {

// Each test gets its own database and decides itself whether a daemon runs, so the case without
// zrcold can be tested too. Tests open the collection API themselves; TearDown closes it.
class Collections : public ::testing::Test {
protected:
    // The port is settled first, because startZrcold later waits on that same port. The fields
    // must exist before the nodes, whose values are stored by field id.
    void SetUp() override {
        port_ = qztest::serveZrcoldOnLoopback();
        ASSERT_NE(0, port_);
        ASSERT_TRUE(qztest::openObjectDatabase());
        status_ = QZwDbCreateField("IP Status", qzwEnumField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
        host_ = QZwDbCreateField("IP Hostname", qzwStringField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
        address_ = QZwDbCreateField("SNMP ipAddress", qzwStringField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
        router_ = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        ASSERT_TRUE(status_ && host_ && address_ && router_) << QZwErrorMsg(QZwError());
        ASSERT_TRUE(qztest::nameEnumValues(status_, {"Unset", "Unknown", "Normal", "Marginal", "Critical"}));
        // r1_ and r2_ differ in status, 2 against 4, so that a mixed-up member shows in the
        // results; h1_ is the one node that isRouter = true leaves out.
        r1_ = node("r1", "r1.example.net", "10.1.0.1", 2, true);
        r2_ = node("r2", "r2.example.net", "10.1.0.2", 4, true);
        h1_ = node("h1", "h1.example.net", "10.1.0.9", 3, false);
    }
    void TearDown() override {
        // The API connection is closed before the daemon is stopped, and the database connection
        // last. Without startZrcold, pid_ is still -1 and there is nothing to stop.
        zrCollectionDone();
        if (pid_ > 0) {
            const int st = qztest::stopProgram(pid_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "zrcold ended with status " << st;
        }
        QZwDone();
    }
    void startZrcold() {
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        // Returns only once the port accepts connections, or fails after 30 seconds, so a test can
        // open the API straight away.
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 30000));
    }
    // Uses EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
    // returns a value.
    QZwObjectId node(const char* name, const char* host, const char* address, int status, bool router) {
        const QZwObjectId o = QZwDbCreateObjectBySelectionName(name);
        EXPECT_EQ(0, QZwDbSetFieldStringValue(o, host_, host));
        EXPECT_EQ(0, QZwDbSetFieldStringValue(o, address_, address));
        EXPECT_EQ(0, QZwDbSetFieldEnumByValue(o, status_, status));
        EXPECT_EQ(0, QZwDbSetFieldBooleanValue(o, router_, router ? 1 : 0));
        return o;
    }
    // The members in the order the collection API lists them.
    static std::vector<QZwObjectId> members(const char* name) {
        std::vector<QZwObjectId> ids;
        QZwObjectIdList* l = zrCollectionResolve(name);
        // A null list and an empty one both give an empty vector.
        for (int i = 0; l && i < l->count; ++i) ids.push_back(l->object_ids[i]);
        if (l) QZwDbFreeObjectIdList(l);
        return ids;
    }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
    QZwFieldId status_ = 0, host_ = 0, address_ = 0, router_ = 0;
    QZwObjectId r1_ = 0, r2_ = 0, h1_ = 0;
};

}  // namespace setstest
