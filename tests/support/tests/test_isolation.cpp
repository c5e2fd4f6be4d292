// What tools/qz-isolate gives each test beyond a private station tree: a
// network of its own, so that tests binding the station's fixed ports run side
// by side and a port found free stays free for the test that found it; and
// a test program run without it refuses before anything of it has run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "qztest.h"
#include "station.h"

namespace {

// What a fixture or a static object of a test program does first: the
// station's directories made at their literal places. Only when the case
// below asks for it, and ahead of every case.
const bool madeAtStart = [] {
    if (getenv("QZTEST_MAKES_AT_START") == nullptr) return false;
    for (const char* dir : {"/usr/QZ/log", "/usr/QZ/conf", "/usr/QZ/conf/extmon"}) mkdir(dir, 0755);
    return true;
}();

// The security daemon's well-known port: a fixed number many tests would want.
constexpr const char* kFixedPort = "1663";

// A program started with pipes on its standard input and output.
struct Piped {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
};

Piped startPiped(const std::vector<std::string>& argv) {
    Piped p;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return p;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    p.pid = fork();
    if (p.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    p.in = in[1];
    p.out = out[0];
    return p;
}

// The first line the program writes, or what it wrote before it ended.
std::string firstLine(const Piped& p, int timeoutMs) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd pfd = {p.out, POLLIN, 0};
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[256];
        ssize_t n = read(p.out, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got.substr(0, got.find('\n'));
}

TEST(IsolatedNetwork, OnlyLoopbackAndItIsUp) {
    ifaddrs* list = nullptr;
    ASSERT_EQ(0, getifaddrs(&list));
    std::set<std::string> names;
    bool loopbackUp = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        names.insert(a->ifa_name);
        if (std::string(a->ifa_name) == "lo") loopbackUp = (a->ifa_flags & IFF_UP) != 0;
    }
    freeifaddrs(list);
    EXPECT_EQ(std::set<std::string>{"lo"}, names);
    EXPECT_TRUE(loopbackUp);
}

// A test that started a daemon and then makes a second station still
// reaches the daemon: the station's network namespace is the isolation's.
TEST(IsolatedNetwork, APrivateNetworkAskedForLaterKeepsWhatTheTestStarted) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(fd, 4));
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len));
    std::string why;
    ASSERT_TRUE(qztest::privateNetwork(&why)) << why;
    EXPECT_TRUE(qztest::waitForTcpAddress("127.0.0.1", ntohs(a.sin_port), 5000));
    close(fd);
}

// A test that renames its station renames no other: the host name is the
// isolation's own.
TEST(IsolatedNetwork, AHostNameSetByAnotherTestStaysItsOwn) {
    char before[256] = {0}, after[256] = {0};
    ASSERT_EQ(0, gethostname(before, sizeof before - 1));
    const std::string other = std::string(before) == "renamed-by-a-test" ? "renamed-again" : "renamed-by-a-test";
    const qztest::RunResult r =
        qztest::runProgram({"/usr/bin/env", "-u", "QZ_ISOLATED", QZ_ISOLATE_PATH, "/bin/hostname", other});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    ASSERT_EQ(0, gethostname(after, sizeof after - 1));
    EXPECT_STREQ(before, after);
}

// Two isolated programs hold the same fixed port at the same time: each has
// bound it before either lets go.
TEST(IsolatedNetwork, TwoTestsHoldTheSameFixedPortAtOnce) {
    const std::vector<std::string> argv = {"/usr/bin/env", "-u", "QZ_ISOLATED", QZ_ISOLATE_PATH, QZ_HOLD_PORT_PATH,
                                           kFixedPort};
    Piped first = startPiped(argv);
    ASSERT_GT(first.pid, 0);
    EXPECT_EQ("bound", firstLine(first, 20000));
    Piped second = startPiped(argv);
    ASSERT_GT(second.pid, 0);
    EXPECT_EQ("bound", firstLine(second, 20000));
    for (Piped* p : {&first, &second}) {
        close(p->in);
        int status = qztest::waitExit(p->pid, 20000);
        if (status == -1) status = qztest::stopProgram(p->pid, SIGKILL, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        close(p->out);
    }
}

}  // namespace

namespace {

// A test program run by hand, outside the isolation, refuses before any of
// it runs: the station's tree it would have made its directories in (a
// tmpfs of its own here, in a mount namespace of its own, the isolation's
// variable left out) is left empty. With the variable it runs on and makes
// them, as the program would on the machine.
TEST(Isolation, AProgramRunOutsideItEndsBeforeItMakesAnything) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    ASSERT_FALSE(madeAtStart);
    struct Case {
        const char* what;
        const char* isolated;  // the variable as the program gets it
        int status;
        std::string made;  // what the private tree holds after it, sorted
    } cases[] = {
        {"run by hand", "-QZ_ISOLATED", 2, ""},
        {"under the isolation", "QZ_ISOLATED=1", 0, "/usr/QZ/conf\n/usr/QZ/conf/extmon\n/usr/QZ/log\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qztest::RunResult r = qztest::runProgram(
            {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
             "mount -t tmpfs tmpfs /usr/QZ || exit 99; \"$0\" --gtest_filter=NoCase.AtAll >/dev/null; echo \"$?\"; "
             "find /usr/QZ -mindepth 1 | sort",
             self},
            "", {c.isolated, "QZTEST_MAKES_AT_START=1"}, 60000);
        EXPECT_EQ(std::to_string(c.status) + "\n" + c.made, r.out) << r.err;
        EXPECT_EQ(c.status != 0, r.err.find("the test runs outside tools/qz-isolate") != std::string::npos) << r.err;
    }
}

}  // namespace
