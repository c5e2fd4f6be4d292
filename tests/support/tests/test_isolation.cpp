// What tools/qz-isolate gives each test beyond a private station tree: a
// network of its own, so that tests binding the station's fixed ports run side
// by side and a port found free stays free for the test that found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "qztest.h"
#include "station.h"

namespace {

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
