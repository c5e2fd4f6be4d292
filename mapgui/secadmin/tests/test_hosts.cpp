// The completion of the user dialog's client and manager names with the
// local domain: as a table over given official names, then through the
// resolver with a private hosts file and host name.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "HostNames.h"
#include "qztest.h"

namespace {

TEST(HostNames, CompletedWithTheLocalDomain) {
    const std::map<std::string, std::string> official = {
        {"host", "host.dept.site.org"}, {"bare", "bare"}, {"alias", "real.other.net"}};
    auto officialOf = [&](const std::string& n) {
        auto it = official.find(n);
        return it == official.end() ? std::string() : it->second;
    };
    const struct {
        const char* name;
        const char* local;
        const char* completed;
    } cases[] = {
        {"*", "me.dept.site.org", "*"},
        {"host", "me.dept.site.org", "host.dept.site.org"},
        // The short name takes its own official name's domain.
        {"alias", "me.dept.site.org", "alias.other.net"},
        {"bare", "me.dept.site.org", "bare"},
        {"nosuch", "me.dept.site.org", "nosuch"},
        {"host.dept", "me.dept.site.org", "host.dept.site.org"},
        {"a.b.c.d", "me.dept.site.org", "a.b.c.d"},
        {"x.y.z", "me.dept.site.org", "x.y.z.org"},
        // A leading dot is not counted.
        {".dept", "me.dept.site.org", ".dept"},
        // Without the local name nothing changes.
        {"host", "", "host"},
        {"host.dept", "", "host.dept"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zrsadmin::completeHostName(c.name, c.local, officialOf), c.completed) << c.name << " on " << c.local;
    // A completed name is cut to 255 characters.
    const std::string longName = "h." + std::string(250, 'x');
    EXPECT_EQ(zrsadmin::completeHostName(longName, "me.a.b.c.d.e", officialOf).size(), 255u);
}

// The host name is set in a UTS namespace of a child of its own: the
// isolation of the tests gives them none, and the machine's name is not
// the test's to change.
TEST(HostNames, ThroughTheResolver) {
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.9.0.1 me.dept.site.org me\n"
                                                  "10.9.0.2 host.dept.site.org host\n"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWUTS) != 0 || sethostname("me", 2) != 0) _exit(100);
        int failed = 0;
        failed |= zrsadmin::completeHostName("host") != "host.dept.site.org";
        failed |= (zrsadmin::completeHostName("host.dept") != "host.dept.site.org") << 1;
        failed |= (zrsadmin::completeHostName("nosuch") != "nosuch") << 2;
        failed |= (zrsadmin::completeHostName("*") != "*") << 3;
        _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 0: host, 1: host.dept, 2: nosuch, 3: *; 100: no namespace";
}

}  // namespace
