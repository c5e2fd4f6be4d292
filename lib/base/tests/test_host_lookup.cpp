// Host lookups, against a private hosts file (the resolver is told to read only
// files) so that answers do not depend on the machine's network.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "qzhost.h"
#include "qztest.h"
#include "require.h"

namespace {

class HostLookup : public ::testing::Test {
protected:
    void SetUp() override {
        char name[HOST_NAME_MAX + 1] = {};
        ASSERT_EQ(0, gethostname(name, sizeof name - 1));
        hostname_ = name;
        // The local host gets an official name distinct from its host name, so
        // the tests can tell which of the two a lookup answered with.
        std::string hosts = "127.0.0.1 localhost\n"
                            "192.0.2.10 qzlocal.example " + hostname_ + "\n"
                            "192.0.2.20 other.example other\n"
                            "0.1.2.3 zeronet.example\n";
        QZTEST_REQUIRE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n") &&
                           qztest::overlayFile("/etc/hosts", hosts),
                       "a private /etc/hosts", "the bind mount was refused");
    }

    static in_addr address(const char* dotted) {
        in_addr a{};
        inet_pton(AF_INET, dotted, &a);
        return a;
    }

    std::string hostname_;
};

TEST_F(HostLookup, QzgethostGivesTheOfficialNameForNamesAndAddresses) {
    struct Case {
        std::string query;
        const char* official;  // null: unknown
    } cases[] = {
        {"localhost", "localhost"},
        {"127.0.0.1", "localhost"},
        {hostname_, "qzlocal.example"},
        {"qzlocal.example", "qzlocal.example"},
        {"192.0.2.10", "qzlocal.example"},
        {"other", "other.example"},
        {"192.0.2.20", "other.example"},
        {"no-such-host.invalid", nullptr},
        {"192.0.2.99", nullptr},
        {"0.1.2.3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const char* got = qzgethost(c.query.c_str());
        if (c.official)
            EXPECT_STREQ(c.official, got);
        else
            EXPECT_EQ(nullptr, got);
    }
    EXPECT_EQ(nullptr, qzgethost(nullptr));
}

TEST_F(HostLookup, LocalHostIsAnsweredFromTheCopyMadeAtFirstUse) {
    hostent* byName = gethostbyname_new("qzlocal.example");
    ASSERT_NE(nullptr, byName);
    in_addr local = address("192.0.2.10");
    hostent* byAddr = gethostbyaddr_new(&local, sizeof local, AF_INET);
    EXPECT_EQ(byName, byAddr) << "both lookups answer with the one kept entry";
    ASSERT_NE(nullptr, byName->h_aliases[0]);
    EXPECT_EQ(hostname_, byName->h_aliases[0]);
    EXPECT_EQ(0, std::memcmp(byName->h_addr_list[0], &local, 4));

    // Once the resolver no longer knows the host, the kept copy still answers,
    // and other lookups do not overwrite it.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n"));
    EXPECT_EQ(nullptr, gethostbyname("qzlocal.example"));
    EXPECT_NE(nullptr, gethostbyname_new("localhost"));
    EXPECT_EQ(byName, gethostbyname_new("qzlocal.example"));
    EXPECT_STREQ("qzlocal.example", qzgethost("192.0.2.10"));
    // The host name is an alias, not the official name: that goes to the resolver.
    EXPECT_EQ(nullptr, gethostbyname_new(hostname_.c_str()));
}

TEST_F(HostLookup, AddressesInNetworkZeroAreRefusedWithoutALookup) {
    in_addr zero = address("0.1.2.3");
    ASSERT_NE(nullptr, gethostbyaddr(&zero, sizeof zero, AF_INET)) << "the resolver itself knows it";
    EXPECT_EQ(nullptr, gethostbyaddr_new(&zero, sizeof zero, AF_INET));
    EXPECT_EQ(nullptr, gethostbyaddr_new(nullptr, 4, AF_INET));
    EXPECT_EQ(nullptr, gethostbyname_new(nullptr));
}

TEST_F(HostLookup, OtherAddressesGoToTheResolver) {
    in_addr other = address("192.0.2.20");
    hostent* h = gethostbyaddr_new(&other, sizeof other, AF_INET);
    ASSERT_NE(nullptr, h);
    EXPECT_STREQ("other.example", h->h_name);
    // Same bytes but another length is not the local entry.
    in_addr local = address("192.0.2.10");
    hostent* kept = gethostbyname_new("qzlocal.example");
    EXPECT_NE(kept, gethostbyaddr_new(&local, 3, AF_INET));
}

}  // namespace
