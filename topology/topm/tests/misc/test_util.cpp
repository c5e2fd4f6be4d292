// Host and network names, default masks, interface types and statuses.
// The networks database is a private /etc/networks; no NIS domain is set.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "qztest.h"
#include "topo_util.h"

namespace {

// inet_addr gives the address in network byte order, the order the functions under test take and
// return. Values written as hex numbers below need htonl to compare with it.
uint32_t ip(const char* dotted) {
    return inet_addr(dotted);
}

// Replaces the name databases so that the expected names don't depend on the machine. ASSERT in
// SetUp keeps a test body from running against the real files.
class Networks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/networks",
                                        "# private test copy\n"
                                        "loopnet\t127\n"
                                        "labnet\t10.1\n"
                                        "smallnet\t192.168.1\n"
                                        "widenet\t172.16\n"))
            << "cannot overlay /etc/networks";
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts",
                                        "127.0.0.1\tlocalhost\n"
                                        "10.1.2.3\trouter-a.example router-a\n"));
        // With a NIS domain set, lookups could be answered by a server and the failures expected
        // below would vary. Linux reports an unset domain as "(none)", so that counts as empty.
        char domain[256] = {};
        getdomainname(domain, sizeof domain);
        ASSERT_TRUE(domain[0] == '\0' || std::string(domain) == "(none)") << domain;
    }
};

TEST_F(Networks, HostAddressOfDottedTextAndOfName) {
    // The pointer starts out non-null and is never followed; it shows that dotted text clears the
    // host entry because no lookup took place.
    struct hostent* h = reinterpret_cast<struct hostent*>(1);
    EXPECT_EQ(ip("10.1.2.3"), hostaddress("10.1.2.3", &h));
    EXPECT_EQ(nullptr, h);
    h = nullptr;
    EXPECT_EQ(ip("10.1.2.3"), hostaddress("router-a", &h));
    ASSERT_NE(nullptr, h);
    // router-a is only an alias in the hosts file, and h_name gives the first name on its line.
    EXPECT_STREQ("router-a.example", h->h_name);
    EXPECT_EQ(0xFFFFFFFFu, hostaddress("no-such-host-anywhere", &h));
    EXPECT_EQ(nullptr, h);
    // 255.255.255.255 reads as the dotted conversion's failure: a name
    // lookup follows, which finds nothing here.
    EXPECT_EQ(0xFFFFFFFFu, hostaddress("255.255.255.255", nullptr));
}

TEST_F(Networks, HostNameOrDottedAddress) {
    EXPECT_STREQ("router-a.example", hostname(ip("10.1.2.3")));
    EXPECT_STREQ("10.9.9.9", hostname(ip("10.9.9.9")));
    EXPECT_STREQ("0.1.2.3", hostname(ip("0.1.2.3")));
}

TEST_F(Networks, NetNameFromTheDatabaseOrDotted) {
    EXPECT_STREQ("labnet", netname(ip("10.1.0.0"), ip("255.255.0.0")));
    EXPECT_STREQ("smallnet", netname(ip("192.168.1.77"), ip("255.255.255.0")));
    EXPECT_STREQ("10.0.5", netname(ip("10.0.5.0"), ip("255.255.255.0")));
    EXPECT_STREQ("10", netname(ip("10.0.0.0"), ip("255.0.0.0")));
    EXPECT_STREQ("172.17", netname(ip("172.17.0.0"), ip("255.255.0.0")));
    // A host mask never takes the database's answer (10.1 is labnet's
    // number only as a network).
    EXPECT_STREQ("0.0.10.1", netname(ip("0.0.10.1"), ip("255.255.255.255")));
    EXPECT_STREQ("1.2.3.4", netname(ip("1.2.3.4"), ip("255.255.255.255")));
}

TEST_F(Networks, NetAddrByNameOrNumber) {
    EXPECT_EQ(ip("10.1.0.0"), netaddr("labnet"));
    EXPECT_EQ(ip("192.168.1.0"), netaddr("smallnet"));
    // A dotted number not in the database, as inet_network reads it.
    EXPECT_EQ(htonl(0xC0A801u), netaddr("192.168.1"));
    EXPECT_EQ(0xFFFFFFFFu, netaddr("unknown-net"));
    EXPECT_EQ(0xFFFFFFFFu, netaddr(nullptr));
}

TEST_F(Networks, GetNetNameWidensTheClassMask) {
    EXPECT_STREQ("labnet", getNetName(ip("10.1.0.0")));
    EXPECT_STREQ("smallnet", getNetName(ip("192.168.1.0")));
    EXPECT_STREQ("widenet", getNetName(ip("172.16.0.0")));
    EXPECT_STREQ("loopnet", getNetName(ip("127.0.0.0")));
    // A host address widens to all ones and is not a network here.
    EXPECT_EQ(nullptr, getNetName(ip("10.1.2.3")));
    // An unlisted network gives null here, where netname would return dotted text.
    EXPECT_EQ(nullptr, getNetName(ip("10.2.0.0")));
}

TEST(NisKey, ClassOctetsThenUpToTheFirstZero) {
    // The numbers are in host order and may lack their trailing octets: 0xC0A801 is treated like
    // 0xC0A80100. The class sets how many octets appear even when zero, so 0xAC000000 gives 172.0.
    // After those the first zero ends the key, so 0x0A000100 gives 10 and drops the later 1.
    struct Case {
        uint32_t net;
        const char* key;
    } cases[] = {
        {0xAC100000u, "172.16"}, {0x0A010000u, "10.1"},   {0xC0A80500u, "192.168.5"},
        {0x0A01u, "10.1"},       {0xC0A801u, "192.168.1"}, {0x0A000000u, "10"},
        {0xAC000000u, "172.0"},  {0xE0000000u, "224.0.0.0"}, {0x0A000100u, "10"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.key, nisNetworkKey(c.net)) << std::hex << c.net;
    // No NIS domain: nothing to ask.
    EXPECT_EQ(nullptr, try_yp(0x0A01u));
}

TEST(DefaultMask, ByClass) {
    EXPECT_EQ(ip("255.0.0.0"), getDefNetMask(ip("10.1.2.3")));
    EXPECT_EQ(ip("255.255.0.0"), getDefNetMask(ip("172.16.2.3")));
    EXPECT_EQ(ip("255.255.255.0"), getDefNetMask(ip("192.168.2.3")));
    // Addresses above class C have no mask of their own and get the class A one.
    EXPECT_EQ(ip("255.0.0.0"), getDefNetMask(ip("224.0.0.1")));
}

TEST(Interpret, CutsAtBlankTabOrLength) {
    char a[] = "name rest";
    EXPECT_STREQ("name", interpret(a, 20));
    char b[] = "name\trest";
    EXPECT_STREQ("name", interpret(b, 20));
    char c[] = "abcdef";
    // There is no blank to stop at, so the length of 3 makes the cut.
    EXPECT_STREQ("abc", interpret(c, 3));
}

TEST(IfTypes, NamesAndValues) {
    EXPECT_STREQ("ethernet csmacd", ifTypeName(6));
    EXPECT_STREQ("Unknown", ifTypeName(0));
    EXPECT_STREQ("Voice Over Frame Relay", ifTypeName(153));
    EXPECT_STREQ("other", ifTypeName(154));
    EXPECT_STREQ("other", ifTypeName(-1));
    EXPECT_EQ(6, ifTypeValue("ethernet csmacd"));
    // Names must match in case. An unknown name gives 1, the type called "other", which is also
    // the name for numbers outside 0 to 153.
    EXPECT_EQ(1, ifTypeValue("Ethernet CSMACD"));
    EXPECT_EQ(153, ifTypeValue("Voice Over Frame Relay"));
    EXPECT_EQ(1, ifTypeValue(nullptr));
    // The round trip also proves that no two types share a name, since the shared name could lead
    // back to just one of them.
    for (int t = 0; t <= 153; ++t) EXPECT_EQ(t, ifTypeValue(ifTypeName(t))) << t;
}

TEST(Statuses, NamesAndValues) {
    const char* names[] = {"Unknown", "Up", "Marginal", "Down", "Unmanaged",
                           "Acknowledged", "User1", "User2", "Unreachable"};
    // Status numbers start at 1, so status s has its name at index s - 1.
    for (int s = 1; s <= 9; ++s) {
        EXPECT_STREQ(names[s - 1], statusName(s));
        EXPECT_EQ(s, statusValue(names[s - 1]));
    }
    EXPECT_STREQ("Unknown", statusName(0));
    EXPECT_STREQ("Unknown", statusName(10));
    // Some words are accepted on input alone: "critical" gives 4, but 4 prints as Down. Unmatched
    // words give 1, Unknown.
    EXPECT_EQ(4, statusValue("critical"));
    EXPECT_EQ(2, statusValue("normal"));
    EXPECT_EQ(1, statusValue("DOWN"));
    EXPECT_EQ(1, statusValue(nullptr));
}

}  // namespace
