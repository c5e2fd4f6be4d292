// The utility natives in a real Java VM: file permissions, service ports
// from a private /etc/services, the parent process, host names, the
// polling-parameter object's lifecycle over the SNMP configuration
// database, and the virtual desktop without a map to join.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "jvm.h"
#include "snmp_conf_entries.h"

namespace {

using Lines = std::vector<std::string>;

std::string join(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

Lines run(const std::vector<std::string>& steps, qztest::RunResult* result = nullptr) {
    qztest::RunResult r = jnitest::runJava("com.quarel.zorvane.util.UtilDriver", steps);
    if (result) *result = r;
    else
        EXPECT_EQ(0, r.exitCode()) << r.out << r.err;
    return jnitest::linesOf(r.out);
}

unsigned modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
}

TEST(UtilJvm, PermissionsPortsParentAndHostNames) {
    const std::string dir = qztest::makeTempDir("perm");
    const std::string a = dir + "/a", b = dir + "/b", c = dir + "/c";
    for (const std::string& f : {a, b, c}) {
        qztest::writeFile(f, "x", 0644);
        chmod(f.c_str(), 0644);
    }
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrlibqzw 7000/tcp\nsnmp 161/udp\n"));
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n192.0.2.20 known.example.net known\n"));
    ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n"));
    qztest::RunResult r;
    Lines out = run({"nSetWrite " + a + " 6", "nClearRead " + b + " 1", "nSetExec " + c + " 7",
                     "nClearExec " + c + " 2", "nSetRead " + dir + "/missing 1", "nClearWrite - 1",
                     "port zrlibqzw tcp", "port snmp -", "port nosuch -", "port - tcp", "ppid", "exists known",
                     "exists unknown.example.net", "exists -"},
                    &r);
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    const Lines want = {"nSetWrite " + a + " 6 = 0",       "nClearRead " + b + " 1 = 0",
                        "nSetExec " + c + " 7 = 0",        "nClearExec " + c + " 2 = 0",
                        "nSetRead " + dir + "/missing 1 = -1", "nClearWrite - 1 = -1",
                        "port zrlibqzw tcp = 7000",        "port snmp - = 161",
                        "port nosuch - = 0",               "port - tcp = 0",
                        "ppid = " + std::to_string(getpid()), "exists known = true",
                        "exists unknown.example.net = false", "exists - = false"};
    EXPECT_EQ(want, out);
    EXPECT_EQ(0666u, modeOf(a));
    EXPECT_EQ(0244u, modeOf(b));
    EXPECT_EQ(0745u, modeOf(c));
    // One line for the unknown service alone.
    Lines err;
    for (const std::string& l : jnitest::linesOf(r.err))
        if (l.rfind("getServicePort", 0) == 0) err.push_back(l);
    ASSERT_EQ(1u, err.size()) << r.err;
    EXPECT_EQ(0u, err[0].find("getServicePort: getservbyname() failed (error:")) << err[0];
}

TEST(UtilJvm, PollingParametersFollowTheObjectsLifecycle) {
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.7.0.1 router1\n"));
    ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n"));
    ASSERT_TRUE(jnitest::storeSnmpConf({"", "public", "", "", 5, 1, 300},
                                       {{"10.7.0.1", "nodecomm", "nodeset", "", 15, 2, 120}}))
        << QZsnmpErrno;

    Lines out = run({"numbers", "lookup router1 -", "write", "init", "numbers", "write", "lookup router1 -", "write",
                     "numbers", "lookup - -", "numbers", "done", "write", "numbers", "lookup - 10.7.0.1",
                     "lookup no-such-host.invalid -", "numbers", "init", "lookup 127.0.0.1 -", "numbers", "close",
                     "numbers", "write", "lookup router1 -"});
    const Lines want = {
        // Before init.
        "numbers = 0 0 0", "lookup router1 - = null", "write = null",
        "init = 0", "numbers = -1 -1 -1", "write = ",
        "lookup router1 - = nodecomm", "write = nodeset", "numbers = 15 2 120",
        // Both absent: "" and the last resolution stays.
        "lookup - - = ", "numbers = 15 2 120",
        "done = done", "write = ", "numbers = -1 -1 -1",
        // An address alone is resolved.
        "lookup - 10.7.0.1 = nodecomm",
        "lookup no-such-host.invalid - = ", "numbers = -1 -1 -1",
        // A second init starts from the empty state.
        "init = 0", "lookup 127.0.0.1 - = public", "numbers = 5 1 300",
        "close = 0", "numbers = 0 0 0", "write = null", "lookup router1 - = null"};
    EXPECT_EQ(want, out) << join(out);
}

TEST(UtilJvm, TheVirtualDesktopWithoutAMapEndsTheProcess) {
    qztest::RunResult r;
    Lines out = run({"desktop"}, &r);
    EXPECT_EQ(1, r.exitCode()) << r.out << r.err;
    ASSERT_EQ(1u, out.size()) << r.out << r.err;
    EXPECT_EQ(0u, out[0].find("qzwinit failed: ")) << out[0];
}

}  // namespace
