// The agents the server serves, read from the configuration files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "om_agents.h"
#include "qztest.h"

namespace {

// Each host as the lookup tells it, without waiting for a name server.
OmHostAnswer blocking(const std::string& host) {
    OmHostAnswer a;
    // This one name plays a lookup still under way; other names are resolved on the spot.
    if (host == "later.example") {
        a.kind = OmHostAnswer::pending;
        return a;
    }
    a.address = omResolveIPv4(host);
    a.kind = a.address.empty() ? OmHostAnswer::unknown : OmHostAnswer::known;
    return a;
}

// The directory mixes files that must be listed with ones that must not. The broken and the hidden
// file have hosts of their own, so taking either would add a key to the result.
TEST(ListedAgents, OnlyValidFilesWithAHostThatResolves) {
    std::string dir = qztest::makeTempDir("omagents");
    OmTrace trace("extmond", dir + "/t.atrace");
    trace.setErrorStream(nullptr);
    qztest::writeFile(dir + "/lan1", "host 127.0.0.1\nport 1\n", 0600);
    qztest::writeFile(dir + "/lan2", "host 10.1.2.3\nport 2\n", 0600);
    qztest::writeFile(dir + "/lan3", "host 10.1.2.3\nport 3\n", 0600);
    qztest::writeFile(dir + "/nohost", "port 4\n", 0600);
    qztest::writeFile(dir + "/broken", "host 10.9.9.9\nbogus line\n", 0600);
    qztest::writeFile(dir + "/.hidden", "host 10.8.8.8\nport 5\n", 0600);
    qztest::writeFile(dir + "/lan1.new", "host 10.7.7.7\nport 6\n", 0600);
    qztest::writeFile(dir + "/unknown", "host no-such-host.invalid\nport 7\n", 0600);
    qztest::writeFile(dir + "/waiting", "host later.example\nport 8\n", 0600);
    // The link leads to a valid file, so following it would put linked beside lan1 under
    // 127.0.0.1.
    ASSERT_EQ(0, symlink((dir + "/lan1").c_str(), (dir + "/linked").c_str()));
    std::set<std::string> pending, unknown;
    std::map<std::string, std::vector<std::string>> got = omListedAgents(dir, trace, blocking, &pending, &unknown);
    // Two files on one host share an entry, in name order; the suffix .new does not keep a file
    // out.
    std::map<std::string, std::vector<std::string>> want = {
        {"127.0.0.1", {"lan1"}},
        {"10.1.2.3", {"lan2", "lan3"}},
        {"10.7.7.7", {"lan1.new"}},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::set<std::string>{"later.example"}, pending);
    EXPECT_EQ(std::set<std::string>{"no-such-host.invalid"}, unknown);
    // A directory that does not exist gives an empty map.
    EXPECT_TRUE(omListedAgents(dir + "/none", trace, blocking).empty());
}

}  // namespace
