// The host names requests carry are looked up off the master's loop: with a
// name server that takes every question and never answers, a request naming
// an unknown host is refused at once and the master goes on serving.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "master_client.h"
#include "qztest.h"
#include "require.h"
#include "station.h"

namespace {

using orstest::entryFields;
using orstest::Request;
using orstest::Value;

class Lookups : public orstest::MasterTest {};

TEST_F(Lookups, ASilentNameServerHoldsUpNoRequest) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    // The name server: it reads nothing and answers nothing; a resolver
    // that waited for it would wait 30 seconds five times over.
    int dns = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(dns, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(dns, reinterpret_cast<sockaddr*>(&a), sizeof a)) << std::strerror(errno);
    ASSERT_TRUE(qztest::overlayFile("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n"));
    startAll({}, {"QZ_NAME_LOOKUP_MS=60000"});
    ASSERT_FALSE(HasFatalFailure());

    const std::string far = "nowhere.example.org";
    struct Case {
        const char* what;
        int action;
    };
    for (const Case& c : {Case{"a create", 10}, Case{"a deletion", 6}, Case{"the same create again", 10}}) {
        SCOPED_TRACE(c.what);
        Value info = orstest::nineTexts(entryFields("far=1", far));
        Request r;
        r.action = c.action;
        r.info = &info;
        r.identity = "QZADDOBJ" + far;
        orstest::Answer refused = act(r);
        ASSERT_TRUE(refused.came) << log();
        EXPECT_EQ(2, refused.error) << "a host that cannot be placed yet is not believed";
        EXPECT_TRUE(get(nullptr).came) << "the master serves while the lookup waits";
    }
    // The question did go to the name server, from outside the loop.
    pollfd p{dns, POLLIN, 0};
    EXPECT_EQ(1, poll(&p, 1, 30000));
    createOk(entryFields("near=1", me_), "QZADDOBJ" + me_);
    close(dns);
}

}  // namespace
