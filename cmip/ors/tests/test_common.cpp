// The helpers the registration daemon and its tools share: the registration
// object an entry is built into, and the host and text helpers, whose answers
// the database's lines and the node's name rest on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "orsmakeobj.h"
#include "qzshost.h"

namespace {

TEST(OrsCommon, TheRegistrationObjectTakesOnlyWhatALineCanHold) {
    QZsOrsEntry e;
    // Every argument has its own value, so two swapped fields would show: the call takes the agent
    // first and the class third, not in the order of the entry's members.
    ASSERT_EQ(0, ORSMakeObj("AGENT", "QZs_CMOT_TCP", "1.2.3", "x=1", "YNNNNNNNNNY", "QZs_ACMOT", "pw", "target",
                            "host", &e));
    EXPECT_TRUE(e.live);
    EXPECT_EQ("AGENT", e.agent);
    EXPECT_EQ("QZs_CMOT_TCP", e.qos);
    EXPECT_EQ("1.2.3", e.objectClass);
    EXPECT_EQ("x=1", e.objectInstance);
    EXPECT_EQ("YNNNNNNNNNY", e.operations);
    EXPECT_EQ("QZs_ACMOT", e.stack);
    EXPECT_EQ("pw", e.password);
    EXPECT_EQ("target", e.targetHost);
    EXPECT_EQ("host", e.hostName);
    // Each row spoils one field and leaves the rest acceptable, so the refusal can come only from
    // that field. A colon separates a line's fields and a line end closes it; the operations are
    // exactly eleven letters, Y or N.
    const struct {
        const char* what;
        std::string instance, ops, password;
    } refused[] = {
        {"a colon in the instance", "x=1:2", "YYYYYYYYYYY", ""},
        {"a line end in the password", "x=1", "YYYYYYYYYYY", "a\nb"},
        {"ten operations", "x=1", "YYYYYYYYYY", ""},
        {"an operation neither Y nor N", "x=1", "YYYYYYYYYYy", ""},
    };
    for (const auto& c : refused) {
        QZsOrsEntry kept;
        // Set beforehand to show that a refused call leaves the caller's entry as it was.
        kept.agent = "untouched";
        EXPECT_EQ(-3, ORSMakeObj("AGENT", "q", "1.2.3", c.instance, c.ops, "s", c.password, "t", "h", &kept)) << c.what;
        EXPECT_EQ("untouched", kept.agent) << c.what;
    }
}

TEST(OrsCommon, HostAndTextHelpers) {
    char host[257] = {};
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    char name[257] = {}, network[10] = {};
    ASSERT_EQ(0, QZs_GetHostname(name, 256, name, network));
    EXPECT_STREQ(host, name);
    EXPECT_STREQ("TCP", network);
    // Room for three characters and the NUL; a host name shorter than three compares whole, since
    // substr stops at its end.
    char cut[4] = {};
    QZs_GetHostname(cut, sizeof cut, cut, network);
    EXPECT_EQ(std::string(host).substr(0, 3), cut) << "cut to its room";

    // A non-null start value, never dereferenced, proves that the failed lookup itself sets the
    // pointer to null.
    struct hostent* entry = reinterpret_cast<struct hostent*>(1);
    EXPECT_EQ(nullptr, QZs_GetHostByName(name, name, "OSI", &entry)) << "an OSI node has no host entry";
    EXPECT_EQ(nullptr, entry);
    EXPECT_EQ(nullptr, QZs_GetHostByName("no-such-host.invalid", nullptr, "TCP", nullptr));
    struct hostent* h = QZs_GetHostByName("localhost", nullptr, "TCP", &entry);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(h, entry);
    EXPECT_NE(nullptr, h->h_name);

    const unsigned char a[4] = {192, 0, 2, 255};
    char text[16];
    EXPECT_STREQ("192.0.2.255", QZsipAddr2str(a, text, sizeof text));
    // The text has 11 characters and needs 12 bytes with its NUL, so this buffer is one short.
    char small[11];
    EXPECT_EQ(nullptr, QZsipAddr2str(a, small, sizeof small));

    // Space and tilde are the two ends of printable ASCII; bytes above it, as in UTF-8 letters,
    // are refused.
    EXPECT_EQ(1, QZsisprint(" az~", 4));
    EXPECT_EQ(0, QZsisprint("a\tb", 3));
    EXPECT_EQ(0, QZsisprint("\x7f", 1));
    EXPECT_EQ(0, QZsisprint("\xc3\xa9", 2));
    EXPECT_EQ(1, QZsisprint("", 0));

    // Zero means equal, as with strcmp; case and full length count, and a null matches no text.
    EXPECT_EQ(0, QZsmatches("QZORS_M", "QZORS_M"));
    EXPECT_NE(0, QZsmatches("QZORS_M", "qzors_m"));
    EXPECT_NE(0, QZsmatches("QZORS", "QZORS_M"));
    EXPECT_NE(0, QZsmatches(nullptr, "x"));
}

}  // namespace
